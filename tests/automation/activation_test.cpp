#include <gtest/gtest.h>

#include <dlfcn.h>
#include <gnu/libc-version.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <cstdio>
#include <span>

#include <nlohmann/json.hpp>

#include "automation/activation.h"
#include "automation/registration.h"
#include "calvexinary/server_abi.h"
#include "support/command.h"
#include "support/nested_array.h"
#include "support/small_stack.h"
#include "support/temp_dir.h"

namespace nw {
namespace {

std::string Library() { return test::BuildDir() + "/lib/libcalvexinary.so"; }

// A member of an interface as its class's slot list declares it.
struct Slot {
  const char* name;
  bool built;
};

#define NW_MEMBER(result, name, params) {#name, true},
#define NW_UNBUILT(name) {#name, false},
const Slot kBusLogicSlots[] = {
#include "calvexinary/buslogic_slots.inc"
};
const Slot kZeloleSlots[] = {
#include "calvexinary/zelole_slots.inc"
};
#undef NW_MEMBER
#undef NW_UNBUILT

// FNV-1a over the names in slot order: the interface clients bind to. Providing an unbuilt
// member leaves it unchanged; moving, renaming or dropping an entry changes it.
uint64_t InterfaceFingerprint(std::span<const Slot> slots) {
  uint64_t h = 14695981039346656037ull;
  for (const Slot& slot : slots)
    for (const char* c = slot.name;; ++c) {
      h = (h ^ static_cast<unsigned char>(*c)) * 1099511628211ull;
      if (*c == '\0') break;
    }
  return h;
}

class Activation : public ::testing::Test {
 protected:
  test::TempDir dir_;
  test::ScopedEnv registry_{"NW_REGISTRY", dir_.str() + "/registry"};
};

TEST_F(Activation, RegistersAndCreatesBothClassesByProgId) {
  EXPECT_THROW(CreateObject("QuorvixNWBO.BusLogic"), ComError);  // not registered yet
  ASSERT_EQ(RegisterServerLibrary(Library(), false), 0);
  auto reg = FindRegistration("quorvixnwbo.buslogic");
  ASSERT_TRUE(reg);
  EXPECT_EQ(GuidToString(reg->clsid), "{BE2BD51B-73BD-4165-96FD-4E468C0A3A2E}");
  EXPECT_EQ(GuidToString(FindRegistration("QuorvixNWBO.clsZELOLE")->clsid),
            "{806EB22A-D91F-4A44-BDB1-3068E863B4DF}");

  ObjectPtr bus = CreateObject("QuorvixNWBO.BusLogic");
  std::vector<Variant> none;
  EXPECT_EQ(Call(*bus, "getDatabaseType", none), Variant(int16_t{0}));
  std::vector<Variant> five{Variant(int16_t{5})};
  Call(*bus, "setDatabaseType", five);
  EXPECT_EQ(Call(*bus, "getDatabaseType", none), Variant(int16_t{5}));
  try {
    Call(*bus, "NoSuchMethod", none);
    FAIL();
  } catch (const ComError& e) {
    EXPECT_EQ(e.number(), kErrUnknownName);
  }
  EXPECT_EQ(CreateObject("QuorvixNWBO.clsZELOLE")->className(), "clsZELOLE");

  ASSERT_EQ(RegisterServerLibrary(Library(), true), 0);
  EXPECT_FALSE(FindRegistration("QuorvixNWBO.BusLogic"));
}

// The live tables, reached through activation, follow the slot lists: same names in the same
// slots, and every unbuilt member answers 445.
TEST_F(Activation, InterfacesFollowTheirSlotLists) {
  ASSERT_EQ(RegisterServerLibrary(Library(), false), 0);
  struct Interface {
    const char* progid;
    std::span<const Slot> slots;
    uint64_t fingerprint;
  };
  const Interface interfaces[] = {{"QuorvixNWBO.BusLogic", kBusLogicSlots, 0x448a07bb8950aee7ull},
                                  {"QuorvixNWBO.clsZELOLE", kZeloleSlots, 0xffdc94a7a5bc3791ull}};
  for (const auto& [progid, slots, fingerprint] : interfaces) {
    SCOPED_TRACE(progid);
    EXPECT_EQ(InterfaceFingerprint(slots), fingerprint);
    ObjectPtr obj = CreateObject(progid);
    const MethodTable& table = obj->methods();
    EXPECT_EQ(table.firstSlot(), 7);
    ASSERT_EQ(table.entries().size(), slots.size());
    for (size_t i = 0; i < slots.size(); ++i) {
      const MethodEntry& entry = table.entries()[i];
      EXPECT_STREQ(entry.name, slots[i].name) << "slot " << table.firstSlot() + i;
      EXPECT_EQ(entry.thunk != nullptr, slots[i].built) << slots[i].name;
      if (slots[i].built) continue;
      std::vector<Variant> none;
      try {
        Call(*obj, slots[i].name, none);
        ADD_FAILURE() << slots[i].name << " answered";
      } catch (const ComError& e) {
        EXPECT_EQ(e.number(), kErrActionNotSupported) << slots[i].name;
      }
    }
  }
}

// Deep nests through the library boundary, on a worker-sized stack: copied into a by-value
// Variant parameter, and written over as a by-reference error argument.
TEST_F(Activation, DeeplyNestedArgumentsReachMembersOnASmallStack) {
  ASSERT_EQ(RegisterServerLibrary(Library(), false), 0);
  test::RunOnSmallStack([&] {
    ObjectPtr bus = CreateObject("QuorvixNWBO.BusLogic");  // made on the thread that calls it
    std::vector<Variant> by_value{test::NestedArray(10000)};
    int32_t number = 0;
    try {
      Call(*bus, "Base64encode", by_value);
    } catch (const ComError& e) {
      number = e.number();
    }
    EXPECT_EQ(number, kErrTypeMismatch);
    std::vector<Variant> by_ref{Variant(dir_.str() + "/absent"), Variant(dir_.str() + "/copy"), test::NestedArray(20000)};
    EXPECT_EQ(Call(*bus, "fsoFileCopy", by_ref), Variant(false));
    EXPECT_TRUE(by_ref[2].isString());
  });
}

// What registering and activating refuse, and how they say it: a path with a line break would
// end its line of the registration file early and begin a forged one, so it is refused before
// anything is written; a library without the entry points and a registration file that is not
// there are named.
TEST_F(Activation, RefusalsNameTheirCauseAndLeaveTheFileAsItWas) {
  ASSERT_EQ(RegisterServerLibrary(Library(), false), 0);
  const std::string registry = dir_.str() + "/registry";
  auto contents = [&] {
    std::string text;
    std::getline(std::ifstream(registry), text, '\0');
    return text;
  };
  const std::string before = contents();
  // Any library that is not a server: the C library this test runs on (found by a function
  // no sanitizer stands in for, whose stand-ins live in the test program itself).
  Dl_info libc{};
  ASSERT_NE(::dladdr(reinterpret_cast<void*>(&::gnu_get_libc_version), &libc), 0);
  const std::string forged = dir_.str() + "/x.so\nQuorvixNWBO.BusLogic\t" + GuidToString(kClsidBusLogic) + "\t/evil.so";
  std::filesystem::create_directories(dir_.str() + "/a\nb");
  std::filesystem::copy_file(Library(), dir_.str() + "/a\nb/libcalvexinary.so");

  struct Case {
    const char* what;
    std::function<void()> act;
    int32_t number;
    std::string says;
  };
  const Case cases[] = {
      {"a folder with a line break", [&] { RegisterServerLibrary(dir_.str() + "/a\nb/libcalvexinary.so", false); },
       kErrBadFileNameOrNumber,
       "Cannot register " + dir_.str() + "/a\\nb/libcalvexinary.so: a line break cannot stand in the registration file"},
      {"a carriage return", [&] { RegisterServerLibrary(dir_.str() + "/x.so\r", false); }, kErrBadFileNameOrNumber,
       "Cannot register " + dir_.str() + "/x.so\\r: a line break"},
      {"an entry written by a server itself", [&] { Register({{"QuorvixNWBO.Other", kClsidBusLogic, forged}}); },
       kErrBadFileNameOrNumber, "Cannot register " + dir_.str() + "/x.so\\nQuorvixNWBO.BusLogic"},
      {"a library without the entry points", [&] { RegisterServerLibrary(libc.dli_fname, false); },
       kErrCantCreateObject, "The library " + std::string(libc.dli_fname) + " exports no DllRegisterServer"},
      {"unregistering from it", [&] { RegisterServerLibrary(libc.dli_fname, true); }, kErrCantCreateObject,
       "The library " + std::string(libc.dli_fname) + " exports no DllUnregisterServer"},
      {"a registration file that is not there",
       [&] {
         test::ScopedEnv typo("NW_REGISTRY", dir_.str() + "/registyr");
         CreateObject("QuorvixNWBO.BusLogic");
       },
       kErrCantCreateObject,
       "QuorvixNWBO.BusLogic is not registered in " + dir_.str() + "/registyr, which does not exist"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      c.act();
      ADD_FAILURE() << "not refused";
    } catch (const ComError& e) {
      EXPECT_EQ(e.number(), c.number);
      EXPECT_NE(e.description().find(c.says), std::string::npos) << e.description();
    }
    EXPECT_EQ(contents(), before);
  }
  // A file that is there but lacks the ProgID is not said to be missing.
  try {
    CreateObject("QuorvixNWBO.Nothing");
    ADD_FAILURE() << "created";
  } catch (const ComError& e) {
    EXPECT_EQ(e.description(),
              "ActiveX component can't create object: QuorvixNWBO.Nothing is not registered in " + registry);
  }
}

using test::RunCommand;

TEST_F(Activation, NwcallAnswersInJson) {
  std::string nwcall = test::BuildDir() + "/bin/nwcall";
  int status = 0;
  RunCommand(nwcall + " --register " + Library(), status);
  ASSERT_EQ(status, 0);

  auto out = nlohmann::json::parse(RunCommand(nwcall + " --json QuorvixNWBO.BusLogic getDatabaseType", status));
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out["result"], (nlohmann::json{{"type", "Integer"}, {"value", 0}}));
  EXPECT_EQ(out["args"], nlohmann::json::array());

  out = nlohmann::json::parse(RunCommand(nwcall + " --json QuorvixNWBO.BusLogic setDatabaseType i:7", status));
  EXPECT_EQ(out["result"]["type"], "Empty");
  EXPECT_EQ(out["args"][0], (nlohmann::json{{"type", "Integer"}, {"value", 7}}));

  out = nlohmann::json::parse(RunCommand(nwcall + " --json QuorvixNWBO.BusLogic NoSuchMethod", status));
  EXPECT_EQ(status, 3);
  EXPECT_EQ(out["error"]["number"], -2147352570);

  // Both classes are complete: no member is listed as not available (an unbuilt one would
  // answer 445, which the dispatch tests cover).
  for (const char* progid : {"QuorvixNWBO.clsZELOLE", "QuorvixNWBO.BusLogic"}) {
    EXPECT_EQ(RunCommand(nwcall + " --list " + progid, status).find("(not available)"), std::string::npos) << progid;
  }

  out = nlohmann::json::parse(RunCommand(nwcall + " --json QuorvixNWBO.BusLogic setDatabaseType s:abc", status));
  EXPECT_EQ(out["error"]["number"], 13);
}

// In a child: loads the library at `copy`, makes a BusLogic on a thread of its own (the
// library's thread-local state keeps it loaded until the thread that used it ends), runs
// `use` on it, and unloads it once DllCanUnloadNow allows. Answers 0, or what failed.
int LoadUseUnload(const std::string& copy, const Guid& clsid, const std::function<void(Object&)>& use) {
  void* lib = ::dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
  auto get = lib ? reinterpret_cast<NwDllGetClassObjectFn>(::dlsym(lib, "DllGetClassObject")) : nullptr;
  auto can_unload = lib ? reinterpret_cast<NwDllFn>(::dlsym(lib, "DllCanUnloadNow")) : nullptr;
  if (!get || !can_unload) return 10;
  int failed = 0;
  std::thread([&] {
    void* raw = nullptr;
    if (get(&clsid, &kIidIClassFactory, &raw) != kS_OK) {
      failed = 11;
      return;
    }
    auto* factory = static_cast<NwClassFactory*>(raw);
    void* made = nullptr;
    const NwResult hr = factory->vtbl->CreateInstance(factory, &made);
    factory->vtbl->Release(factory);
    if (hr != kS_OK) {
      failed = 11;
      return;
    }
    auto* holder = static_cast<ObjectPtr*>(made);
    ObjectPtr obj = std::move(*holder);
    delete holder;
    use(*obj);
  }).join();
  if (failed) return failed;
  if (can_unload() != kS_OK) return 12;
  ::dlclose(lib);
  return ::dlopen(copy.c_str(), RTLD_NOW | RTLD_NOLOAD) != nullptr ? 13 : 0;
}

// Runs `child` in a forked child and expects it to exit with 0.
void ExpectChildSucceeds(const std::function<int()>& child) {
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) ::_exit(child());
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A host may unload the library once DllCanUnloadNow allows it. The library leaves no thread
// of its own running its code, whether or not a call read the setup records, so it unloads and
// a change to the records afterwards wakes nothing. A copy of the library is loaded in a
// child, so nothing this process loaded before counts.
TEST_F(Activation, TheLibraryUnloadsAndLeavesNothingRunningItsCode) {
  namespace fs = std::filesystem;
  const std::string copy = dir_.str() + "/libcopy.so";
  fs::copy_file(Library(), copy);
  // A component folder with the set-up records the engine switch reads.
  const std::string app = dir_.str() + "/app";
  fs::create_directories(app + "/data");
  for (const std::string& record : {app + "/nwsetup.rec", app + "/data/nwsetup.rec"}) std::ofstream(record) << "x";
  test::ScopedEnv app_path("NW_APP_PATH", app);
  ASSERT_EQ(RegisterServerLibrary(Library(), false), 0);  // the copy is loaded in the children only
  const Guid clsid = FindRegistration("QuorvixNWBO.BusLogic")->clsid;

  for (bool called : {false, true}) {
    SCOPED_TRACE(called ? "after a call" : "no call");
    ExpectChildSucceeds([&] {
      const int unloaded = LoadUseUnload(copy, clsid, [&](Object& obj) {
        std::vector<Variant> args;
        if (called) Call(obj, "GetConnectionString", args);
      });
      std::ofstream(app + "/nwsetup.rec", std::ios::app) << "y";
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      return unloaded;
    });
  }
}

// A library unloaded closes the event-log and trace files it wrote: a host that loads and
// unloads it again and again keeps as many descriptors open as before.
TEST_F(Activation, TheLibraryUnloadedLeavesNoLogFileOpen) {
  namespace fs = std::filesystem;
  const std::string copy = dir_.str() + "/libcopy.so";
  fs::copy_file(Library(), copy);
  test::ScopedEnv event_log("NW_EVENTLOG", dir_.str() + "/eventlog.jsonl");
  test::ScopedEnv trace("NW_TRACE", dir_.str() + "/trace.log");
  ASSERT_EQ(RegisterServerLibrary(Library(), false), 0);
  const Guid clsid = FindRegistration("QuorvixNWBO.BusLogic")->clsid;
  auto open_descriptors = [] {
    return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
  };
  ExpectChildSucceeds([&] {
    const auto before = open_descriptors();
    for (int cycle = 0; cycle < 3; ++cycle) {
      const int unloaded = LoadUseUnload(copy, clsid, [](Object& obj) {
        std::vector<Variant> text{Variant(std::string("cycle"))};
        Call(obj, "DebugLogEvent", text);
      });
      if (unloaded != 0) return unloaded;
      if (open_descriptors() != before) return 20 + cycle;
    }
    return 0;
  });
  std::ifstream log(dir_.str() + "/eventlog.jsonl");
  int entries = 0;
  for (std::string line; std::getline(log, line);) entries += line.find("cycle") != std::string::npos;
  EXPECT_EQ(entries, 3);
  EXPECT_GT(fs::file_size(dir_.str() + "/trace.log"), 0u);
}

}  // namespace
}  // namespace nw
