// Value helpers shared by the engine functions, LIKE, the functions both dialects share
// and SQL Server's text collation.
#include "platform/sql/engine_functions.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <string>

#include "automation/ascii.h"
#include "automation/convert.h"
#include "automation/encoding.h"
#include "automation/number_text.h"
#include "platform/sql/dates.h"

namespace nw::sql::engine {

// Reads SQLite arguments as byte views, writes results back, and holds the matching, number
// parsing and text ordering that the dialect functions build on. A typical call tests for NULL,
// takes the bytes, computes, and ends in ResultText, ResultNumber or Fail. LikeMatch is the bare
// matcher, and Like adds the NULL, escape and trailing blank rules around it. SsTextCompare stands
// apart as a collation callback, which gets raw buffers with lengths instead of values. No state
// is kept between calls.
bool IsNull(sqlite3_value* v) { return sqlite3_value_type(v) == SQLITE_NULL; }
bool AnyNull(int argc, sqlite3_value** argv) {
  for (int i = 0; i < argc; ++i) {
    if (IsNull(argv[i])) return true;
  }
  return false;
}
bool IsNumber(sqlite3_value* v) {
  int t = sqlite3_value_type(v);
  return t == SQLITE_INTEGER || t == SQLITE_FLOAT;
}

// The value's bytes: a text as stored, a number in its usual text form.
std::string_view Bytes(sqlite3_value* v) {
  // A blob is read as a blob so that its bytes arrive as stored. In both branches the pointer is
  // fetched before the length, because reading a value as text may convert it and the length must
  // describe the converted form. The view points into memory SQLite owns, so it must not outlive
  // the function call.
  if (sqlite3_value_type(v) == SQLITE_BLOB) {
    const void* p = sqlite3_value_blob(v);
    int n = sqlite3_value_bytes(v);
    return p ? std::string_view(static_cast<const char*>(p), static_cast<size_t>(n)) : std::string_view();
  }
  const unsigned char* p = sqlite3_value_text(v);
  int n = sqlite3_value_bytes(v);
  return p ? std::string_view(reinterpret_cast<const char*>(p), static_cast<size_t>(n)) : std::string_view();
}

void ResultText(sqlite3_context* ctx, std::string_view s) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes at once, which is why callers may pass views of
  // local strings.
  sqlite3_result_text(ctx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

// Oracle has no empty text: it is NULL.
void OracleText(sqlite3_context* ctx, std::string_view s) {
  if (s.empty()) {
    sqlite3_result_null(ctx);
  } else {
    ResultText(ctx, s);
  }
}

void Fail(sqlite3_context* ctx, const std::string& message) {
  sqlite3_result_error(ctx, message.c_str(), static_cast<int>(message.size()));
}

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// Accepts a sign, digits with an optional point, and an exponent, with blanks around them;
// anything left over refuses the whole text. "12" yields an integer, while "12.0" and "1e3" yield
// only a double.
std::optional<Number> ParseNumber(std::string_view text) {
  std::string s(TrimBlanks(text));
  if (s.empty()) return std::nullopt;
  size_t k = 0;
  if (s[k] == '+' || s[k] == '-') ++k;
  size_t digits = 0;
  bool integer = true;
  while (k < s.size() && IsAsciiDigit(s[k])) ++k, ++digits;
  if (k < s.size() && s[k] == '.') {
    integer = false;
    ++k;
    while (k < s.size() && IsAsciiDigit(s[k])) ++k, ++digits;
  }
  // At least one digit is needed on either side of the point: "5." and ".5" pass, "+" and "." do
  // not.
  if (digits == 0) return std::nullopt;
  if (k < s.size() && (s[k] == 'e' || s[k] == 'E')) {
    integer = false;
    ++k;
    if (k < s.size() && (s[k] == '+' || s[k] == '-')) ++k;
    size_t exp = 0;
    while (k < s.size() && IsAsciiDigit(s[k])) ++k, ++exp;
    if (exp == 0) return std::nullopt;
  }
  if (k != s.size()) return std::nullopt;
  Number n;
  n.d = *ReadDecimal(s);
  if (integer) {
    errno = 0;
    long long v = std::strtoll(s.c_str(), nullptr, 10);
    // Digits beyond 64 bits, such as 9223372036854775808, are no error: the number keeps its
    // double value and stops counting as an integer.
    if (errno == ERANGE) {
      n.integer = false;
    } else {
      n.i = v;
    }
  } else {
    n.integer = false;
  }
  return n;
}

void ResultNumber(sqlite3_context* ctx, const Number& n) {
  if (n.integer) {
    sqlite3_result_int64(ctx, n.i);
  } else {
    sqlite3_result_double(ctx, n.d);
  }
}

std::string NowIso() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  // tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1. The time is
  // local, not UTC.
  DateTime dt{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
  return FormatIso(dt);
}

// LIKE over bytes. SQL Server adds [set], [^set] and [a-z] and ignores letter case.
bool LikeMatch(std::string_view value, std::string_view pattern, int escape, bool sqlserver) {
  auto fold = [&](char c) { return sqlserver ? static_cast<char>(UpperCp1252(static_cast<unsigned char>(c))) : c; };
  size_t v = 0, p = 0;
  // The pattern position after the latest "%" and the value position its run has reached. On a
  // mismatch only that run grows by one byte. For "abcbd" against "a%bd", the "b" at 1 matches but
  // "c" is not "d", so the search resumes at 2, then at 3, where "bd" fits.
  size_t star_p = std::string_view::npos, star_v = 0;
  while (v < value.size()) {
    if (p < pattern.size()) {
      char pc = pattern[p];
      // Tested before the wildcards, so an escaped "%" or "_" stands for itself. An escape
      // character that ends the pattern has nothing to escape and is treated like any other
      // character.
      if (escape >= 0 && static_cast<unsigned char>(pc) == escape && p + 1 < pattern.size()) {
        if (fold(pattern[p + 1]) == fold(value[v])) {
          p += 2;
          ++v;
          continue;
        }
      } else if (pc == '%') {
        star_p = ++p;
        star_v = v;
        continue;
      } else if (pc == '_') {
        ++p;
        ++v;
        continue;
      } else if (sqlserver && pc == '[' && pattern.find(']', p + 2) != std::string_view::npos) {
        // The search starts two places on, so a "]" right after the "[" is a member: "[]a]"
        // matches "]" or "a". With no closing bracket, "[" is compared as a plain character.
        size_t close = pattern.find(']', p + 2);
        std::string_view set = pattern.substr(p + 1, close - p - 1);
        // A lone "^", as in "[^]", is a member and not a negation.
        bool negate = set.size() > 1 && set[0] == '^';
        if (negate) set.remove_prefix(1);
        char c = fold(value[v]);
        bool hit = false;
        for (size_t i = 0; i < set.size(); ++i) {
          // A "-" makes a range only with a member on each side; first or last in the set it
          // stands for itself.
          if (i + 2 < set.size() && set[i + 1] == '-') {
            auto lo = static_cast<unsigned char>(fold(set[i]));
            auto hi = static_cast<unsigned char>(fold(set[i + 2]));
            auto uc = static_cast<unsigned char>(c);
            hit |= uc >= lo && uc <= hi;
            i += 2;
          } else {
            hit |= fold(set[i]) == c;
          }
        }
        if (hit != negate) {
          p = close + 1;
          ++v;
          continue;
        }
      } else if (fold(pc) == fold(value[v])) {
        ++p;
        ++v;
        continue;
      }
    }
    if (star_p == std::string_view::npos) return false;
    p = star_p;
    v = ++star_v;
  }
  while (p < pattern.size() && pattern[p] == '%') ++p;
  return p == pattern.size();
}

void Like(sqlite3_context* ctx, int argc, sqlite3_value** argv, bool sqlserver, const char* bad_escape) {
  if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
  std::string_view value = Bytes(argv[0]);
  std::string_view pattern = Bytes(argv[1]);
  // -1 means no escape character; a real one is held as 0 to 255 and cannot collide with it.
  int escape = -1;
  if (argc > 2) {
    std::string_view e = Bytes(argv[2]);
    if (e.size() != 1) return Fail(ctx, bad_escape);
    escape = static_cast<unsigned char>(e[0]);
  }
  bool hit = LikeMatch(value, pattern, escape, sqlserver);
  if (!hit && sqlserver) {
    // SQL Server ignores the trailing blanks of the value it matches.
    std::string_view trimmed = value;
    while (!trimmed.empty() && trimmed.back() == ' ') trimmed.remove_suffix(1);
    // The full value is tried first because its blanks may be needed: "ab " matches "ab_" only
    // with its blank, and "ab" only without it.
    if (trimmed.size() != value.size()) hit = LikeMatch(trimmed, pattern, escape, sqlserver);
  }
  sqlite3_result_int(ctx, hit ? 1 : 0);
}

void NwUpper(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(ctx);
  ResultText(ctx, UCase(Bytes(argv[0])));
}

void NwLower(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(ctx);
  ResultText(ctx, LCase(Bytes(argv[0])));
}

// SQL Server's default text collation: letter case and trailing blanks do not count. Case
// folds to lower, so the punctuation between the two letter ranges sorts before letters, as
// in the server's order.
int SsTextCompare(void*, int left_size, const void* left, int right_size, const void* right) {
  auto trimmed = [](const void* p, int n) {
    std::string_view s(static_cast<const char*>(p), static_cast<size_t>(n));
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
  };
  const std::string_view a = trimmed(left, left_size), b = trimmed(right, right_size);
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    // Bytes compare unsigned, so letters above 127 sort after ASCII. Indexes built with this
    // collation depend on the order, so changing it calls for a REINDEX.
    const unsigned char x = LowerCp1252(static_cast<unsigned char>(a[i]));
    const unsigned char y = LowerCp1252(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

}  // namespace nw::sql::engine
