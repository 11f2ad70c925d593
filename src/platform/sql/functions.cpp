/*
 * Implements the SQL functions and the text collation that make SQLite answer as SQL Server or
 * Oracle would. Each function reads its arguments through Bytes or SQLite's number accessors,
 * works on single bytes, and leaves exactly one outcome on the context: a value, NULL or an error.
 * Shared routines such as Like, ParseNumber, SsLeftRight and OraTrim do the work for thin wrappers
 * that choose the server's variant. The two sides differ most on empty text, which SQL Server
 * keeps and OracleText turns into NULL. RegisterFunctions makes all of it known to a connection
 * and has to run before statements use it.
 */
#include "platform/sql/functions.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <string>

#include "automation/convert.h"
#include "automation/encoding.h"
#include "platform/sql/bytes.h"
#include "platform/sql/dates.h"
#include "platform/sql/error.h"

namespace nw::sql {
namespace {

// ---------------------------------------------------------------- value helpers
bool IsNull(sqlite3_value* v) { return sqlite3_value_type(v) == SQLITE_NULL; }
// Serves the functions where one NULL argument makes the whole result NULL. Decode and OraConcat
// do not use it, since they give NULL a meaning of their own.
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
  // A blob is read as a blob so that its bytes arrive unconverted. SQLite returns a null pointer
  // for an empty one, hence the test on p. The view points into SQLite's memory and must not
  // outlive the function call.
  if (sqlite3_value_type(v) == SQLITE_BLOB) {
    const void* p = sqlite3_value_blob(v);
    int n = sqlite3_value_bytes(v);
    return p ? std::string_view(static_cast<const char*>(p), static_cast<size_t>(n)) : std::string_view();
  }
  // The text must be fetched before its size: sqlite3_value_text may convert the value, and
  // sqlite3_value_bytes then reports the length of the converted form.
  const unsigned char* p = sqlite3_value_text(v);
  int n = sqlite3_value_bytes(v);
  return p ? std::string_view(reinterpret_cast<const char*>(p), static_cast<size_t>(n)) : std::string_view();
}

void ResultText(sqlite3_context* ctx, std::string_view s) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes at once. Callers pass views of local strings and
  // of arguments, which are gone or may change after the function returns.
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

// Ends the running statement with this message. Callers return right after it, so that no later
// result replaces the error.
void Fail(sqlite3_context* ctx, const std::string& message) {
  sqlite3_result_error(ctx, message.c_str(), static_cast<int>(message.size()));
}

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// A number read from text the way the servers convert one: blanks around, a sign, digits,
// a fraction, an exponent. Integer when it has neither fraction nor exponent.
struct Number {
  // The defaults stand for the integer 0, which SsPlus uses for blank text. The field d is filled
  // for integers as well, so that a sum with a fraction can use it; i counts only while integer is
  // true.
  bool integer = true;
  int64_t i = 0;
  double d = 0;
};

std::optional<Number> ParseNumber(std::string_view text) {
  std::string s(TrimBlanks(text));
  if (s.empty()) return std::nullopt;
  size_t k = 0;
  if (s[k] == '+' || s[k] == '-') ++k;
  size_t digits = 0;
  bool integer = true;
  while (k < s.size() && std::isdigit(static_cast<unsigned char>(s[k]))) ++k, ++digits;
  if (k < s.size() && s[k] == '.') {
    integer = false;
    ++k;
    while (k < s.size() && std::isdigit(static_cast<unsigned char>(s[k]))) ++k, ++digits;
  }
  // Digits may stand on either side of the point, so ".5" and "5." pass, while "." and "+" alone
  // do not.
  if (digits == 0) return std::nullopt;
  if (k < s.size() && (s[k] == 'e' || s[k] == 'E')) {
    integer = false;
    ++k;
    if (k < s.size() && (s[k] == '+' || s[k] == '-')) ++k;
    size_t exp = 0;
    while (k < s.size() && std::isdigit(static_cast<unsigned char>(s[k]))) ++k, ++exp;
    // An exponent mark needs digits after it: "1e" and "1e+" are no numbers.
    if (exp == 0) return std::nullopt;
  }
  // Anything left over, as in "12a" or "1 2", refuses the text.
  if (k != s.size()) return std::nullopt;
  Number n;
  n.d = std::strtod(s.c_str(), nullptr);
  if (integer) {
    // strtoll leaves errno alone on success, so an old ERANGE would otherwise be taken for an
    // overflow of this number.
    errno = 0;
    long long v = std::strtoll(s.c_str(), nullptr, 10);
    if (errno == ERANGE) {
      // Digits beyond 64 bits, such as 9223372036854775808, go on as the real already in d. SsInt
      // then refuses them, while SsNum and OraNum return the real.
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
  // The C library counts years from 1900 and months from 0. The time is the machine's local time,
  // not UTC.
  DateTime dt{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
  return FormatIso(dt);
}

// LIKE over bytes. SQL Server adds [set], [^set] and [a-z] and ignores letter case.
bool LikeMatch(std::string_view value, std::string_view pattern, int escape, bool sqlserver) {
  auto fold = [&](char c) { return sqlserver ? static_cast<char>(UpperCp1252(static_cast<unsigned char>(c))) : c; };
  size_t v = 0, p = 0;
  size_t star_p = std::string_view::npos, star_v = 0;
  while (v < value.size()) {
    if (p < pattern.size()) {
      char pc = pattern[p];
      // After the escape, % and _ stand for themselves: with "!" as the escape, "a!%" matches "a%"
      // and nothing else. A mismatch here falls through to the retry below.
      if (escape >= 0 && static_cast<unsigned char>(pc) == escape && p + 1 < pattern.size()) {
        if (fold(pattern[p + 1]) == fold(value[v])) {
          p += 2;
          ++v;
          continue;
        }
      } else if (pc == '%') {
        // The % first matches nothing; star_v records where its stretch of the value begins.
        star_p = ++p;
        star_v = v;
        continue;
      } else if (pc == '_') {
        ++p;
        ++v;
        continue;
      } else if (sqlserver && pc == '[' && pattern.find(']', p + 2) != std::string_view::npos) {
        size_t close = pattern.find(']', p + 2);
        std::string_view set = pattern.substr(p + 1, close - p - 1);
        // A lone "^" is an ordinary member, which is why the set must be longer than one character
        // to be negated.
        bool negate = set.size() > 1 && set[0] == '^';
        if (negate) set.remove_prefix(1);
        char c = fold(value[v]);
        bool hit = false;
        for (size_t i = 0; i < set.size(); ++i) {
          // A "-" makes a range only with a character on both sides; in "[a-]" it stands for
          // itself. Both ends are folded like the value, so "[a-f]" takes "C".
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
        // A plain set needs a hit and a negated one needs none. Otherwise control reaches the
        // retry below.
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
    // Without an earlier % there is no other way to line the two up, so the mismatch is final.
    if (star_p == std::string_view::npos) return false;
    p = star_p;
    v = ++star_v;
  }
  while (p < pattern.size() && pattern[p] == '%') ++p;
  // The value is used up, and trailing % signs, which match nothing, were skipped just above;
  // whatever pattern remains had no byte to match.
  return p == pattern.size();
}

// Takes the value, the pattern and an optional escape, in that order, and yields 1 or 0, or NULL
// when any of them is NULL.
void Like(sqlite3_context* ctx, int argc, sqlite3_value** argv, bool sqlserver) {
  if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
  std::string_view value = Bytes(argv[0]);
  std::string_view pattern = Bytes(argv[1]);
  int escape = -1;
  if (argc > 2) {
    std::string_view e = Bytes(argv[2]);
    if (e.size() != 1) return Fail(ctx, sqlserver ? "The escape character must be one character." : "ORA-01425: escape character must be character string of length 1");
    escape = static_cast<unsigned char>(e[0]);
  }
  bool hit = LikeMatch(value, pattern, escape, sqlserver);
  // The value is tried whole first, since the pattern may need its blanks: "ab " matches "ab_"
  // only untrimmed, while "ab " matches "ab" only on the second try. Blanks in the pattern are
  // kept in both tries.
  if (!hit && sqlserver) {
    // SQL Server ignores the trailing blanks of the value it matches.
    std::string_view trimmed = value;
    while (!trimmed.empty() && trimmed.back() == ' ') trimmed.remove_suffix(1);
    if (trimmed.size() != value.size()) hit = LikeMatch(trimmed, pattern, escape, sqlserver);
  }
  sqlite3_result_int(ctx, hit ? 1 : 0);
}

// ---------------------------------------------------------------- SQL Server
void SsChar(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[1])) return sqlite3_result_null(ctx);
  auto n = static_cast<size_t>(sqlite3_value_int(argv[0]));
  std::string s(Bytes(argv[1]).substr(0, n));
  s.resize(n, ' ');
  ResultText(ctx, s);
}

// Cuts as SsChar does but adds no blanks.
void SsVarchar(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[1])) return sqlite3_result_null(ctx);
  auto n = static_cast<size_t>(sqlite3_value_int(argv[0]));
  ResultText(ctx, Bytes(argv[1]).substr(0, n));
}

void SsBinary(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[1])) return sqlite3_result_null(ctx);
  auto n = static_cast<size_t>(sqlite3_value_int(argv[0]));
  std::string s(Bytes(argv[1]).substr(0, n));
  // Pads with zero bytes where SsChar pads with blanks, so a short key gets its full width.
  s.resize(n, '\0');
  ResultText(ctx, s);
}

// Keys of varying width need just the cut, which SsVarchar already makes on bytes.
void SsVarbinary(sqlite3_context* ctx, int, sqlite3_value** argv) { SsVarchar(ctx, 2, argv); }

// Numbers pass unchanged, blank text counts as 0, and other text must parse in full. The caller
// handles NULL beforehand; type appears only in the error message.
void SsNumFrom(sqlite3_context* ctx, sqlite3_value* v, const char* type) {
  if (IsNumber(v)) return sqlite3_result_value(ctx, v);
  std::string_view text = Bytes(v);
  if (TrimBlanks(text).empty()) return sqlite3_result_int(ctx, 0);
  auto n = ParseNumber(text);
  if (!n) {
    return Fail(ctx, "Conversion failed when converting the varchar value '" + std::string(text) + "' to data type " + type + ".");
  }
  ResultNumber(ctx, *n);
}

// Keeps fractions, so the text "1.5" becomes the real 1.5, whereas SsInt refuses it.
void SsNum(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(ctx);
  SsNumFrom(ctx, argv[0], "int");
}

void SsInt(sqlite3_context* ctx, int, sqlite3_value** argv) {
  sqlite3_value* v = argv[0];
  if (IsNull(v)) return sqlite3_result_null(ctx);
  if (sqlite3_value_type(v) == SQLITE_INTEGER) return sqlite3_result_value(ctx, v);
  if (sqlite3_value_type(v) == SQLITE_FLOAT) {
    // Cuts toward zero: 2.7 gives 2 and -2.7 gives -2. A real is cut this way, but text with a
    // fraction is an error below.
    return sqlite3_result_int64(ctx, static_cast<int64_t>(std::trunc(sqlite3_value_double(v))));
  }
  std::string_view text = Bytes(v);
  if (TrimBlanks(text).empty()) return sqlite3_result_int(ctx, 0);
  auto n = ParseNumber(text);
  // The integer flag is also false for whole numbers too large for 64 bits, so they fail here
  // instead of being cut short.
  if (!n || !n->integer) {
    return Fail(ctx, "Conversion failed when converting the varchar value '" + std::string(text) + "' to data type int.");
  }
  sqlite3_result_int64(ctx, n->i);
}

// Always yields a real, even from an integer, so that a division that follows keeps its fraction.
void SsReal(sqlite3_context* ctx, int, sqlite3_value** argv) {
  sqlite3_value* v = argv[0];
  if (IsNull(v)) return sqlite3_result_null(ctx);
  if (IsNumber(v)) return sqlite3_result_double(ctx, sqlite3_value_double(v));
  std::string_view text = Bytes(v);
  if (TrimBlanks(text).empty()) return sqlite3_result_double(ctx, 0);
  auto n = ParseNumber(text);
  if (!n) return Fail(ctx, "Error converting data type varchar to float: '" + std::string(text) + "'.");
  sqlite3_result_double(ctx, n->d);
}

// "+": two numbers add, two texts join, a text meeting a number is converted to a number
// (the number type takes precedence); NULL on either side gives NULL.
void SsPlus(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
  const bool an = IsNumber(argv[0]), bn = IsNumber(argv[1]);
  // Joining needs text on both sides: "1" + "2" gives "12", while 1 + "2" goes on to the sum and
  // gives 3.
  if (!an && !bn) {
    std::string s(Bytes(argv[0]));
    s.append(Bytes(argv[1]));
    return ResultText(ctx, s);
  }
  std::optional<Number> a, b;
  for (int i = 0; i < 2; ++i) {
    sqlite3_value* v = argv[i];
    Number n;
    if (sqlite3_value_type(v) == SQLITE_INTEGER) {
      n.i = sqlite3_value_int64(v);
      // Both forms are filled in because the other side may turn out to be a real, and the sum
      // then uses d.
      n.d = static_cast<double>(n.i);
    } else if (sqlite3_value_type(v) == SQLITE_FLOAT) {
      n.integer = false;
      n.d = sqlite3_value_double(v);
    } else {
      std::string_view text = Bytes(v);
      // Blank text beside a number counts as 0, so 5 + " " gives 5; ParseNumber alone would refuse
      // it.
      auto parsed = TrimBlanks(text).empty() ? std::optional<Number>(Number{}) : ParseNumber(text);
      if (!parsed) {
        return Fail(ctx, "Conversion failed when converting the varchar value '" + std::string(text) + "' to data type int.");
      }
      n = *parsed;
    }
    (i == 0 ? a : b) = n;
  }
  int64_t sum;
  // The builtin returns true when the sum does not fit in 64 bits. The result is then the real
  // sum, so 9223372036854775807 + 1 gives about 9.22e18 and does not wrap.
  if (a->integer && b->integer && !__builtin_add_overflow(a->i, b->i, &sum)) {
    return sqlite3_result_int64(ctx, sum);
  }
  sqlite3_result_double(ctx, a->d + b->d);
}

void SsLeftRight(sqlite3_context* ctx, sqlite3_value** argv, bool left) {
  if (IsNull(argv[0]) || IsNull(argv[1])) return sqlite3_result_null(ctx);
  int64_t n = sqlite3_value_int64(argv[1]);
  if (n < 0) return Fail(ctx, std::string("Invalid length parameter passed to the ") + (left ? "left" : "right") + " function.");
  std::string_view s = Bytes(argv[0]);
  // The limit keeps s.size() - count from going below zero for RIGHT: asking for 10 of the 3 bytes
  // in "abc" gives all of "abc".
  auto count = static_cast<size_t>(std::min<int64_t>(n, static_cast<int64_t>(s.size())));
  ResultText(ctx, left ? s.substr(0, count) : s.substr(s.size() - count));
}
void SsLeft(sqlite3_context* ctx, int, sqlite3_value** argv) { SsLeftRight(ctx, argv, true); }
void SsRight(sqlite3_context* ctx, int, sqlite3_value** argv) { SsLeftRight(ctx, argv, false); }

void SsSubstring(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
  std::string_view s = Bytes(argv[0]);
  int64_t start = sqlite3_value_int64(argv[1]);
  int64_t length = sqlite3_value_int64(argv[2]);
  if (length < 0) return Fail(ctx, "Invalid length parameter passed to the substring function.");
  // Positions count from 1; a start before 1 still uses up the length.
  int64_t begin = start - 1;
  // With length at least 0, INT64_MAX - length cannot overflow, so a huge length is capped before
  // it is added. For "abcdef" from -1 with length 4, begin is -2 and end is 2; begin is then
  // raised to 0 and the result is "ab".
  int64_t end = begin > INT64_MAX - length ? INT64_MAX : begin + length;
  begin = std::max<int64_t>(begin, 0);
  end = std::min<int64_t>(end, static_cast<int64_t>(s.size()));
  // A start past the end gives empty text here, where OraSubstr gives NULL.
  if (end <= begin) return ResultText(ctx, "");
  ResultText(ctx, s.substr(static_cast<size_t>(begin), static_cast<size_t>(end - begin)));
}

void SsLen(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(ctx);
  // Trailing blanks do not count, so "ab " has length 2 and a text of blanks has length 0.
  // OraLength counts them.
  std::string_view s = Bytes(argv[0]);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  sqlite3_result_int64(ctx, static_cast<int64_t>(s.size()));
}

void SsChr(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(ctx);
  int64_t n = sqlite3_value_int64(argv[0]);
  // The result is a single byte, so codes outside 0 to 255 have no character and give NULL. Both
  // CHAR and CHR arrive here.
  if (n < 0 || n > 255) return sqlite3_result_null(ctx);
  char c = static_cast<char>(n);
  ResultText(ctx, std::string_view(&c, 1));
}

void SsGetdate(sqlite3_context* ctx, int, sqlite3_value**) { ResultText(ctx, NowIso()); }

void SsDatetime(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(ctx);
  std::string_view text = Bytes(argv[0]);
  // Brings the date text into the ISO form that NowIso and ToDate also return, so that dates from
  // different sources can be compared as text.
  auto dt = ParseDateText(text);
  if (!dt) return Fail(ctx, "Conversion failed when converting date and/or time from character string '" + std::string(text) + "'.");
  ResultText(ctx, FormatIso(*dt));
}

void SsDatestyle(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(ctx);
  std::string_view text = Bytes(argv[0]);
  auto dt = ParseIso(text);
  // Text that is not an ISO date is handed back as it came; a style applies to dates alone.
  if (!dt) return sqlite3_result_value(ctx, argv[0]);
  auto formatted = FormatSqlServerStyle(*dt, sqlite3_value_int(argv[1]));
  if (!formatted) return Fail(ctx, "CONVERT style " + std::to_string(sqlite3_value_int(argv[1])) + " is not supported");
  ResultText(ctx, *formatted);
}

void SsLike(sqlite3_context* ctx, int argc, sqlite3_value** argv) { Like(ctx, argc, argv, true); }

// ---------------------------------------------------------------- Oracle
void HexToBytes(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(ctx);
  std::string_view hex = Bytes(argv[0]);
  auto bytes = HexDecode(hex);
  if (!bytes) return Fail(ctx, "ORA-01465: invalid hex number '" + std::string(hex) + "'");
  OracleText(ctx, *bytes);
}

void RawToHex(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(ctx);
  OracleText(ctx, HexEncode(Bytes(argv[0])));
}

// Leaves the bytes alone but returns them as text, with empty turned into NULL.
void OraRawText(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(ctx);
  OracleText(ctx, Bytes(argv[0]));
}

// Equality for Decode. Unlike SQL's "=", two NULLs are equal. Two integers are compared as
// integers, since large ones lose digits as reals. A number beside a text is compared in its text
// form, so 1 equals "1" but not "01".
bool SameValue(sqlite3_value* a, sqlite3_value* b) {
  if (IsNull(a) || IsNull(b)) return IsNull(a) && IsNull(b);
  if (IsNumber(a) && IsNumber(b)) {
    if (sqlite3_value_type(a) == SQLITE_INTEGER && sqlite3_value_type(b) == SQLITE_INTEGER) {
      return sqlite3_value_int64(a) == sqlite3_value_int64(b);
    }
    return sqlite3_value_double(a) == sqlite3_value_double(b);
  }
  return Bytes(a) == Bytes(b);
}

// decode(expr, search, result, ..., default): NULL matches NULL.
void Decode(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (argc < 3) return Fail(ctx, "ORA-00938: not enough arguments for function DECODE");
  int i = 1;
  // Takes search and result in pairs. With four arguments the pair at 1 and 2 is tried, and i
  // stops at 3, the default. With five, the pairs at 1 and 3 use them all up, i ends at 5 and no
  // match gives NULL.
  for (; i + 1 < argc; i += 2) {
    if (SameValue(argv[0], argv[i])) return sqlite3_result_value(ctx, argv[i + 1]);
  }
  if (i < argc) return sqlite3_result_value(ctx, argv[i]);
  sqlite3_result_null(ctx);
}

void ToDate(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (IsNull(argv[0]) || Bytes(argv[0]).empty()) return sqlite3_result_null(ctx);
  std::string_view text = Bytes(argv[0]);
  // A missing or NULL format is passed on as an empty one.
  std::string_view format = argc > 1 && !IsNull(argv[1]) ? Bytes(argv[1]) : std::string_view();
  auto dt = ParseOracleDate(text, format);
  if (!dt) return Fail(ctx, "ORA-01858: the text '" + std::string(text) + "' is not a date in the expected format");
  ResultText(ctx, FormatIso(*dt));
}

void OraSysdate(sqlite3_context* ctx, int, sqlite3_value**) { ResultText(ctx, NowIso()); }

// Runs a statement of its own on the connection that is calling it, and adds and reads back in one
// UPDATE, so no other statement can see the number between the two. The first call for a stored
// value of 7 returns 8.
void OraNextval(sqlite3_context* ctx, int, sqlite3_value** argv) {
  std::string name(Bytes(argv[0]));
  sqlite3* db = sqlite3_context_db_handle(ctx);
  sqlite3_stmt* stmt = nullptr;
  const char* sql = "UPDATE nw_sequence SET value = value + 1 WHERE name = ?1 RETURNING value";
  if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
    // Finalizing a null statement does nothing, so this holds even when prepare produced none.
    sqlite3_finalize(stmt);
    return Fail(ctx, "ORA-02289: sequence does not exist: " + name);
  }
  sqlite3_bind_text(stmt, 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
  int rc = sqlite3_step(stmt);
  if (rc == SQLITE_ROW) {
    // The value is read before the next step, which discards the row. That second step runs the
    // UPDATE to its end, so a number is given out only when the statement finished.
    int64_t value = sqlite3_column_int64(stmt, 0);
    rc = sqlite3_step(stmt);
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) return Fail(ctx, std::string("sequence ") + name + ": " + sqlite3_errmsg(db));
    return sqlite3_result_int64(ctx, value);
  }
  // Finishing without a row means that no sequence has this name. The message is built before the
  // finalize below, while it still describes the failed step.
  std::string error = rc == SQLITE_DONE ? "ORA-02289: sequence does not exist: " + name
                                        : "sequence " + name + ": " + sqlite3_errmsg(db);
  sqlite3_finalize(stmt);
  Fail(ctx, error);
}

void OraTrim(sqlite3_context* ctx, int argc, sqlite3_value** argv, bool left, bool right) {
  if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
  std::string_view s = Bytes(argv[0]);
  // The set is a list of single bytes, not a word: trimming "xyxab" on the left with "yx" leaves
  // "ab". Without a set, blanks are removed.
  std::string_view set = argc > 1 ? Bytes(argv[1]) : std::string_view(" ");
  if (left) {
    while (!s.empty() && set.find(s.front()) != std::string_view::npos) s.remove_prefix(1);
  }
  if (right) {
    while (!s.empty() && set.find(s.back()) != std::string_view::npos) s.remove_suffix(1);
  }
  OracleText(ctx, s);
}
void OraRtrim(sqlite3_context* ctx, int argc, sqlite3_value** argv) { OraTrim(ctx, argc, argv, false, true); }
void OraLtrim(sqlite3_context* ctx, int argc, sqlite3_value** argv) { OraTrim(ctx, argc, argv, true, false); }
void OraTrimBoth(sqlite3_context* ctx, int argc, sqlite3_value** argv) { OraTrim(ctx, argc, argv, true, true); }

// SUBSTR: position 0 reads as 1, a negative position counts from the end, and whatever
// falls outside the text is NULL.
void OraSubstr(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
  std::string_view s = Bytes(argv[0]);
  auto size = static_cast<int64_t>(s.size());
  auto pos = static_cast<int64_t>(std::trunc(sqlite3_value_double(argv[1])));
  if (pos == 0) pos = 1;
  // For "abcdef", position 2 gives begin 1, and -2 gives 6 - 2 = 4, so the text starts at "e".
  // Position -8 gives -2, which is before the text and yields NULL.
  int64_t begin = pos > 0 ? pos - 1 : size + pos;
  if (begin < 0 || begin >= size) return sqlite3_result_null(ctx);
  int64_t count = size - begin;
  if (argc > 2) {
    // Fractions are cut, as for the position, so a length of 0.9 becomes 0 and yields NULL.
    auto len = static_cast<int64_t>(std::trunc(sqlite3_value_double(argv[2])));
    if (len < 1) return sqlite3_result_null(ctx);
    count = std::min(count, len);
  }
  OracleText(ctx, s.substr(static_cast<size_t>(begin), static_cast<size_t>(count)));
}

void OraLength(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(ctx);
  std::string_view s = Bytes(argv[0]);
  if (s.empty()) return sqlite3_result_null(ctx);
  sqlite3_result_int64(ctx, static_cast<int64_t>(s.size()));
}

// Skips NULLs where SsPlus would return NULL: "a", NULL and "b" give "ab". When every part is NULL
// or empty, the result is NULL.
void OraConcat(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  std::string s;
  for (int i = 0; i < argc; ++i) {
    if (!IsNull(argv[i])) s.append(Bytes(argv[i]));
  }
  OracleText(ctx, s);
}

void OraCharOrVarchar(sqlite3_context* ctx, sqlite3_value** argv, bool fixed) {
  if (IsNull(argv[1])) return sqlite3_result_null(ctx);
  auto n = static_cast<size_t>(sqlite3_value_int(argv[0]));
  std::string s(Bytes(argv[1]));
  // Text that is too long is an error here, whereas SsChar and SsVarchar cut it. Sizes count
  // bytes.
  if (s.size() > n) return Fail(ctx, "ORA-25137: Data value out of range");
  if (fixed) s.resize(n, ' ');
  OracleText(ctx, s);
}
void OraChar(sqlite3_context* ctx, int, sqlite3_value** argv) { OraCharOrVarchar(ctx, argv, true); }
void OraVarchar(sqlite3_context* ctx, int, sqlite3_value** argv) { OraCharOrVarchar(ctx, argv, false); }

void OraNum(sqlite3_context* ctx, int, sqlite3_value** argv) {
  sqlite3_value* v = argv[0];
  if (IsNull(v)) return sqlite3_result_null(ctx);
  if (IsNumber(v)) return sqlite3_result_value(ctx, v);
  std::string_view text = Bytes(v);
  // Empty text is NULL, while text of blanks alone reaches ParseNumber and fails. On the SQL
  // Server side both count as 0.
  if (text.empty()) return sqlite3_result_null(ctx);
  auto n = ParseNumber(text);
  if (!n) return Fail(ctx, "ORA-01722: invalid number");
  ResultNumber(ctx, *n);
}

void OraLike(sqlite3_context* ctx, int argc, sqlite3_value** argv) { Like(ctx, argc, argv, false); }

// ---------------------------------------------------------------- both
void NwUpper(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(ctx);
  ResultText(ctx, UCase(Bytes(argv[0])));
}

void NwLower(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(ctx);
  ResultText(ctx, LCase(Bytes(argv[0])));
}

// ---------------------------------------------------------------- collation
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
    const unsigned char x = LowerCp1252(static_cast<unsigned char>(a[i]));
    const unsigned char y = LowerCp1252(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  // Where one text is the start of the other, the shorter sorts first. Trailing blanks are already
  // gone, so "Ab " and "aB" compare equal.
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

struct FunctionDef {
  const char* name;
  // The exact argument count, or -1 for any number, as for decode and ora_concat.
  int args;
  bool deterministic;
  void (*fn)(sqlite3_context*, int, sqlite3_value**);
};

// A function with an optional argument needs one row for each count, as ss_like has for 2 and 3.
// The clock functions and ora_nextval are marked not deterministic because equal arguments can
// give different results.
constexpr FunctionDef kFunctions[] = {
    {"ss_char", 2, true, SsChar},
    {"ss_varchar", 2, true, SsVarchar},
    {"ss_binary", 2, true, SsBinary},
    {"ss_varbinary", 2, true, SsVarbinary},
    {"ss_plus", 2, true, SsPlus},
    {"ss_left", 2, true, SsLeft},
    {"ss_right", 2, true, SsRight},
    {"ss_substring", 3, true, SsSubstring},
    {"ss_len", 1, true, SsLen},
    {"ss_chr", 1, true, SsChr},
    {"ss_getdate", 0, false, SsGetdate},
    {"ss_datetime", 1, true, SsDatetime},
    {"ss_datestyle", 2, true, SsDatestyle},
    {"ss_int", 1, true, SsInt},
    {"ss_real", 1, true, SsReal},
    {"ss_num", 1, true, SsNum},
    {"ss_like", 2, true, SsLike},
    {"ss_like", 3, true, SsLike},
    {"HEXTOCHAR", 1, true, HexToBytes},
    {"HEXTORAW", 1, true, HexToBytes},
    {"RAWTOHEX", 1, true, RawToHex},
    {"ora_rawtext", 1, true, OraRawText},
    {"decode", -1, true, Decode},
    {"to_date", 1, true, ToDate},
    {"to_date", 2, true, ToDate},
    {"ora_sysdate", 0, false, OraSysdate},
    {"ora_nextval", 1, false, OraNextval},
    {"ora_rtrim", 1, true, OraRtrim},
    {"ora_rtrim", 2, true, OraRtrim},
    {"ora_ltrim", 1, true, OraLtrim},
    {"ora_ltrim", 2, true, OraLtrim},
    {"ora_trim", 1, true, OraTrimBoth},
    {"ora_substr", 2, true, OraSubstr},
    {"ora_substr", 3, true, OraSubstr},
    {"ora_length", 1, true, OraLength},
    {"ora_concat", -1, true, OraConcat},
    {"ora_char", 2, true, OraChar},
    {"ora_varchar", 2, true, OraVarchar},
    {"ora_num", 1, true, OraNum},
    {"ora_like", 2, true, OraLike},
    {"ora_like", 3, true, OraLike},
    {"nw_upper", 1, true, NwUpper},
    {"nw_lower", 1, true, NwLower},
};

}  // namespace

void RegisterFunctions(sqlite3* db) {
  for (const auto& f : kFunctions) {
    // The deterministic flag lets SQLite reuse a result and allows the function in indexes.
    int flags = SQLITE_UTF8 | (f.deterministic ? SQLITE_DETERMINISTIC : 0);
    // The code is passed as a scalar function; the null pointers after it are the step and final
    // callbacks an aggregate would have, and a destructor for user data, of which there is none.
    if (sqlite3_create_function_v2(db, f.name, f.args, flags, nullptr, f.fn, nullptr, nullptr, nullptr) != SQLITE_OK) {
      throw Error(ErrorCode::kEngine, std::string("cannot register the engine function ") + f.name + ": " + sqlite3_errmsg(db));
    }
  }
  // SsTextCompare needs no context, so the null pointer given here arrives as its unused first
  // argument.
  if (sqlite3_create_collation_v2(db, kSsTextCollation, SQLITE_UTF8, nullptr, SsTextCompare, nullptr) != SQLITE_OK) {
    throw Error(ErrorCode::kEngine, std::string("cannot register the collation ") + kSsTextCollation + ": " + sqlite3_errmsg(db));
  }
}

}  // namespace nw::sql
