#include "calvexinary/zelole.h"

namespace nw {

// The dispatch table, made from the slot list. An unbuilt member keeps its slot with a null
// entry, which answers error 445.
const MethodTable& clsZELOLE::methods() const {
#define NW_MEMBER(result, name, params) MethodOf<&clsZELOLE::name>(#name),
#define NW_UNBUILT(name) {#name, nullptr},
  static const MethodTable table("clsZELOLE", {
#include "calvexinary/zelole_slots.inc"
  });
#undef NW_MEMBER
#undef NW_UNBUILT
  return table;
}

}  // namespace nw
