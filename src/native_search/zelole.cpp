#include "native_search/zelole.h"

namespace nw {

clsZELOLE::clsZELOLE() = default;

}  // namespace nw
