#pragma once
// The secure-folder setting of a database: the row "SFT" of its conf table, whose conf_part1
// holds a flag character, the folder path and one trailing character ("YD:\secure\X"). When
// it is on, stored files go to the secure folder instead of the FTP store.
#include <string>
#include <string_view>

namespace nw {

class BusLogic;

struct SecureSetting {
  bool on = false;
  std::string path;  // as configured ("D:\secure\"); meaningful only when on
};

// Reads the setting on a connection of its own (engine set-up first); the trace gets
// "SecureFTPath: database: " & prefix & ", SQL : " & the statement. On when conf_part1 is
// not blank, starts with "Y" (any case) and leaves a non-blank path; no "SFT" row is off. A
// failure (no conf table, no connection, a refused prefix, a read cancelled by a stop) goes to
// the event log as an error with the label " GetLocalFTPSecuritysettings:" and is raised again:
// a setting that cannot be read is taken for off only where off and on lead to the same store
// (OpenStore), never where off would send a secure database's files to the FTP store or read
// them from it. table_prefix is the "ABC_" form.
SecureSetting GetLocalFTPSecuritysettings(BusLogic& self, std::string_view table_prefix);

// The folder the setting names, resolved as a configured folder is (UnderComponentFolder).
std::string SecureFolder(const SecureSetting& setting);

}  // namespace nw
