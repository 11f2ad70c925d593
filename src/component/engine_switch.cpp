// BusLogic's engine members: the engine switch its every SQL method runs first. They live
// here, below the subsystems, in a file of their own so that a user of the shared set-up does
// not need BusLogic's type.
#include "calvexinary/buslogic.h"
#include "component/engine_setup.h"
#include "component/globals.h"

namespace nw {

void BusLogic::setupDBType() {
  ThreadGlobals& g = Globals();
  try {
    setDatabaseType(SetUpThreadEngine());
    return;
  } catch (const ComError& e) {
    // Out of descriptors the records are there but unread: the engine stays as it was and the
    // caller hears why, rather than run on another dialect.
    if (e.number() == kErrTooManyFiles) throw;
  } catch (...) {
  }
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
