#pragma once
// Which call by name runs on this thread: the stand-ins beneath share some allowances between
// the steps of one call (a lock wait's time), and a call made by name from inside another
// belongs to the outer one.
#include <cstdint>

namespace nw {

// 0 while no call by name runs on the thread; otherwise a number that is new for each
// outermost call.
uint64_t OutermostCall();

}  // namespace nw
