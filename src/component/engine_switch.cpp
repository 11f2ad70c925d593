// BusLogic's engine members: the engine switch its every SQL method runs first. They live
// here, below the subsystems, in a file of their own so that a user of the shared set-up does
// not need BusLogic's type.
#include "calvexinary/buslogic.h"
#include "component/engine_setup.h"
#include "component/engine_switch.h"
#include "component/failure.h"
#include "component/globals.h"

namespace nw {

namespace {

// The set-up's failure road: SQL Server's flag and no connection string a provider takes.
void FailedSetUp(BusLogic& self) {
  ThreadGlobals& g = Globals();
  self.setDatabaseType(0);
  g.gstrConnectionString = "error";
  g.gintDBType = 0;
}

}  // namespace

void SetUpSqlEngine(BusLogic& self) {
  if (const std::optional<int16_t> db_type = TrySetUpThreadEngine()) {
    self.setDatabaseType(*db_type);
    return;
  }
  FailedSetUp(self);
}

void BusLogic::setupDBType() {
  try {
    SetUpSqlEngine(*this);
  } catch (...) {
    // An unread record takes the failure road too; the log says which file and why.
    ReportFailure(AsComError(std::current_exception()), " setupDBType:", nullptr);
    FailedSetUp(*this);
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
