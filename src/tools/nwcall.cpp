// nwcall: calls a public method of a registered class by name, the way a script page does.
//
//   nwcall [--json] PROGID METHOD [ARG ...] [--then METHOD [ARG ...]]...
//   nwcall --register LIBRARY | --unregister LIBRARY
//   nwcall --list PROGID
//
// Every argument is passed by reference and shown after the call. Calls joined by --then go
// to one object in order, as a page holds an object between its calls; ref:K.N hands a call
// argument N of call K as that call left it (N 0: its result; K below 0 counts back), so one
// run can page through results. SIGTERM, SIGINT, SIGHUP and SIGQUIT stop a run after the call
// under way (tools/stop_signals.h), and so does an output nobody reads any more (a closed pipe).
#include <signal.h>

#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "automation/activation.h"
#include "automation/encoding.h"
#include "calvexinary/error.h"
#include "tools/call_args.h"
#include "tools/render.h"
#include "tools/stop_signals.h"

namespace {

using nw::Variant;
using json = nlohmann::ordered_json;

constexpr int kExitUsage = 2;
constexpr int kExitError = 3;

int Usage(bool asked = false) {
  (asked ? std::cout : std::cerr) << "usage: nwcall [--json] PROGID METHOD [ARG ...] [--then METHOD [ARG ...]]...\n"
               "       nwcall --register LIBRARY | --unregister LIBRARY\n"
               "       nwcall --list PROGID\n"
               "ARG: TEXT | s:TEXT | i:N | l:N | d:X | b:true|false | date:YYYY-MM-DD[THH:MM:SS]\n"
               "     | arr:JSON | empty | null | missing | conn | ref:K.N\n"
               "ref:K.N: argument N (0: the result) of call K as it left it; K from 1, or back from\n"
               "     this call when negative (ref:-1.11: argument 11 of the previous call)\n";
  return asked ? 0 : kExitUsage;
}

int PrintError(bool as_json, const nw::ComError& e) {
  if (as_json) {
    json j = {{"error",
               {{"number", e.number()},
                {"source", nw::Cp1252ToUtf8(e.source())},
                {"description", nw::Cp1252ToUtf8(e.description())}}}};
    std::cout << j.dump() << std::endl;
  } else {
    std::cerr << "error " << e.number() << " (" << nw::Cp1252ToUtf8(e.source())
              << "): " << nw::Cp1252ToUtf8(e.description()) << std::endl;
  }
  return kExitError;
}

int RegisterCommand(const std::string& library, bool unregister) {
  // A bare name would be looked up on the loader's search path, and registered from wherever
  // it was found there.
  const std::string path = std::filesystem::absolute(library).lexically_normal().string();
  int32_t hr = nw::RegisterServerLibrary(path, unregister);
  if (hr != 0) {
    std::cerr << (unregister ? "DllUnregisterServer" : "DllRegisterServer") << " failed: " << hr << std::endl;
    return kExitError;
  }
  return 0;
}

int ListCommand(const std::string& progid) {
  nw::ObjectPtr obj = nw::CreateObject(progid);
  const nw::MethodTable& t = obj->methods();
  int slot = t.firstSlot();
  for (const auto& e : t.entries()) {
    std::cout << slot++ << '\t' << e.name << (e.thunk ? "" : "\t(not available)") << '\n';
  }
  return 0;
}

// A line of nwcall's own after an error that the member's entry explains: the member missing,
// or how many arguments it takes. Empty when there is nothing to add.
std::string Hint(const nw::ComError& e, const std::string& progid, const nw::Object& obj, const std::string& method,
                 size_t given) {
  const nw::MethodEntry* entry = obj.methods().find(nw::Utf8ToCp1252(method), nw::InvokeKind::kMethod);
  if (e.number() == nw::kErrUnknownName && !entry) {
    return "nwcall: " + obj.className() + " has no member " + method + " (nwcall --list " + progid +
           " lists them)";
  }
  const bool count = e.number() == nw::kErrArgumentNotOptional || e.number() == nw::kErrWrongNumberOfArguments;
  if (!count || !entry || entry->args < 0) return "";
  std::string says = "nwcall: " + method + " takes " + std::to_string(entry->args) +
                     (entry->args == 1 ? " argument" : " arguments");
  if (entry->optional_args > 0) says += ", " + std::to_string(entry->optional_args) + " of them optional";
  return says + " (" + std::to_string(given) + " given)";
}

}  // namespace

int main(int argc, char** argv) {
  nw::tools::WatchStopSignals();
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) return Usage(true);
  bool as_json = false;
  std::string hint;
  if (!args.empty() && args[0] == "--json") {
    as_json = true;
    args.erase(args.begin());
  }
  try {
    if (args.size() == 2 && (args[0] == "--register" || args[0] == "--unregister"))
      return RegisterCommand(args[1], args[0] == "--unregister");
    if (args.size() == 2 && args[0] == "--list") return ListCommand(args[1]);
    if (args.size() < 2 || args[0].rfind("--", 0) == 0) return Usage();

    // The calls: a method and its arguments, then one more after each --then.
    const auto calls = nw::tools::SplitCalls({args.begin() + 1, args.end()});
    if (calls.empty()) return Usage();
    // Every argument is checked and every reference resolved before any call is made; refs[k]
    // has one entry per argument of call k.
    std::vector<std::vector<std::optional<nw::tools::CallRef>>> refs(calls.size());
    for (size_t k = 0; k < calls.size(); ++k) {
      for (size_t i = 1; i < calls[k].size(); ++i) {
        std::string why;
        auto& ref = refs[k].emplace_back();
        if (!nw::tools::IsCallRef(calls[k][i])) {
          if (nw::tools::WellFormedCallArg(calls[k][i], why)) continue;
          std::cerr << "nwcall: argument " << i << " of " << calls[k][0] << ": " << why << '\n';
          return Usage();
        }
        ref = nw::tools::ResolveCallRef(calls[k][i], k, calls, why);
        if (!ref) {
          std::cerr << "nwcall: " << why << '\n';
          return Usage();
        }
      }
    }

    const nw::tools::ObjectMaker make = [](std::string_view progid) { return nw::CreateObject(progid); };
    nw::ObjectPtr obj = make(args[0]);
    // What each call left: its result, then its arguments.
    std::vector<std::vector<Variant>> done;
    for (size_t k = 0; k < calls.size(); ++k) {
      // Returning releases the objects and closes their connections, as at the end of a run.
      if (int sig = nw::tools::StopSignal()) return 128 + sig;
      const auto& c = calls[k];
      std::vector<Variant> call_args;
      for (size_t i = 1; i < c.size(); ++i) {
        if (const auto& ref = refs[k][i - 1]) {
          call_args.push_back(done[ref->call][ref->arg]);
        } else {
          call_args.push_back(nw::tools::ParseCallArg(c[i], make));
        }
      }
      Variant result;
      try {
        result = nw::Call(*obj, nw::Utf8ToCp1252(c[0]), call_args);
      } catch (const nw::ComError& e) {
        hint = Hint(e, args[0], *obj, c[0], call_args.size());
        throw;
      }
      done.emplace_back(1, result);
      done.back().insert(done.back().end(), call_args.begin(), call_args.end());

      if (as_json) {
        json out = {{"result", nw::tools::ToJson(result)}, {"args", json::array()}};
        for (const auto& a : call_args) out["args"].push_back(nw::tools::ToJson(a));
        std::cout << out.dump() << std::endl;
      } else {
        if (calls.size() > 1) std::cout << "call: " << c[0] << '\n';
        std::cout << "result: " << nw::tools::ToReadable(result) << '\n';
        for (size_t i = 0; i < call_args.size(); ++i)
          std::cout << "arg " << i + 1 << ": " << nw::tools::ToReadable(call_args[i]) << '\n';
      }
      // Nobody reads the answers any more: the rest of the chain is not run.
      if (!std::cout.flush()) return 128 + SIGPIPE;
    }
    if (int sig = nw::tools::StopSignal()) return 128 + sig;
    return 0;
  } catch (const nw::ComError& e) {
    const int status = PrintError(as_json, e);
    if (!hint.empty()) std::cerr << hint << std::endl;
    return status;
  } catch (const std::exception& e) {
    return PrintError(as_json, nw::ComError(nw::kErrInvalidProcCall, "nwcall", e.what()));
  }
}
