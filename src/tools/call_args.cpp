/*
 * Turns command-line words into calls and their arguments into Variants. A line is first split at
 * --then; its arguments are then checked without making objects, references are resolved against
 * earlier calls, and plain arguments are parsed again just before their call. Checking and parsing
 * share one parser, so both accept the same forms. Text is converted to Windows-1252 on entry and
 * error text back to UTF-8 for display.
 */
#include "tools/call_args.h"

#include <cstdio>

#include <nlohmann/json.hpp>

#include "automation/activation.h"
#include "automation/convert.h"
#include "automation/dates.h"
#include "automation/encoding.h"
#include "calvexinary/error.h"

namespace nw::tools {

namespace {

using json = nlohmann::ordered_json;

constexpr const char* kSource = "nwcall";

// A text holding a character the code page lacks: refused, since the component would get "?"
// in its place (a password stored so would open to any such letters).
struct NotInCodePage {
  LackingCharacter lacking;
};

// "U+0100"
std::string CodePointName(char32_t cp) {
  // Eight hex digits, the prefix and the terminator need 11 bytes, so any 32-bit value fits.
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(cp));
  return name;
}

// A UTF-8 text in the code page; invalid sequences become "?" as everywhere.
std::string CodePageText(std::string_view utf8) {
  // Tested before converting, because afterwards a lacking character could not be told from a real
  // "?".
  if (auto lacking = FirstLackingCp1252(utf8)) throw NotInCodePage{*lacking};
  return Utf8ToCp1252(utf8);
}

// Whole numbers take the narrowest type that holds them: 5 becomes an Integer, 40000 a Long and
// 3000000000 a Double. A nested list or an object raises a type mismatch.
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
  if (j.is_string()) return Variant(CodePageText(j.get<std::string>()));
  throw ComError(kErrTypeMismatch, kSource, "Array items must be scalars");
}

// A JSON list (1-D) or list of equally long lists (2-D), lower bounds 0.
Variant ArrayArg(const std::string& text) {
  // With exceptions off, bad JSON comes back as a discarded value, so it ends in the same error as
  // JSON that is not a list.
  json j = json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_array()) throw ComError(kErrTypeMismatch, kSource, "arr: needs a JSON list");
  // The first item decides the shape. In [1,[2]] the inner list then fails in FromJson, and
  // [[1],2] fails the length check below.
  bool two_d = !j.empty() && j[0].is_array();
  if (!two_d) {
    // An empty list gives the upper bound -1, an array without elements.
    SafeArray a = SafeArray::Vector(0, static_cast<int32_t>(j.size()) - 1);
    for (size_t i = 0; i < j.size(); ++i) a.at({static_cast<int32_t>(i)}) = FromJson(j[i]);
    return Variant(std::move(a));
  }
  size_t inner = j[0].size();
  SafeArray a = SafeArray::Matrix(0, static_cast<int32_t>(j.size()) - 1, 0, static_cast<int32_t>(inner) - 1);
  for (size_t i = 0; i < j.size(); ++i) {
    if (!j[i].is_array() || j[i].size() != inner)
      throw ComError(kErrTypeMismatch, kSource, "arr: inner lists must have one length");
    for (size_t k = 0; k < inner; ++k) a.at({static_cast<int32_t>(i), static_cast<int32_t>(k)}) = FromJson(j[i][k]);
  }
  return Variant(std::move(a));
}

// Both bounds are inclusive. A fraction is refused rather than rounded: 2.5 differs from its
// truncation 2.
int64_t WholeNumber(const std::string& text, int64_t lo, int64_t hi) {
  auto n = ParseNumber(text);
  if (!n || *n != static_cast<double>(static_cast<int64_t>(*n)) || *n < static_cast<double>(lo) ||
      *n > static_cast<double>(hi))
    throw ComError(kErrTypeMismatch, kSource, "Not a whole number in range: " + text);
  return static_cast<int64_t>(*n);
}

Variant OpenComponentConnection(const ObjectMaker& make) {
  ObjectPtr bus = make("QuorvixNWBO.BusLogic");
  std::vector<Variant> none;
  Variant cs = Call(*bus, "GetConnectionString", none);
  if (cs.isString() && cs.str() == "error") {
    // The set-up's failure road names nothing; a member that builds SQL raises the reason.
    std::vector<Variant> literal{Variant(std::string()), Variant::Missing()};
    // When this raises, the caller sees the real reason and no connection object is made.
    Call(*bus, "ADOString", literal);
  }
  ObjectPtr conn = make("ADODB.Connection");
  std::vector<Variant> open_args{cs};
  Call(*conn, "Open", open_args);
  return Variant(conn);
}

// ParseCallArg, a character the code page lacks raised as NotInCodePage.
Variant Parse(const std::string& raw, const ObjectMaker& make) {
  const std::string arg = CodePageText(raw);
  auto after = [&](size_t n) { return arg.substr(n); };
  // Whole words are matched before prefixes, so the text null itself has to be written s:null.
  if (arg == "empty") return Variant();
  if (arg == "null") return Variant::Null();
  if (arg == "missing") return Variant::Missing();
  if (arg == "conn") return OpenComponentConnection(make);
  if (arg.rfind("s:", 0) == 0) return Variant(after(2));
  if (arg.rfind("i:", 0) == 0) return Variant(static_cast<int16_t>(WholeNumber(after(2), -32768, 32767)));
  if (arg.rfind("l:", 0) == 0) return Variant(static_cast<int32_t>(WholeNumber(after(2), INT32_MIN, INT32_MAX)));
  if (arg.rfind("d:", 0) == 0) {
    auto n = ParseNumber(after(2));
    if (!n) throw ComError(kErrTypeMismatch, kSource, "Not a number: " + after(2));
    return Variant(*n);
  }
  if (arg.rfind("b:", 0) == 0) {
    std::string b = LCase(after(2));
    if (b != "true" && b != "false") throw ComError(kErrTypeMismatch, kSource, "b: takes true or false");
    return Variant(b == "true");
  }
  if (arg.rfind("date:", 0) == 0) {
    std::string t = after(5);
    int y, mo, d, h = 0, mi = 0, s = 0;
    char tail = 0;
    // The last field catches trailing characters: a full date and time gives 6, anything after it
    // 7. A time without seconds gives 5 and is refused.
    int n = std::sscanf(t.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &tail);
    constexpr const char* kForm = "date: takes YYYY-MM-DD[THH:MM:SS]";
    // A date followed by junk, as in 2024-05-01x, also gives 3, so the length of 10 is what
    // rejects it.
    if ((n != 3 && n != 6) || (n == 3 && t.size() != 10)) throw ComError(kErrTypeMismatch, kSource, kForm);
    try {
      return Variant(MakeDate(y, mo, d, h, mi, s));
    } catch (const ComError&) {
      throw ComError(kErrTypeMismatch, kSource, std::string(kForm) + ", a day of the years 100 to 9999: " + t);
    }
  }
  // The list is read as UTF-8 again, in which every invalid sequence is a "?" by now.
  if (arg.rfind("arr:", 0) == 0) return ArrayArg(Cp1252ToUtf8(after(4)));
  // An unknown prefix is kept as part of the text. A ref: argument would pass as text too, so
  // callers must test IsCallRef first.
  return Variant(arg);
}

}  // namespace

Variant ParseCallArg(const std::string& raw, const ObjectMaker& make) {
  try {
    return Parse(raw, make);
  } catch (const NotInCodePage& e) {
    // Naming the character by number keeps the description within the code page that error texts
    // use.
    throw ComError(kErrTypeMismatch, kSource,
                   CodePointName(e.lacking.code_point) + " is not in the Windows-1252 code page");
  }
}

bool WellFormedCallArg(const std::string& text, std::string& why) {
  // Answered before parsing, since the empty maker passed below would throw when called.
  if (text == "conn") return true;
  try {
    Parse(text, {});  // no maker needed: only "conn" makes objects
    return true;
  } catch (const ComError& e) {
    why = Cp1252ToUtf8(e.description());
  } catch (const NotInCodePage& e) {
    const char32_t cp = e.lacking.code_point;
    // A C1 control is named by its number alone: a terminal would obey it.
    why = CodePointName(cp) + (cp < 0xA0 ? "" : " (" + e.lacking.utf8 + ")") +
          " is not in the Windows-1252 code page, in which the component takes its texts: it would get \"?\" "
          "in its place";
  }
  return false;
}

std::vector<std::vector<std::string>> SplitCalls(const std::vector<std::string>& words) {
  // Starts with one open call, so "A x --then B" gives {A, x} and {B}, and no words at all give
  // one empty call, rejected below.
  std::vector<std::vector<std::string>> calls(1);
  for (const std::string& w : words) {
    if (w == "--then") {
      calls.emplace_back();
    } else {
      calls.back().push_back(w);
    }
  }
  for (const auto& c : calls)
    if (c.empty()) return {};
  return calls;
}

bool IsCallRef(std::string_view text) { return text.rfind("ref:", 0) == 0; }

std::optional<CallRef> ResolveCallRef(std::string_view text, size_t current,
                                      const std::vector<std::vector<std::string>>& calls, std::string& why) {
  // Needs text that passed IsCallRef, as the four prefix characters are dropped unchecked.
  const std::string body(text.substr(4));
  const size_t dot = body.find('.');
  // Digits alone are accepted, with a minus for K but not N. The limit of six digits keeps stol
  // within range, and a second dot lands in N and is refused.
  auto number = [](const std::string& digits, bool sign) -> std::optional<long> {
    const size_t first = sign && !digits.empty() && digits[0] == '-' ? 1 : 0;
    if (digits.size() <= first || digits.size() > first + 6) return std::nullopt;
    if (digits.find_first_not_of("0123456789", first) != std::string::npos) return std::nullopt;
    return std::stol(digits);
  };
  const std::optional<long> k = dot == std::string::npos ? std::nullopt : number(body.substr(0, dot), true);
  const std::optional<long> n = dot == std::string::npos ? std::nullopt : number(body.substr(dot + 1), false);
  if (!k || !n || *k == 0) {
    why = "malformed reference " + std::string(text) + " (ref:K.N)";
    return std::nullopt;
  }
  // With current 2, ref:-1.11 gives index 1 and ref:1.0 gives index 0. K of 0 was refused above.
  const long index = *k > 0 ? *k - 1 : static_cast<long>(current) + *k;
  // The current call and later ones have left no values yet when the arguments are built.
  if (index < 0 || index >= static_cast<long>(current)) {
    why = std::string(text) + " names no earlier call";
    return std::nullopt;
  }
  const size_t call = static_cast<size_t>(index);
  // The size counts the method name, which stands in the place of the result: a call with two
  // arguments has size 3 and allows N from 0 to 2.
  if (static_cast<size_t>(*n) + 1 > calls[call].size()) {
    why = std::string(text) + ": call " + std::to_string(call + 1) + " (" + calls[call][0] + ") has no argument " +
          std::to_string(*n);
    return std::nullopt;
  }
  return CallRef{call, static_cast<size_t>(*n)};
}

}  // namespace nw::tools
