#pragma once
// Test support: a Variant array nested depth levels deep, as a script builds one with
// x = Array(x) in a loop.
#include "calvexinary/object.h"

namespace nw::test {

inline Variant NestedArray(int depth) {
  Variant v("core");
  for (int i = 0; i < depth; ++i) {
    SafeArray a = SafeArray::Vector(0, 0);
    a.at({0}) = std::move(v);
    v = Variant(std::move(a));
  }
  return v;
}

}  // namespace nw::test
