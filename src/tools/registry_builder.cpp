#include "tools/registry_builder.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <vector>

#include "automation/errno_text.h"
#include "calvexinary/error.h"
#include "platform/host/files.h"
#include "platform/host/folder_mode.h"
#include "platform/host/setup_record.h"
#include "platform/transfer/new_mail.h"
#include "tools/registry_upgrade.h"
#include "tools/sample_database.h"
#include "tools/sample_record_files.h"
#include "tools/sample_registry.h"
#include "tools/sample_stored_files.h"

namespace nw::tools {

namespace fs = std::filesystem;

namespace {

void MakeDir(const fs::path& p) {
  std::error_code ec;
  fs::create_directories(p, ec);
  if (ec) {
    RaiseError(ec == std::errc::no_space_on_device ? kErrDiskFull : kErrPathNotFound, "nwregistry",
               "Cannot create " + p.string() + ": " + ec.message());
  }
}

void WriteSettings(const fs::path& dir) {
  errno = 0;
  std::ofstream ini(dir / "setupNW.ini", std::ios::trunc);
  ini << "[ISYSSettings]\r\n"
      << "ISYSIndexDirectory=\r\n"
      << "[CheckInFtpSettings]\r\n"
      << "ServerName=127.0.0.1\r\n"
      << "PortNumber=21\r\n"
      << "ftpUserName=nwftp\r\n"
      << "ftpPassword=\r\n"
      << "[" << transfer::kMailSettingsSection << "]\r\n"
      << transfer::kSmtpServerKey << "=127.0.0.1\r\n"
      << transfer::kSmtpPortKey << "=" << transfer::kDefaultSmtpPort << "\r\n";
  ini.close();
  if (!ini) RaiseError(host::WriteErrorNumber(errno), "nwregistry", "Cannot write setupNW.ini");
}

[[noreturn]] void CannotPlace(const fs::path& dir, int error) {
  RaiseError(kErrPermissionDenied, "nwregistry", "Cannot put " + dir.string() + " in place: " + ErrnoText(error));
}

// The hidden name of a build beside target: ".NAME.new-PID-N".
std::string SiblingStem(const fs::path& target) { return "." + target.filename().string() + ".new-"; }

// A new, empty directory beside target, on the same file system so that it can be renamed.
fs::path MakeSibling(const fs::path& target) {
  const std::string stem = SiblingStem(target) + std::to_string(::getpid()) + "-";
  for (int n = 0;; ++n) {
    fs::path sibling = target.parent_path() / (stem + std::to_string(n));
    std::error_code ec;
    if (fs::create_directory(sibling, ec)) return sibling;
    // The hidden build is this run's own business: the error names DIR's folder and the way out.
    if (ec && ec != std::errc::file_exists) {
      RaiseError(kErrPathNotFound, "nwregistry",
                 "Cannot create " + target.string() + " in " + target.parent_path().string() + ": " +
                     ErrnoText(ec.value()) + "; give a DIR in a folder this user may write, or have an empty DIR " +
                     "made there for this user (an empty DIR is filled where it stands)");
    }
  }
}

// The builds beside target that a killed run left: their process is gone. A process of that
// number that lives may be the run itself, so its build stays.
void RemoveAbandonedBuilds(const fs::path& target) {
  const std::string stem = SiblingStem(target);
  std::vector<fs::path> abandoned;
  std::error_code ec;
  for (fs::directory_iterator it(target.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!name.starts_with(stem)) continue;
    // "PID-N" follows the stem.
    const char* first = name.data() + stem.size();
    const char* last = name.data() + name.size();
    pid_t pid = 0;
    const auto [stop, bad] = std::from_chars(first, last, pid);
    if (bad != std::errc() || stop == last || *stop != '-' || pid <= 0) continue;
    if (::kill(pid, 0) == 0 || errno != ESRCH) continue;
    std::error_code type_ec;
    if (fs::symlink_status(it->path(), type_ec).type() == fs::file_type::directory) abandoned.push_back(it->path());
  }
  for (const fs::path& p : abandoned) fs::remove_all(p, ec);
}

// Why a build renamed onto dir cannot take its place, or "" when it can.
std::string WhyNoSwap(const fs::path& dir) {
  struct stat link {}, own {}, parent {};
  if (::lstat(dir.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) return "is a symbolic link";
  if (::stat(dir.c_str(), &own) == 0 && ::stat(dir.parent_path().c_str(), &parent) == 0 && own.st_dev != parent.st_dev)
    return "is a mount point";
  if (::access(dir.parent_path().c_str(), W_OK) != 0) return "is in a folder that may not be written";
  return "";
}

// Removes what a failed build wrote: the sibling, or what it put into a folder filled in place.
void Discard(const fs::path& build, bool in_place) {
  std::error_code ec;
  if (!in_place) {
    fs::remove_all(build, ec);
    return;
  }
  std::vector<fs::path> written;
  for (fs::directory_iterator it(build, ec), end; !ec && it != end; it.increment(ec)) written.push_back(it->path());
  for (const fs::path& p : written) fs::remove_all(p, ec);
}

// A registry is its maker's alone whatever the umask: the folder is closed before anything goes
// in, and what the build made takes its folder's mode once it is whole.
// A folder filled where it stands that is another's (a mount point, one an administrator made
// for a group) keeps its mode, as long as it is closed to others.
void MakePrivate(const fs::path& dir) {
  if (::chmod(dir.c_str(), 0700) == 0) return;
  const int why = errno;
  struct stat st {};
  if (why == EPERM && ::stat(dir.c_str(), &st) == 0 && (st.st_mode & S_IRWXO) == 0) return;
  RaiseError(kErrPermissionDenied, "nwregistry", "Cannot make " + dir.string() + " private: " + ErrnoText(why));
}

void BuildInto(const fs::path& dir, const fs::path& final_dir, const RegistryOptions& o) {
  MakePrivate(dir);
  MakeDir(dir / "data");
  MakeDir(dir / "images");
  MakeDir(dir / "VestrolaNW" / "Tmp");
  WriteSettings(dir);

  host::SetupRecord rec;
  for (int f = 1; f <= 15; ++f) rec.setField(f, "");
  rec.setField(12, std::string(1, o.engine));
  // The component folder's record gives the engine letter, the data folder's the password:
  // the password is written only where it is read.
  host::WriteSetupRecord(dir.string(), rec);
  rec.setField(5, o.password);
  host::WriteSetupRecord((dir / "data").string(), rec);

  SampleDatabaseOptions db;
  db.layout = o.engine == 'S' ? Layout::kSqlServer : Layout::kOracle;
  db.secure_path_column = o.db_layout == DbTableLayout::kEngineDefault ? o.engine == 'S'
                                                                        : o.db_layout == DbTableLayout::kSecurePath;
  db.demo = o.demo;
  WriteSampleDatabase((dir / std::string(sample::kDatabaseFile)).string(), db);
  WriteSampleStoredFiles(dir.string(), final_dir.string());
  WriteSampleRecordFiles(dir.string());
  host::TakeFolderModes(dir.string());
  // The records hold the password: owner-only whatever their folder gave them.
  for (const fs::path& record : {dir / host::kSetupRecordFile, dir / "data" / host::kSetupRecordFile}) {
    if (::chmod(record.c_str(), 0600) != 0) {
      RaiseError(kErrPermissionDenied, "nwregistry", "Cannot close " + record.string() + ": " + ErrnoText(errno));
    }
  }
}

// Puts the whole registry built at sibling in place of dir; a directory replaced (force) is
// removed once the new one stands.
void PutInPlace(const fs::path& sibling, const fs::path& dir, bool replace) {
  if (!replace) {
    // rename() takes the place of an empty directory, or fails when dir has filled meanwhile.
    if (::rename(sibling.c_str(), dir.c_str()) != 0) CannotPlace(dir, errno);
    return;
  }
  if (::renameat2(AT_FDCWD, sibling.c_str(), AT_FDCWD, dir.c_str(), RENAME_EXCHANGE) != 0) CannotPlace(dir, errno);
  std::error_code ec;
  fs::remove_all(sibling, ec);  // now the old registry; what stays behind is only untidy
}

}  // namespace

void CreateRegistry(const RegistryOptions& o) {
  if (o.engine != 'S' && o.engine != 'O') RaiseError(kErrInvalidProcCall, "nwregistry", "The engine is S or O");
  fs::path dir = fs::absolute(o.dir).lexically_normal();
  if (!dir.has_filename()) dir = dir.parent_path();  // a trailing "/"
  std::error_code ec;
  const bool exists = fs::exists(dir, ec);
  bool replace = false;
  if (exists) {
    if (!fs::is_directory(dir, ec)) RaiseError(kErrPathNotFound, "nwregistry", dir.string() + " is not a directory");
    replace = !fs::is_empty(dir, ec);
    if (ec) RaiseError(kErrPermissionDenied, "nwregistry", "Cannot read " + dir.string() + ": " + ec.message());
    if (replace && !o.force) {
      RaiseError(kErrFileAlreadyExists, "nwregistry",
                 dir.string() + " is not empty; give --force to replace what it holds with a new registry");
    }
  } else {
    MakeDir(dir.parent_path());
  }
  RemoveAbandonedBuilds(dir);
  // An empty folder that a rename cannot replace is filled where it stands; what a failed
  // build wrote is removed again.
  const std::string no_swap = exists ? WhyNoSwap(dir) : "";
  if (replace && !no_swap.empty()) {
    RaiseError(kErrPermissionDenied, "nwregistry",
               dir.string() + " " + no_swap + ", so --force cannot swap a new registry in; empty it and create " +
                   "again: an empty one is built where it stands");
  }
  const bool in_place = !no_swap.empty();
  const fs::path build = in_place ? fs::canonical(dir, ec) : MakeSibling(dir);
  if (build.empty()) RaiseError(kErrPathNotFound, "nwregistry", "Cannot read " + dir.string() + ": " + ec.message());
  try {
    BuildInto(build, dir, o);
    if (!in_place) PutInPlace(build, dir, replace);
  } catch (const ComError& e) {
    Discard(build, in_place);
    if (e.number() == kErrDiskFull) RaiseError(kErrDiskFull, "nwregistry", "Disk full: " + e.description());
    throw;
  } catch (...) {
    Discard(build, in_place);
    throw;
  }
}

std::vector<std::string> UpgradeRegistry(const std::string& dir) {
  std::error_code ec;
  const fs::file_status folder = fs::status(dir, ec);
  if (folder.type() == fs::file_type::not_found) RaiseError(kErrPathNotFound, "nwregistry", dir + " does not exist");
  if (!ec && folder.type() != fs::file_type::directory) {
    RaiseError(kErrPathNotFound, "nwregistry", dir + " is not a directory");
  }
  host::SetupRecord rec;
  if (host::copyp(0, dir, rec, 0) != 1) RaiseError(kErrPathNotFound, "nwregistry", dir + " holds no setup record");
  const std::string engine = rec.field(12).substr(0, 1);
  if (engine != "S" && engine != "O") {
    RaiseError(kErrInvalidProcCall, "nwregistry", dir + ": the setup record names no engine S or O");
  }
  return UpgradeSampleDatabase((fs::path(dir) / std::string(sample::kDatabaseFile)).string(),
                               engine == "S" ? Layout::kSqlServer : Layout::kOracle);
}

}  // namespace nw::tools
