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
#include "automation/convert.h"
#include "automation/encoding.h"
#include "calvexinary/error.h"
#include "platform/host/event_log.h"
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
  if (asked) {
    std::cout << "NW_REGISTRY: the registration file --register writes and PROGIDs are found in\n"
                 "     (default $XDG_CONFIG_HOME or ~/.config, then quorvixnw/registry)\n"
                 "NW_APP_PATH: the component directory, made by nwregistry create (default: the\n"
                 "     library's folder)\n"
                 "exit: 0 done; 2 a usage error, before any call; 3 an error raised to the caller;\n"
                 "     128 plus the signal when stopped by one (141: the output was closed)\n";
  }
  return asked ? 0 : kExitUsage;
}

// A usage error that names what is wrong.
int UsageError(const std::string& why) {
  std::cerr << "nwcall: " << why << '\n';
  return Usage();
}

int PrintError(bool as_json, const nw::ComError& e) {
  if (as_json) {
    json j = {{"error",
               {{"number", e.number()},
                {"source", nw::Cp1252ToUtf8(e.source())},
                {"description", nw::Cp1252ToUtf8(e.description())}}}};
    std::cout << nw::tools::ToJsonLine(j) << std::endl;
  } else {
    const std::string source = e.source().empty() ? "" : " (" + nw::Cp1252ToUtf8(e.source()) + ")";
    std::cerr << nw::host::EscapeControls("error " + std::to_string(e.number()) + source + ": " +
                                          nw::Cp1252ToUtf8(e.description()))
              << std::endl;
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

// What an argument kind of a member's entry takes, as the command line writes it.
std::string KindTaken(char kind) {
  switch (kind) {
    case 'i': return "an Integer (i:N)";
    case 'l': return "a Long (l:N)";
    case 'd': return "a Double (d:X)";
    case 'b': return "a Boolean (b:true|false)";
    case 's': return "a String";
    case 't': return "a Date (date:YYYY-MM-DD)";
    case 'o': return "an object (conn, or ref: to one)";
    default: return "any value";
  }
}

// The first argument the member cannot take as its kind (0-based), or -1: the conversions
// the member's entry makes before the call.
int MismatchedArgument(const nw::MethodEntry& entry, const std::vector<Variant>& given) {
  const std::string_view kinds = entry.arg_kinds ? entry.arg_kinds : "";
  for (size_t i = 0; i < given.size() && i < kinds.size(); ++i) {
    const Variant& v = given[i];
    if (v.isMissing()) continue;
    try {
      switch (kinds[i]) {
        case 'i': nw::CInt(v); break;
        case 'l': nw::CLng(v); break;
        case 'd': nw::CDbl(v); break;
        case 'b': nw::CBool(v); break;
        case 's': nw::CStr(v); break;
        case 't': nw::CDate(v); break;
        case 'o':
          if (!v.isObject()) return static_cast<int>(i);
          break;
        default: break;
      }
    } catch (const nw::ComError&) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// A line of nwcall's own after an error that the member's entry or the command line explains:
// the member missing, how many arguments it takes, which argument it could not take, the
// library not registered, or which call of a chain failed. Empty when there is nothing to add.
std::string Hint(const nw::ComError& e, const std::string& progid, const nw::Object& obj, const std::string& method,
                 const std::vector<Variant>& given, size_t call, size_t calls) {
  const nw::MethodEntry* entry = obj.methods().find(nw::Utf8ToCp1252(method), nw::InvokeKind::kMethod);
  if (e.number() == nw::kErrUnknownName && !entry) {
    return "nwcall: " + obj.className() + " has no member " + method + " (nwcall --list " + progid +
           " lists them)";
  }
  const std::string which =
      calls > 1 ? " (call " + std::to_string(call + 1) + " of " + std::to_string(calls) + ")" : "";
  const bool count = e.number() == nw::kErrArgumentNotOptional || e.number() == nw::kErrWrongNumberOfArguments;
  if (count && entry && entry->args >= 0) {
    std::string says = "nwcall: " + method + which + " takes " + std::to_string(entry->args) +
                       (entry->args == 1 ? " argument" : " arguments");
    if (entry->optional_args > 0) says += ", " + std::to_string(entry->optional_args) + " of them optional";
    return says + " (" + std::to_string(given.size()) + " given)";
  }
  if (e.number() == nw::kErrTypeMismatch && e.source().empty() && entry) {
    const int bad = MismatchedArgument(*entry, given);
    if (bad >= 0) {
      const Variant& v = given[static_cast<size_t>(bad)];
      return "nwcall: argument " + std::to_string(bad + 1) + " of " + method + which + " takes " +
             KindTaken(entry->arg_kinds[bad]) + ", not " + nw::tools::ToBrief(v);
    }
  }
  return calls > 1 ? "nwcall: the error came from " + method + which : "";
}

const char* SignalName(int sig) {
  switch (sig) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    case SIGQUIT: return "SIGQUIT";
    default: return "a signal";
  }
}

// Where a stop signal left the chain, on standard error; the status it ends with.
int Stopped(int sig, size_t done, const std::vector<std::vector<std::string>>& calls) {
  std::cerr << "nwcall: stopped by " << SignalName(sig);
  if (done == 0) {
    std::cerr << " before the first call";
  } else {
    std::cerr << " after call " << done << " of " << calls.size() << " (" << calls[done - 1][0] << ")";
    // A call that has begun a write (a transaction open) reads on to its end.
    if (nw::ServerReadsCanceled() > 0) std::cerr << ", whose read under way was canceled";
  }
  if (done < calls.size()) std::cerr << "; " << calls.size() - done << " call(s) not made";
  std::cerr << std::endl;
  return 128 + sig;
}

// Once the run's objects are released: the transactions they left open (BeginTrans without its
// end, in a chain that stopped or ended early), which closing their connections rolled back.
void SayRolledBack() {
  const uint64_t n = nw::ServerTransactionsRolledBack();
  if (n == 1) std::cerr << "nwcall: the open transaction was rolled back" << std::endl;
  if (n > 1) std::cerr << "nwcall: " << n << " open transactions were rolled back" << std::endl;
}

// A run: every object it makes is released when it returns.
int Run(std::vector<std::string> args) {
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) return Usage(true);
  bool as_json = false;
  std::string hint;
  if (!args.empty() && args[0] == "--json") {
    as_json = true;
    args.erase(args.begin());
  }
  // The calls: a method and its arguments, then one more after each --then; how many began.
  std::vector<std::vector<std::string>> calls;
  size_t begun = 0;
  try {
    if (!args.empty() && (args[0] == "--register" || args[0] == "--unregister")) {
      if (args.size() != 2) return UsageError(args[0] + " takes one LIBRARY");
      return RegisterCommand(args[1], args[0] == "--unregister");
    }
    if (!args.empty() && args[0] == "--list") {
      if (args.size() != 2) return UsageError("--list takes one PROGID");
      return ListCommand(args[1]);
    }
    if (args.empty()) return Usage();
    if (args[0].rfind("-", 0) == 0) return UsageError("unknown option " + args[0]);
    if (args.size() < 2) return UsageError("a METHOD is needed after " + args[0]);

    calls = nw::tools::SplitCalls({args.begin() + 1, args.end()});
    if (calls.empty()) return UsageError("--then stands between two calls, each a METHOD and its arguments");
    // Every argument is checked and every reference resolved before any call is made; refs[k]
    // has one entry per argument of call k.
    std::vector<std::vector<std::optional<nw::tools::CallRef>>> refs(calls.size());
    for (size_t k = 0; k < calls.size(); ++k) {
      for (size_t i = 1; i < calls[k].size(); ++i) {
        std::string why;
        auto& ref = refs[k].emplace_back();
        if (!nw::tools::IsCallRef(calls[k][i])) {
          if (nw::tools::WellFormedCallArg(calls[k][i], why)) continue;
          return UsageError("argument " + std::to_string(i) + " of " + calls[k][0] + ": " + why);
        }
        ref = nw::tools::ResolveCallRef(calls[k][i], k, calls, why);
        if (!ref) return UsageError(why);
      }
    }

    const nw::tools::ObjectMaker make = [](std::string_view progid) { return nw::CreateObject(progid); };
    nw::ObjectPtr obj = make(args[0]);
    // What each call left: its result, then its arguments.
    std::vector<std::vector<Variant>> done;
    for (size_t k = 0; k < calls.size(); ++k) {
      // Returning releases the objects and closes their connections, as at the end of a run.
      if (int sig = nw::tools::StopSignal()) return Stopped(sig, k, calls);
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
      begun = k + 1;
      try {
        result = nw::Call(*obj, nw::Utf8ToCp1252(c[0]), call_args);
      } catch (const nw::ComError& e) {
        hint = Hint(e, args[0], *obj, c[0], call_args, k, calls.size());
        throw;
      }
      done.emplace_back(1, result);
      done.back().insert(done.back().end(), call_args.begin(), call_args.end());

      if (as_json) {
        json out = {{"result", nw::tools::ToJson(result)}, {"args", json::array()}};
        for (const auto& a : call_args) out["args"].push_back(nw::tools::ToJson(a));
        std::cout << nw::tools::ToJsonLine(out) << std::endl;
      } else {
        if (calls.size() > 1) std::cout << "call: " << c[0] << '\n';
        std::cout << "result: " << nw::tools::ToReadable(result) << '\n';
        for (size_t i = 0; i < call_args.size(); ++i)
          std::cout << "arg " << i + 1 << ": " << nw::tools::ToReadable(call_args[i]) << '\n';
      }
      // Nobody reads the answers any more: the rest of the chain is not run.
      if (!std::cout.flush()) return 128 + SIGPIPE;
    }
    if (int sig = nw::tools::StopSignal()) return Stopped(sig, calls.size(), calls);
    return 0;
  } catch (const nw::ComError& e) {
    int status = PrintError(as_json, e);
    if (e.number() == nw::kErrCantCreateObject && e.description().find(" is not registered in ") != std::string::npos)
      hint = "nwcall: register the component first: nwcall --register LIBRARY (a build's is "
             "build/lib/libcalvexinary.so)";
    if (!hint.empty()) std::cerr << hint << std::endl;
    // A call that failed because the run was asked to stop (a read canceled) ends as stopped.
    if (int sig = nw::tools::StopSignal()) status = Stopped(sig, begun, calls);
    return status;
  } catch (const std::exception& e) {
    return PrintError(as_json, nw::ComError(nw::kErrInvalidProcCall, "nwcall", e.what()));
  }
}

}  // namespace

int main(int argc, char** argv) {
  nw::tools::WatchStopSignals();
  const int status = Run({argv + 1, argv + argc});
  SayRolledBack();
  return status;
}
