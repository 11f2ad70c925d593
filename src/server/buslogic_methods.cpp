#include "calvexinary/buslogic.h"

namespace nw {

// The dispatch table, made from the slot list. An unbuilt member keeps its slot with a null
// entry, which answers error 445.
const MethodTable& BusLogic::methods() const {
#define NW_MEMBER(result, name, params) MethodOf<&BusLogic::name>(#name),
#define NW_UNBUILT(name) {#name, nullptr},
  static const MethodTable table("BusLogic", {
#include "calvexinary/buslogic_slots.inc"
  });
#undef NW_MEMBER
#undef NW_UNBUILT
  return table;
}

}  // namespace nw
