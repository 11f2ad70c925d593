#pragma once
// Builds a component directory with the sample registry: the folders, the settings file,
// the setup record with the engine letter, the registry database data/quorvix4.sqlite and the
// record files (standard location and each database's, sample_record_files.txt).
// Tests build small ones; the demo a bigger one.
#include <string>
#include <vector>

namespace nw::tools {

// Which layout of std_db the registry gets: with db_secure_path (12 columns) or without
// (11, the FTP layout). By default the SQL Server registry has it and the Oracle one not.
enum class DbTableLayout { kEngineDefault, kFtp, kSecurePath };

struct RegistryOptions {
  std::string dir;         // the component directory to create (NW_APP_PATH)
  char engine = 'S';       // 'S' SQL Server layout, 'O' Oracle
  std::string password;    // the database password kept in the setup record
  bool demo = false;       // tens of thousands of generated documents
  bool force = false;      // replace a directory that is not empty
  DbTableLayout db_layout = DbTableLayout::kEngineDefault;
};

// The registry is built in a new sibling of the directory and renamed into place when whole,
// so the directory either holds a whole registry or is left as it was. A directory that
// exists must be empty unless force is set; then it is swapped for the new one and removed.
// An empty directory that a rename cannot replace (a mount point, a symbolic link, one in a
// folder that may not be written) is built in where it stands and emptied again on failure;
// one that is not empty is refused even with force, saying why.
// Siblings that killed runs left for the same directory are removed first. The registry is
// its maker's alone whatever the umask: the directory and its folders 0700, its files 0600.
// Raises ComError when the directory is not empty (without force) or cannot be made; 61 (Disk
// full) when the build failed with its file system full.
void CreateRegistry(const RegistryOptions& options);

// Brings the registry database of a component directory made by an earlier version to the
// current declarations of its layout (registry_upgrade.h; the engine letter of its setup
// record picks the layout), keeping every row; answers what it changed, nothing when it had
// them all. Answers stay the same, key lookups no longer read tables whole, a crashed add can
// be finished. Raises ComError, changing nothing, when the directory holds no registry or a
// step fails.
std::vector<std::string> UpgradeRegistry(const std::string& dir);

}  // namespace nw::tools
