/*
 * Constructing a BusLogic object writes one trace line to the host.
 */
#include "calvexinary/buslogic.h"

#include "platform/host/trace.h"

namespace nw {

BusLogic::BusLogic() { host::Trace("Calvexinary Class_Initialize"); }

}  // namespace nw
