#include "automation/activation.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>

#include "automation/descriptors.h"
#include "automation/registration.h"
#include "calvexinary/server_abi.h"

namespace nw {

namespace {
void* LoadLibrary(const std::string& path) {
  // Servers stay loaded for the life of the process, as in-process servers do. dlopen need
  // not set errno: a stale value must not read as a shortage of descriptors.
  errno = 0;
  return ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

// The NwStopReads of the libraries loaded, each once; a process loads one or two.
std::array<std::atomic<NwStopReadsFn>, 16> g_stop_reads{};
std::atomic<bool> g_reads_stopped{false};
// The server libraries loaded, each once.
std::array<std::atomic<void*>, 16> g_servers{};

void KeepStopReads(void* lib) {
  for (auto& slot : g_servers) {
    void* none = nullptr;
    if (slot.compare_exchange_strong(none, lib) || none == lib) break;
  }
  auto stop = reinterpret_cast<NwStopReadsFn>(::dlsym(lib, "NwStopReads"));
  if (!stop) return;
  for (auto& slot : g_stop_reads) {
    NwStopReadsFn none = nullptr;
    if (slot.load() == stop) break;
    if (slot.compare_exchange_strong(none, stop) || none == stop) break;
  }
  if (g_reads_stopped.load()) stop();
}

// Error 429 with its cause: a client that cannot create an object needs to know which setting
// or file to look at.
[[noreturn]] void CantCreate(const std::string& cause) {
  RaiseError(kErrCantCreateObject, "CreateObject", "ActiveX component can't create object: " + cause);
}
// A library that any user may replace (the file, or a folder that lets any user swap it) would
// run their code in this process: it is not loaded. "" when nothing stands against it.
std::string OpenToOthers(const std::string& library) {
  struct stat st {};
  if (::stat(library.c_str(), &st) == 0 && (st.st_mode & S_IWOTH) != 0)
    return "any user may write it (chmod o-w " + library + ")";
  const size_t slash = library.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : library.substr(0, slash);
  if (::stat(folder.c_str(), &st) == 0 && (st.st_mode & S_IWOTH) != 0 && (st.st_mode & S_ISVTX) == 0)
    return "any user may replace it in its folder " + folder + " (chmod o-w " + folder + ")";
  return "";
}
}  // namespace

ObjectPtr CreateObject(std::string_view progid) {
  std::optional<Registration> reg;
  try {
    reg = FindRegistration(progid);
  } catch (const ComError& e) {
    if (e.number() == kErrTooManyFiles) throw;
    CantCreate(e.description());
  }
  if (!reg) {
    const char* set = std::getenv("NW_REGISTRY");
    const std::string path = RegistryPath();
    struct stat st {};
    const bool missing = ::stat(path.c_str(), &st) != 0 && errno == ENOENT;
    CantCreate(std::string(progid) + " is not registered in " + path + (missing ? ", which does not exist" : "") +
               (set && *set ? "" : " (NW_REGISTRY is not set)"));
  }
  if (const std::string why = OpenToOthers(reg->library); !why.empty())
    CantCreate("the registered library " + reg->library + " is not loaded: " + why);
  void* lib = LoadLibrary(reg->library);
  if (!lib) {
    const int error = errno;
    RaiseIfOutOfDescriptors(error, "CreateObject");
    const char* why = ::dlerror();
    CantCreate("cannot load the registered library " + reg->library + (why ? std::string(" (") + why + ")" : ""));
  }
  auto get = reinterpret_cast<NwDllGetClassObjectFn>(::dlsym(lib, "DllGetClassObject"));
  if (!get) CantCreate(reg->library + " exports no DllGetClassObject");
  KeepStopReads(lib);
  void* raw = nullptr;
  if (get(&reg->clsid, &kIidIClassFactory, &raw) != kS_OK || !raw) RaiseError(kErrCantCreateObject, "CreateObject");
  auto* factory = static_cast<NwClassFactory*>(raw);
  void* made = nullptr;
  NwResult hr = factory->vtbl->CreateInstance(factory, &made);
  factory->vtbl->Release(factory);
  if (hr != kS_OK || !made) RaiseError(kErrCantCreateObject, "CreateObject");
  auto* holder = static_cast<ObjectPtr*>(made);
  ObjectPtr obj = std::move(*holder);
  delete holder;
  return obj;
}

Variant Call(Object& obj, std::string_view name, std::vector<Variant>& args, InvokeKind kind) {
  Variant result;
  ExcepInfo info;
  if (obj.DispInvoke(name, static_cast<int>(kind), args, result, info) != 0)
    throw ComError(info.number, info.source, info.description);
  return result;
}

void StopServerReads() noexcept {
  g_reads_stopped.store(true);
  for (auto& slot : g_stop_reads)
    if (NwStopReadsFn stop = slot.load()) stop();
}

namespace {
uint64_t SumOverServers(const char* entry) {
  uint64_t sum = 0;
  for (auto& slot : g_servers) {
    void* lib = slot.load();
    if (!lib) continue;
    if (auto count = reinterpret_cast<NwCountFn>(::dlsym(lib, entry))) sum += count();
  }
  return sum;
}
}  // namespace

uint64_t ServerReadsCanceled() { return SumOverServers("NwReadsCanceled"); }
uint64_t ServerTransactionsRolledBack() { return SumOverServers("NwTransactionsRolledBack"); }

int32_t RegisterServerLibrary(const std::string& path, bool unregister) {
  const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
  // Refused before the library's own code runs: it would record the path as it was given.
  if (!unregister && HoldsLineBreak(path)) {
    RaiseError(kErrBadFileNameOrNumber, "register",
               "Cannot register " + ShowLineBreaks(path) + ": a line break cannot stand in the registration file");
  }
  void* lib = LoadLibrary(path);
  if (!lib) {
    const std::string why = std::string("Cannot load the library: ") + ::dlerror();
    // A library deleted or moved cannot unregister itself: its lines go all the same.
    struct stat st {};
    if (unregister && ::stat(path.c_str(), &st) != 0 && errno == ENOENT && UnregisterLibrary(path) > 0) return kS_OK;
    RaiseError(kErrFileNotFound, "register", why);
  }
  auto fn = reinterpret_cast<NwDllFn>(::dlsym(lib, entry));
  if (!fn) RaiseError(kErrCantCreateObject, "register", "The library " + path + " exports no " + entry);
  const int32_t hr = fn();
  // The entry point answers only a number; what stood in its way is looked up here.
  if (hr != kS_OK) {
    const std::string problem = RegistryWriteProblem();
    if (!problem.empty()) RaiseError(kErrPermissionDenied, "register", std::string(entry) + " failed: " + problem);
  }
  return hr;
}

}  // namespace nw
