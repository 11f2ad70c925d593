#pragma once
// The classes this library serves by ProgID: identity and how to make one.
#include <string_view>
#include <vector>

#include "calvexinary/identity.h"
#include "calvexinary/object.h"

namespace nw {

struct ServedClass {
  Guid clsid;
  std::string_view progid;
  ObjectPtr (*create)();
};

const std::vector<ServedClass>& ServedClasses();
const ServedClass* FindServedClass(const Guid& clsid);

}  // namespace nw
