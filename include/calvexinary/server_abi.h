#pragma once
// The small C ABI of an in-process server library: the four entry points every server
// exports, and the class factory that DllGetClassObject hands out. Objects cross the
// boundary as a heap-held ObjectPtr and are called only through Object::DispInvoke, so no
// exception and no type identity crosses it.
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
// What a stop left, which a server may export too: NwReadsCanceled, how many reads NwStopReads
// stopped; NwTransactionsRolledBack, how many transactions were rolled back as their connection
// closed (BeginTrans without CommitTrans or RollbackTrans).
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
