// Links the library alone and calls its entry points as server_abi.h declares them: registers
// it into NW_REGISTRY, finds QuorvixNWBO.BusLogic's line there by its CLSID's text, creates an
// object through the class factory, reads through a connection, stops the reads as a host that
// is ending does and reads at length. Prints the class's name, what each read answered, then
// "released" once the library may be unloaded again.
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "calvexinary/client.h"
#include "calvexinary/error.h"
#include "calvexinary/identity.h"
#include "calvexinary/server_abi.h"

namespace {

int Fail(const std::string& why) {
  std::cerr << "consumer: " << why << '\n';
  return 1;
}

// What a statement answers: its first value, or the error's number.
std::string Read(nw::Object& conn, const std::string& statement) {
  std::vector<nw::Variant> args{statement};
  try {
    nw::ObjectPtr rs = nw::Call(conn, "Execute", args).object();
    std::vector<nw::Variant> first{0};
    return "read " + std::to_string(nw::Call(*rs, "Collect", first, nw::InvokeKind::kPropertyGet).lng());
  } catch (const nw::ComError& e) {
    return "error " + std::to_string(e.number());
  }
}

}  // namespace

int main() {
  const char* registry = std::getenv("NW_REGISTRY");
  if (!registry) return Fail("NW_REGISTRY is not set");
  if (DllRegisterServer() != nw::kS_OK) return Fail("DllRegisterServer failed");
  const std::string line = std::string(nw::kProgIdBusLogic) + '\t' + nw::GuidToString(nw::kClsidBusLogic) + '\t';
  bool found = false;
  std::ifstream in(registry);
  for (std::string text; !found && std::getline(in, text);) found = text.rfind(line, 0) == 0;
  if (!found) return Fail("no line of " + line + " in " + registry);
  void* raw = nullptr;
  if (DllGetClassObject(&nw::kClsidBusLogic, &nw::kIidIClassFactory, &raw) != nw::kS_OK) {
    return Fail("no class factory");
  }
  auto* factory = static_cast<NwClassFactory*>(raw);
  void* made = nullptr;
  const NwResult hr = factory->vtbl->CreateInstance(factory, &made);
  factory->vtbl->Release(factory);
  if (hr != nw::kS_OK) return Fail("CreateInstance failed");
  auto* object = static_cast<nw::ObjectPtr*>(made);
  std::cout << (*object)->className() << '\n';
  {
    std::vector<nw::Variant> none;
    std::vector<nw::Variant> open{nw::Call(**object, "GetConnectionString", none)};
    nw::ObjectPtr conn = nw::CreateObject("ADODB.Connection");
    nw::Call(*conn, "Open", open);
    // Long enough to pass the engine's checks many times over: without the stop it reads for
    // seconds.
    const std::string documents = "select count(*) from ABC_doc a, ABC_doc b, ABC_doc c, ABC_doc d";
    std::cout << Read(*conn, "select count(*) from std_db where 1 = 0") << '\n';
    NwStopReads();
    std::cout << Read(*conn, documents) << '\n';
  }
  if (DllCanUnloadNow() != nw::kS_FALSE) return Fail("the library may be unloaded while an object lives");
  delete object;
  if (DllCanUnloadNow() != nw::kS_OK) return Fail("the object was not released");
  std::cout << "released\n";
  return 0;
}
