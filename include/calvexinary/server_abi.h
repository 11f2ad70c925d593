#pragma once
// The small C ABI of an in-process server library: the four entry points every server
// exports, NwStopReads, and the class factory that DllGetClassObject hands out. Objects cross
// the boundary as a heap-held ObjectPtr and are called only through Object::DispInvoke, so no
// exception and no type identity crosses it. A program linking calvexinary::calvexinary calls
// the entry points as declared here; one that loads a server with dlopen looks them up by
// name and calls them through the Nw...Fn types.
#include <cstdint>

#include "calvexinary/identity.h"

extern "C" {

typedef int32_t NwResult;

struct NwClassFactory;
struct NwClassFactoryVtbl {
  // On success *object receives a new nw::ObjectPtr* that the caller deletes.
  NwResult (*CreateInstance)(NwClassFactory* self, void** object);
  void (*Release)(NwClassFactory* self);
};
struct NwClassFactory {
  const NwClassFactoryVtbl* vtbl;
};

typedef NwResult (*NwDllGetClassObjectFn)(const nw::Guid* clsid, const nw::Guid* iid, void** factory);
typedef NwResult (*NwDllFn)(void);
// NwStopReads, which a server may export besides the four.
typedef void (*NwStopReadsFn)(void);

#define NW_SERVER_ENTRY __attribute__((visibility("default")))

// A class factory for clsid (kClsidBusLogic, kClsidClsZELOLE; ADODB.Connection and
// ADODB.Recordset by their registered CLSIDs), asked for as kIidIClassFactory
// or kIidIUnknown; the caller releases it. CLASS_E_CLASSNOTAVAILABLE for a class the library
// does not serve, E_NOINTERFACE for another interface.
NW_SERVER_ENTRY NwResult DllGetClassObject(const nw::Guid* clsid, const nw::Guid* iid, void** factory);
// S_OK once no object and no factory of the library lives, else S_FALSE.
NW_SERVER_ENTRY NwResult DllCanUnloadNow(void);
// Writes each served class's ProgID and CLSID, with the library's absolute path, into the
// registration file (NW_REGISTRY); SELFREG_E_CLASS when it cannot be written.
NW_SERVER_ENTRY NwResult DllRegisterServer(void);
// Removes every registration that names this library.
NW_SERVER_ENTRY NwResult DllUnregisterServer(void);
// For a host that is ending, and one way: from this call on every statement of the SQL
// providers that only reads fails with "Operation canceled" (-2147217842) at the engine's next
// check (every thousand steps; a statement that ends sooner answers), in the call under way and
// every later one; a call that has begun a write runs on and commits. Nothing resumes reading.
// Record-file reads and writes finish. Safe in a signal handler.
NW_SERVER_ENTRY void NwStopReads(void);
// What a stop left, for a host that says so as it ends: how many reads NwStopReads stopped, and
// how many transactions were rolled back as their connection closed (BeginTrans without
// CommitTrans or RollbackTrans). Safe to call at any time.
NW_SERVER_ENTRY uint64_t NwReadsCanceled(void);
NW_SERVER_ENTRY uint64_t NwTransactionsRolledBack(void);
// NwReadsCanceled and NwTransactionsRolledBack, which a server may export too.
typedef uint64_t (*NwCountFn)(void);
}

namespace nw {

inline constexpr NwResult kS_OK = 0;
inline constexpr NwResult kS_FALSE = 1;
inline constexpr NwResult kE_NOINTERFACE = static_cast<NwResult>(0x80004002u);
inline constexpr NwResult kE_POINTER = static_cast<NwResult>(0x80004003u);
inline constexpr NwResult kE_OUTOFMEMORY = static_cast<NwResult>(0x8007000Eu);
inline constexpr NwResult kE_FAIL = static_cast<NwResult>(0x80004005u);
inline constexpr NwResult kCLASS_E_CLASSNOTAVAILABLE = static_cast<NwResult>(0x80040111u);
inline constexpr NwResult kSELFREG_E_CLASS = static_cast<NwResult>(0x80040201u);

}  // namespace nw
