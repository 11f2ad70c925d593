// BusLogic's engine members: the engine switch its every SQL method runs first. They live
// here, below the subsystems, in a file of their own so that a user of the shared set-up does
// not need BusLogic's type.
#include "calvexinary/buslogic.h"
#include "component/engine_setup.h"
#include "component/globals.h"

namespace nw {

void BusLogic::setupDBType() {
  if (const std::optional<int16_t> db_type = TrySetUpThreadEngine()) {
    setDatabaseType(*db_type);
    return;
  }
  ThreadGlobals& g = Globals();
  setDatabaseType(0);
  g.gstrConnectionString = "error";
  g.gintDBType = 0;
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
