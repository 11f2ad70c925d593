// The database-engine switch: the engine letter and password of the setup record decide
// the dialect and the connection string, afresh on every SQL call. BusLogic's engine members
// live here, below the subsystems whose every SQL method runs them first.
#include <cstdlib>

#include "automation/convert.h"
#include "calvexinary/buslogic.h"
#include "component/engine_setup.h"
#include "component/globals.h"
#include "component/host_services.h"
#include "platform/host/paths.h"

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

std::string SetupRecordPassword() {
  ThreadGlobals& g = Globals();
  std::string path = GetAppPath() + "data";
  int16_t result = host::copyp(0, path, g.gudtSetupRecord, 4);
  return result <= 0 ? FallbackPassword() : Trim(g.gudtSetupRecord.field(5));
}

std::string SetupRecordEngineLetter() {
  host::SetupRecord local;
  host::copyp(0, host::ComponentDir(), local, 7);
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

void BusLogic::setupDBType() {
  ThreadGlobals& g = Globals();
  try {
    std::string password = SetupRecordPassword();
    setDatabaseType(SetThreadEngine(getDBEngine(), password));
  } catch (...) {
    setDatabaseType(0);
    g.gstrConnectionString = "error";
    g.gintDBType = 0;
  }
}

Variant BusLogic::setDatabaseType(int16_t dbType) {
  db_type_ = dbType;
  return Variant();
}

int16_t BusLogic::getDatabaseType() { return db_type_; }

std::string BusLogic::getDBEngine() { return SetupRecordEngineLetter(); }

std::string BusLogic::GetConnectionString() {
  setupDBType();
  return Globals().gstrConnectionString;
}

}  // namespace nw
