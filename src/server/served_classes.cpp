#include "server/served_classes.h"

#include "data_access/buslogic.h"
#include "native_search/zelole.h"

namespace nw {

const std::vector<ServedClass>& ServedClasses() {
  static const std::vector<ServedClass> classes = {
      {kClsidBusLogic, kProgIdBusLogic, [] { return ObjectPtr(std::make_shared<BusLogic>()); }},
      {kClsidClsZELOLE, kProgIdClsZELOLE, [] { return ObjectPtr(std::make_shared<clsZELOLE>()); }},
  };
  return classes;
}

const ServedClass* FindServedClass(const Guid& clsid) {
  for (const auto& c : ServedClasses())
    if (c.clsid == clsid) return &c;
  return nullptr;
}

}  // namespace nw
