// nwcall: calls a public method of a registered class by name, the way a script page does.
//
//   nwcall [--json] PROGID METHOD [ARG ...] [--then METHOD [ARG ...]]...
//   nwcall --register LIBRARY | --unregister LIBRARY
//   nwcall --list PROGID
//
// Every argument is passed by reference and shown after the call. Calls joined by --then go
// to one object in order, as a page holds an object between its calls.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "automation/activation.h"
#include "automation/convert.h"
#include "automation/dates.h"
#include "automation/encoding.h"
#include "calvexinary/error.h"
#include "tools/render.h"

namespace {

using nw::Variant;
using json = nlohmann::ordered_json;

constexpr int kExitUsage = 2;
constexpr int kExitError = 3;

int Usage() {
  std::cerr << "usage: nwcall [--json] PROGID METHOD [ARG ...] [--then METHOD [ARG ...]]...\n"
               "       nwcall --register LIBRARY | --unregister LIBRARY\n"
               "       nwcall --list PROGID\n"
               "ARG: TEXT | s:TEXT | i:N | l:N | d:X | b:true|false | date:YYYY-MM-DD[THH:MM:SS]\n"
               "     | arr:JSON | empty | null | missing | conn\n";
  return kExitUsage;
}

Variant FromJson(const json& j) {
  if (j.is_null()) return Variant::Null();
  if (j.is_boolean()) return Variant(j.get<bool>());
  if (j.is_number_integer()) {
    int64_t v = j.get<int64_t>();
    if (v >= -32768 && v <= 32767) return Variant(static_cast<int16_t>(v));
    if (v >= INT32_MIN && v <= INT32_MAX) return Variant(static_cast<int32_t>(v));
    return Variant(static_cast<double>(v));
  }
  if (j.is_number()) return Variant(j.get<double>());
  if (j.is_string()) return Variant(nw::Utf8ToCp1252(j.get<std::string>()));
  throw nw::ComError(nw::kErrTypeMismatch, "nwcall", "Array items must be scalars");
}

// A JSON list (1-D) or list of equally long lists (2-D), lower bounds 0.
Variant ArrayArg(const std::string& text) {
  json j = json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_array()) throw nw::ComError(nw::kErrTypeMismatch, "nwcall", "arr: needs a JSON list");
  bool two_d = !j.empty() && j[0].is_array();
  if (!two_d) {
    nw::SafeArray a = nw::SafeArray::Vector(0, static_cast<int32_t>(j.size()) - 1);
    for (size_t i = 0; i < j.size(); ++i) a.at({static_cast<int32_t>(i)}) = FromJson(j[i]);
    return Variant(std::move(a));
  }
  size_t inner = j[0].size();
  nw::SafeArray a = nw::SafeArray::Matrix(0, static_cast<int32_t>(j.size()) - 1, 0, static_cast<int32_t>(inner) - 1);
  for (size_t i = 0; i < j.size(); ++i) {
    if (!j[i].is_array() || j[i].size() != inner)
      throw nw::ComError(nw::kErrTypeMismatch, "nwcall", "arr: inner lists must have one length");
    for (size_t k = 0; k < inner; ++k) a.at({static_cast<int32_t>(i), static_cast<int32_t>(k)}) = FromJson(j[i][k]);
  }
  return Variant(std::move(a));
}

int64_t WholeNumber(const std::string& text, int64_t lo, int64_t hi) {
  auto n = nw::ParseNumber(text);
  if (!n || *n != static_cast<double>(static_cast<int64_t>(*n)) || *n < static_cast<double>(lo) ||
      *n > static_cast<double>(hi))
    throw nw::ComError(nw::kErrTypeMismatch, "nwcall", "Not a whole number in range: " + text);
  return static_cast<int64_t>(*n);
}

Variant OpenComponentConnection() {
  nw::ObjectPtr bus = nw::CreateObject("QuorvixNWBO.BusLogic");
  std::vector<Variant> none;
  Variant cs = nw::Call(*bus, "GetConnectionString", none);
  nw::ObjectPtr conn = nw::CreateObject("ADODB.Connection");
  std::vector<Variant> open_args{cs};
  nw::Call(*conn, "Open", open_args);
  return Variant(conn);
}

Variant ParseArg(const std::string& raw) {
  std::string arg = nw::Utf8ToCp1252(raw);
  auto after = [&](size_t n) { return arg.substr(n); };
  if (arg == "empty") return Variant();
  if (arg == "null") return Variant::Null();
  if (arg == "missing") return Variant::Missing();
  if (arg == "conn") return OpenComponentConnection();
  if (arg.rfind("s:", 0) == 0) return Variant(after(2));
  if (arg.rfind("i:", 0) == 0) return Variant(static_cast<int16_t>(WholeNumber(after(2), -32768, 32767)));
  if (arg.rfind("l:", 0) == 0) return Variant(static_cast<int32_t>(WholeNumber(after(2), INT32_MIN, INT32_MAX)));
  if (arg.rfind("d:", 0) == 0) {
    auto n = nw::ParseNumber(after(2));
    if (!n) throw nw::ComError(nw::kErrTypeMismatch, "nwcall", "Not a number: " + after(2));
    return Variant(*n);
  }
  if (arg.rfind("b:", 0) == 0) {
    std::string b = nw::LCase(after(2));
    if (b != "true" && b != "false") throw nw::ComError(nw::kErrTypeMismatch, "nwcall", "b: takes true or false");
    return Variant(b == "true");
  }
  if (arg.rfind("date:", 0) == 0) {
    std::string t = after(5);
    int y, mo, d, h = 0, mi = 0, s = 0;
    char tail = 0;
    int n = std::sscanf(t.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &tail);
    if ((n != 3 && n != 6) || (n == 3 && t.size() != 10))
      throw nw::ComError(nw::kErrTypeMismatch, "nwcall", "date: takes YYYY-MM-DD[THH:MM:SS]");
    return Variant(nw::MakeDate(y, mo, d, h, mi, s));
  }
  if (arg.rfind("arr:", 0) == 0) return ArrayArg(after(4));
  return Variant(arg);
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
  int32_t hr = nw::RegisterServerLibrary(library, unregister);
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

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  bool as_json = false;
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
    std::vector<std::vector<std::string>> calls(1);
    for (size_t i = 1; i < args.size(); ++i) {
      if (args[i] == "--then") {
        calls.emplace_back();
      } else {
        calls.back().push_back(args[i]);
      }
    }
    for (const auto& c : calls)
      if (c.empty()) return Usage();

    nw::ObjectPtr obj = nw::CreateObject(args[0]);
    for (const auto& c : calls) {
      std::vector<Variant> call_args;
      for (size_t i = 1; i < c.size(); ++i) call_args.push_back(ParseArg(c[i]));
      Variant result = nw::Call(*obj, nw::Utf8ToCp1252(c[0]), call_args);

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
    }
    return 0;
  } catch (const nw::ComError& e) {
    return PrintError(as_json, e);
  } catch (const std::exception& e) {
    return PrintError(as_json, nw::ComError(nw::kErrInvalidProcCall, "nwcall", e.what()));
  }
}
