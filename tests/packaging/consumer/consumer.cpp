// Registers the linked library into NW_REGISTRY, finds QuorvixNWBO.BusLogic's class there by
// ProgID (the CLSID the client library knows), and creates an object through the class
// factory. Prints the class's name, then "released" once the library may be unloaded again.
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "calvexinary/object.h"
#include "calvexinary/server_abi.h"

extern "C" NwResult DllRegisterServer(void);
extern "C" NwResult DllGetClassObject(const nw::Guid* clsid, const nw::Guid* iid, void** factory);
extern "C" NwResult DllCanUnloadNow(void);

namespace {

int Fail(const std::string& why) {
  std::cerr << "consumer: " << why << '\n';
  return 1;
}

}  // namespace

int main() {
  const char* registry = std::getenv("NW_REGISTRY");
  if (!registry) return Fail("NW_REGISTRY is not set");
  if (DllRegisterServer() != nw::kS_OK) return Fail("DllRegisterServer failed");
  nw::Guid clsid{};
  bool found = false;
  std::ifstream in(registry);
  for (std::string line; !found && std::getline(in, line);) {
    std::istringstream fields(line);
    std::string progid, text;
    std::getline(fields, progid, '\t');
    std::getline(fields, text, '\t');
    found = progid == "QuorvixNWBO.BusLogic" && nw::ParseGuid(text, clsid) && clsid == nw::kClsidBusLogic;
  }
  if (!found) return Fail("QuorvixNWBO.BusLogic is not registered");
  void* raw = nullptr;
  if (DllGetClassObject(&clsid, &nw::kIidIClassFactory, &raw) != nw::kS_OK) return Fail("no class factory");
  auto* factory = static_cast<NwClassFactory*>(raw);
  void* made = nullptr;
  const NwResult hr = factory->vtbl->CreateInstance(factory, &made);
  factory->vtbl->Release(factory);
  if (hr != nw::kS_OK) return Fail("CreateInstance failed");
  auto* object = static_cast<nw::ObjectPtr*>(made);
  std::cout << (*object)->className() << '\n';
  if (DllCanUnloadNow() != nw::kS_FALSE) return Fail("the library may be unloaded while an object lives");
  delete object;
  if (DllCanUnloadNow() != nw::kS_OK) return Fail("the object was not released");
  std::cout << "released\n";
  return 0;
}
