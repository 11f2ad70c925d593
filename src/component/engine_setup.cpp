// The engine set-up both classes share: the engine letter and password of the setup record
// decide the dialect and the connection string of the thread, kept until a record changes.
#include <cstdlib>

#include "automation/convert.h"
#include "calvexinary/error.h"
#include "component/engine_setup.h"
#include "component/globals.h"
#include "component/host_services.h"
#include "platform/host/paths.h"
#include "platform/host/setup_record.h"

namespace nw {

namespace {
constexpr const char* kSqlServerPrefix = "Provider=MSDASQL.1;Persist Security Info=False;User ID=quorvix;Password=";
constexpr const char* kOraclePrefix = "Provider=MSDAORA.1;Persist Security Info=False;User ID=quorvix;Password=";
constexpr const char* kDataSource = ";Data Source=quorvix4";

// The password used when the setup record cannot be read: a deployment setting.
std::string FallbackPassword() {
  const char* p = std::getenv("NW_FALLBACK_DB_PASSWORD");
  return p ? p : "";
}
}  // namespace

namespace {

// The folder of the data setup record, and whether the record was read.
std::string DataRecordFolder() { return GetAppPath() + "data"; }

bool ReadDataRecord(const std::string& folder) { return host::copyp(0, folder, Globals().gudtSetupRecord, 4) > 0; }

bool ReadEngineRecord(const std::string& folder, host::SetupRecord& record) {
  return host::copyp(0, folder, record, 7) > 0;
}

// What the last set-up on this thread read, kept while NW_APP_PATH names the same folder and
// both record files keep the stamps they had before they were read: the set-up runs before
// every statement, and then costs a look at NW_APP_PATH and one stat of each record, so a
// change written by any process before a call is read by that call.
struct EngineMemo {
  bool valid = false;
  bool app_path_set = false;
  std::string app_path;  // NW_APP_PATH as it was
  std::string data_path, engine_path;  // the two record files
  host::RecordStamp data_stamp, engine_stamp;
  host::SetupRecord data_record;
  int16_t db_type = 0;
  std::string connection;

  bool SameAppPath() const {
    const char* p = std::getenv("NW_APP_PATH");
    return (p != nullptr) == app_path_set && (!p || app_path == p);
  }
  bool Fresh() const {
    host::RecordStamp data, engine;
    return valid && SameAppPath() && host::StampSetupRecord(data_path, data) && data == data_stamp &&
           host::StampSetupRecord(engine_path, engine) && engine == engine_stamp;
  }
};

EngineMemo& Memo() {
  thread_local EngineMemo memo;
  return memo;
}

}  // namespace

std::string SetupRecordPassword() {
  ThreadGlobals& g = Globals();
  return ReadDataRecord(DataRecordFolder()) ? Trim(g.gudtSetupRecord.field(5)) : FallbackPassword();
}

std::string SetupRecordEngineLetter() {
  host::SetupRecord local;
  ReadEngineRecord(host::ComponentDir(), local);
  return local.field(12);
}

int16_t SetThreadEngine(std::string_view letter, std::string_view password) {
  ThreadGlobals& g = Globals();
  const bool sql_server = letter == "S";
  std::string text = std::string(sql_server ? kSqlServerPrefix : kOraclePrefix) + std::string(password) + kDataSource;
  g.gintDBType = sql_server ? 0 : 1;
  g.gstrConnectionString = std::move(text);
  return g.gintDBType;
}

int16_t SetUpThreadEngine() {
  ThreadGlobals& g = Globals();
  EngineMemo& memo = Memo();
  if (memo.Fresh()) {
    // As a fresh read leaves them; assigning an equal text allocates nothing.
    g.gudtSetupRecord = memo.data_record;
    g.gintDBType = memo.db_type;
    if (g.gstrConnectionString != memo.connection) g.gstrConnectionString = memo.connection;
    return g.gintDBType;
  }
  memo.valid = false;
  const char* app_path = std::getenv("NW_APP_PATH");
  const std::string data_folder = DataRecordFolder();
  const std::string engine_folder = host::ComponentDir();
  // Stamped before they are read: a change between the two leaves a stamp that no longer
  // matches, and the next set-up reads again.
  const std::string data_path = host::SetupRecordPath(data_folder);
  const std::string engine_path = host::SetupRecordPath(engine_folder);
  host::RecordStamp data_stamp, engine_stamp;
  const bool stamped =
      host::StampSetupRecord(data_path, data_stamp) && host::StampSetupRecord(engine_path, engine_stamp);
  const bool data_read = ReadDataRecord(data_folder);
  const std::string password = data_read ? Trim(g.gudtSetupRecord.field(5)) : FallbackPassword();
  host::SetupRecord engine_record;
  const bool engine_read = ReadEngineRecord(engine_folder, engine_record);
  const int16_t db_type = SetThreadEngine(engine_record.field(12), password);
  if (stamped && data_read && engine_read) {
    memo.app_path_set = app_path != nullptr;
    memo.app_path = app_path ? app_path : "";
    memo.data_path = data_path;
    memo.engine_path = engine_path;
    memo.data_stamp = data_stamp;
    memo.engine_stamp = engine_stamp;
    memo.data_record = g.gudtSetupRecord;
    memo.db_type = db_type;
    memo.connection = g.gstrConnectionString;
    memo.valid = true;
  }
  return db_type;
}

std::optional<int16_t> TrySetUpThreadEngine() {
  try {
    return SetUpThreadEngine();
  } catch (const ComError& e) {
    if (e.number() == kErrTooManyFiles || e.number() == kErrPermissionDenied) throw;
  } catch (...) {
  }
  return std::nullopt;
}

}  // namespace nw
