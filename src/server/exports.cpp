// The four entry points of the in-process server, and NwStopReads and what it left for a host
// that is ending.
// Only these leave the library; nothing here runs at load time.
#include <dlfcn.h>

#include <atomic>
#include <filesystem>
#include <new>

#include "automation/registration.h"
#include "calvexinary/server_abi.h"
#include "platform/sql/database.h"
#include "platform/sql/read_stop.h"
#include "server/served_classes.h"

#define NW_EXPORT extern "C" NW_SERVER_ENTRY

namespace {

std::atomic<int> g_factories{0};

struct Factory {
  NwClassFactory base;
  const nw::ServedClass* cls;
};

NwResult CreateInstance(NwClassFactory* self, void** object) {
  if (!object) return nw::kE_POINTER;
  *object = nullptr;
  try {
    auto* f = reinterpret_cast<Factory*>(self);
    *object = new nw::ObjectPtr(f->cls->create());
    return nw::kS_OK;
  } catch (const std::bad_alloc&) {
    return nw::kE_OUTOFMEMORY;
  } catch (...) {
    return nw::kE_FAIL;
  }
}

void Release(NwClassFactory* self) {
  delete reinterpret_cast<Factory*>(self);
  --g_factories;
}

const NwClassFactoryVtbl kFactoryVtbl = {&CreateInstance, &Release};

// Absolute, as the loader was given it relative to the current folder when it was: clients
// in any other folder must find the registered library.
std::string LibraryPath() {
  Dl_info info{};
  if (!::dladdr(reinterpret_cast<void*>(&CreateInstance), &info) || !info.dli_fname) return {};
  std::error_code ec;
  std::filesystem::path path = std::filesystem::absolute(info.dli_fname, ec);
  return ec ? std::string(info.dli_fname) : path.lexically_normal().string();
}

}  // namespace

NW_EXPORT NwResult DllGetClassObject(const nw::Guid* clsid, const nw::Guid* iid, void** ppv) {
  if (!ppv || !clsid || !iid) return nw::kE_POINTER;
  *ppv = nullptr;
  const nw::ServedClass* cls = nw::FindServedClass(*clsid);
  if (!cls) return nw::kCLASS_E_CLASSNOTAVAILABLE;
  if (!(*iid == nw::kIidIClassFactory) && !(*iid == nw::kIidIUnknown)) return nw::kE_NOINTERFACE;
  auto* f = new (std::nothrow) Factory{{&kFactoryVtbl}, cls};
  if (!f) return nw::kE_OUTOFMEMORY;
  ++g_factories;
  *ppv = f;
  return nw::kS_OK;
}

NW_EXPORT NwResult DllCanUnloadNow(void) {
  return (nw::LiveObjectCount() == 0 && g_factories == 0) ? nw::kS_OK : nw::kS_FALSE;
}

NW_EXPORT NwResult DllRegisterServer(void) {
  try {
    std::string path = LibraryPath();
    if (path.empty()) return nw::kSELFREG_E_CLASS;
    std::vector<nw::Registration> entries;
    for (const auto& c : nw::ServedClasses()) entries.push_back({std::string(c.progid), c.clsid, path});
    nw::Register(entries);
    return nw::kS_OK;
  } catch (...) {
    return nw::kSELFREG_E_CLASS;
  }
}

NW_EXPORT NwResult DllUnregisterServer(void) {
  try {
    nw::UnregisterLibrary(LibraryPath());
    return nw::kS_OK;
  } catch (...) {
    return nw::kSELFREG_E_CLASS;
  }
}

// A host that is ending (nwcall on SIGTERM or SIGINT) stops the statements that only read; a
// call that has begun writing finishes. Safe in a signal handler.
NW_EXPORT void NwStopReads(void) { nw::sql::StopReads(); }

// What the host says as it ends: whether a read was canceled, and a transaction left open.
NW_EXPORT uint64_t NwReadsCanceled(void) { return nw::sql::ReadsCanceled(); }
NW_EXPORT uint64_t NwTransactionsRolledBack(void) { return nw::sql::TransactionsRolledBackOnClose(); }
