#pragma once
// Client side of activation: CreateObject finds a ProgID in the registration file, loads
// the library that serves it and asks its class factory for a new object. Call goes
// through the object's DispInvoke and raises the callee's error as a ComError here.
#include <string_view>
#include <vector>

#include "calvexinary/object.h"

namespace nw {

// Error 429 when the ProgID is not registered or the library cannot be loaded.
ObjectPtr CreateObject(std::string_view progid);

Variant Call(Object& obj, std::string_view name, std::vector<Variant>& args,
             InvokeKind kind = InvokeKind::kMethod);

// Loads a server library and runs its DllRegisterServer or DllUnregisterServer;
// answers the entry point's result.
int32_t RegisterServerLibrary(const std::string& path, bool unregister);

}  // namespace nw
