#pragma once
// Test support: the number of the automation error a step raises.
#include <cstdint>
#include <functional>

#include "calvexinary/error.h"

namespace nw::test {

// The number of the error f raises; 0 when it raises none.
inline int32_t ErrorNumberOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const ComError& e) {
    return e.number();
  }
  return 0;
}

}  // namespace nw::test
