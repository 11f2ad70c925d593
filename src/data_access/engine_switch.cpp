// The database-engine switch: the engine letter and password of the setup record decide
// the dialect and the connection string, afresh on every SQL call.
#include <cstdlib>

#include "automation/convert.h"
#include "data_access/buslogic.h"
#include "data_access/globals.h"
#include "data_access/host_services.h"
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

void BusLogic::setupDBType() {
  ThreadGlobals& g = Globals();
  try {
    std::string path = GetAppPath() + "data";
    int16_t result = host::copyp(0, path, g.gudtSetupRecord, 4);
    std::string password = result <= 0 ? FallbackPassword() : Trim(g.gudtSetupRecord.field(5));
    std::string letter = getDBEngine();
    if (letter == "S") {
      setDatabaseType(0);
      g.gintDBType = 0;
      g.gstrConnectionString = kSqlServerPrefix + password + kDataSource;
    } else {
      setDatabaseType(1);
      g.gintDBType = 1;
      g.gstrConnectionString = kOraclePrefix + password + kDataSource;
    }
  } catch (...) {
    setDatabaseType(0);
    g.gstrConnectionString = "error";
    g.gintDBType = 0;
  }
}

std::string BusLogic::getDBEngine() {
  host::SetupRecord local;
  host::copyp(0, host::ComponentDir(), local, 7);
  return local.field(12);
}

std::string BusLogic::GetConnectionString() {
  setupDBType();
  return Globals().gstrConnectionString;
}

}  // namespace nw
