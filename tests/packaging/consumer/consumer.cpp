// Registers the linked library into NW_REGISTRY, finds QuorvixNWBO.BusLogic's class there by
// ProgID, as a client's activation does, and creates an object through the class factory. Prints
// the class's name, then "released" once the library may be unloaded again.
#include <cstdio>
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

constexpr nw::Guid kIidIClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

bool ParseClsid(const std::string& text, nw::Guid& g) {
  unsigned d[11];
  if (std::sscanf(text.c_str(), "{%8x-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x}", &d[0], &d[1], &d[2], &d[3], &d[4], &d[5],
                  &d[6], &d[7], &d[8], &d[9], &d[10]) != 11)
    return false;
  g.data1 = d[0];
  g.data2 = static_cast<uint16_t>(d[1]);
  g.data3 = static_cast<uint16_t>(d[2]);
  for (int i = 0; i < 8; ++i) g.data4[i] = static_cast<uint8_t>(d[3 + i]);
  return true;
}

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
    found = progid == "QuorvixNWBO.BusLogic" && ParseClsid(text, clsid);
  }
  if (!found) return Fail("QuorvixNWBO.BusLogic is not registered");
  void* raw = nullptr;
  if (DllGetClassObject(&clsid, &kIidIClassFactory, &raw) != nw::kS_OK) return Fail("no class factory");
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
