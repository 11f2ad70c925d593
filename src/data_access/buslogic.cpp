/*
 * Traces the creation of the object and keeps its engine flag, storing any value unchecked.
 */
#include "data_access/buslogic.h"

#include "platform/host/trace.h"

namespace nw {

BusLogic::BusLogic() { host::Trace("Calvexinary Class_Initialize"); }

Variant BusLogic::setDatabaseType(int16_t dbType) {
  db_type_ = dbType;
  return Variant();
}

int16_t BusLogic::getDatabaseType() { return db_type_; }

}  // namespace nw
