#pragma once
// Activation: CreateObject and Call (calvexinary/client.h, the part clients see) and the
// registration of a server library.
#include <cstdint>
#include <string>

#include "calvexinary/client.h"

namespace nw {

// Loads a server library and runs its DllRegisterServer or DllUnregisterServer;
// answers the entry point's result. Unregistering a library that is no longer there removes
// the lines that name its path (error 53 when none does).
int32_t RegisterServerLibrary(const std::string& path, bool unregister);

// Asks every server library CreateObject loaded, and every one it loads later, to stop the
// statements that only read (its NwStopReads, where it exports one). Safe in a signal handler.
void StopServerReads() noexcept;

// Summed over the server libraries loaded: how many reads StopServerReads canceled, and how
// many transactions were rolled back as their connection closed (NwReadsCanceled and
// NwTransactionsRolledBack, where a library exports them).
uint64_t ServerReadsCanceled();
uint64_t ServerTransactionsRolledBack();

}  // namespace nw
