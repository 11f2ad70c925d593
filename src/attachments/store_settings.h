#pragma once
// The std_db columns that say where a database keeps its stored files: the image-store root
// (db_img_dir) and the FTP store (db_ftp_server, db_ftp_port, db_ftp_path, db_ftp_username,
// db_ftp_userpasswd). The password is the product schema's clear text: it goes into no trace
// line, event-log entry or error text.
#include <string>
#include <string_view>

#include "component/sql_frame.h"
#include "platform/sql/dialect.h"

namespace nw {

// How a read of std_db names the database: as the look-ups write it, the prefix as given
// ("... from std_db where db_prefix = 'ABC'", Oracle's raw of that text), or as the add and the
// check-in write it, the prefix padded to 3 as a text literal of the dialect
// ("... From std_db Where db_prefix = 'ABC' ").
enum class PrefixRead { kAsGiven, kPadded };

// The image-store root of the std_db row whose db_prefix is prefix, column db_img_dir.
std::string ImageRootSql(sql::Dialect d, std::string_view prefix, PrefixRead form = PrefixRead::kAsGiven);

// The five FTP columns of the std_db row whose db_prefix is prefix, each under its own name.
std::string FtpSettingsSql(sql::Dialect d, std::string_view prefix, PrefixRead form = PrefixRead::kAsGiven);

struct FtpStoreSettings {
  std::string server;
  std::string port;  // digits as text
  std::string path;  // empty: the database has no remote store
  std::string user;
  std::string password;
};

// The five columns of the recordset's first row, each Trim(nullToString(...)). Raises the
// recordset's error when it has no row.
FtpStoreSettings FtpStoreSettingsOf(ado::Recordset& rs);

// Val(db_ftp_port) as a whole number: 0 stands for the FTP default, 1 to 65535 for
// themselves; anything else answers -1, which no FTP connection accepts.
int FtpPort(std::string_view port_text);

}  // namespace nw
