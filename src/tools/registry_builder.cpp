#include "tools/registry_builder.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "calvexinary/error.h"
#include "platform/host/setup_record.h"
#include "platform/transfer/new_mail.h"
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
  if (ec) RaiseError(kErrPathNotFound, "nwregistry", "Cannot create " + p.string() + ": " + ec.message());
}

void WriteSettings(const fs::path& dir) {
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
  if (!ini) RaiseError(kErrPermissionDenied, "nwregistry", "Cannot write setupNW.ini");
}

[[noreturn]] void CannotPlace(const fs::path& dir, int error) {
  RaiseError(kErrPermissionDenied, "nwregistry", "Cannot put " + dir.string() + " in place: " + std::strerror(error));
}

// A new, empty directory beside target, on the same file system so that it can be renamed.
fs::path MakeSibling(const fs::path& target) {
  const std::string stem = "." + target.filename().string() + ".new-" + std::to_string(::getpid()) + "-";
  for (int n = 0;; ++n) {
    fs::path sibling = target.parent_path() / (stem + std::to_string(n));
    std::error_code ec;
    if (fs::create_directory(sibling, ec)) return sibling;
    if (ec && ec != std::errc::file_exists) {
      RaiseError(kErrPathNotFound, "nwregistry", "Cannot create " + sibling.string() + ": " + ec.message());
    }
  }
}

void BuildInto(const fs::path& dir, const fs::path& final_dir, const RegistryOptions& o) {
  MakeDir(dir / "data");
  MakeDir(dir / "images");
  MakeDir(dir / "VestrolaNW" / "Tmp");
  WriteSettings(dir);

  host::SetupRecord rec;
  for (int f = 1; f <= 15; ++f) rec.setField(f, "");
  rec.setField(5, o.password);
  rec.setField(12, std::string(1, o.engine));
  // The record is read with the data folder and with the component folder.
  host::WriteSetupRecord((dir / "data").string(), rec);
  host::WriteSetupRecord(dir.string(), rec);

  SampleDatabaseOptions db;
  db.layout = o.engine == 'S' ? Layout::kSqlServer : Layout::kOracle;
  db.secure_path_column = o.db_layout == DbTableLayout::kEngineDefault ? o.engine == 'S'
                                                                        : o.db_layout == DbTableLayout::kSecurePath;
  db.demo = o.demo;
  WriteSampleDatabase((dir / std::string(sample::kDatabaseFile)).string(), db);
  WriteSampleStoredFiles(dir.string(), final_dir.string());
  WriteSampleRecordFiles(dir.string());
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
  const fs::path sibling = MakeSibling(dir);
  try {
    BuildInto(sibling, dir, o);
    PutInPlace(sibling, dir, replace);
  } catch (...) {
    fs::remove_all(sibling, ec);
    throw;
  }
}

int AddRegistryKeys(const std::string& dir) {
  host::SetupRecord rec;
  if (host::copyp(0, dir, rec, 0) != 1) RaiseError(kErrPathNotFound, "nwregistry", dir + " holds no setup record");
  const std::string engine = rec.field(12).substr(0, 1);
  if (engine != "S" && engine != "O") {
    RaiseError(kErrInvalidProcCall, "nwregistry", dir + ": the setup record names no engine S or O");
  }
  return AddSampleKeys((fs::path(dir) / std::string(sample::kDatabaseFile)).string(),
                       engine == "S" ? Layout::kSqlServer : Layout::kOracle);
}

}  // namespace nw::tools
