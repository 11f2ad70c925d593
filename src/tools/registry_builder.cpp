#include "tools/registry_builder.h"

#include <filesystem>
#include <fstream>

#include "calvexinary/error.h"
#include "platform/host/setup_record.h"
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
      << "ftpPassword=\r\n";
  if (!ini) RaiseError(kErrPermissionDenied, "nwregistry", "Cannot write setupNW.ini");
}

}  // namespace

void CreateRegistry(const RegistryOptions& o) {
  if (o.engine != 'S' && o.engine != 'O') RaiseError(kErrInvalidProcCall, "nwregistry", "The engine is S or O");
  fs::path dir = o.dir;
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
  WriteSampleStoredFiles(dir.string());
  WriteSampleRecordFiles(dir.string());
}

}  // namespace nw::tools
