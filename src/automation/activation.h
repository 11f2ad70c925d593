#pragma once
// Activation: CreateObject and Call (calvexinary/client.h, the part clients see) and the
// registration of a server library.
#include <string>

#include "calvexinary/client.h"

namespace nw {

// Loads a server library and runs its DllRegisterServer or DllUnregisterServer;
// answers the entry point's result.
int32_t RegisterServerLibrary(const std::string& path, bool unregister);

// Asks every server library CreateObject loaded, and every one it loads later, to stop the
// statements that only read (its NwStopReads, where it exports one). Safe in a signal handler.
void StopServerReads() noexcept;

}  // namespace nw
