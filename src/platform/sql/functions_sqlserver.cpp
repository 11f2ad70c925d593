// SQL Server's built-ins as engine functions: CONVERT to char, varchar, binary, int, real
// and dates, "+", LEFT, RIGHT, SUBSTRING, LEN, CHAR, GETDATE and LIKE.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/sql/dates.h"
#include "platform/sql/engine_functions.h"

namespace nw::sql::engine {

// Carries out SQL Server's conversions, storage checks and text functions on SQLite arguments. The
// converting and storing functions with a byte count take it first and the value second, and the
// count must not be negative. Converting to a length cuts silently, whereas storing refuses to
// lose anything but blanks. An empty text stays a text here and does not become NULL, and a blank
// text read as a number is 0. Dates are passed around as ISO text, which SsDatestyle later
// recognises and reformats.
void SsChar(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[1])) return sqlite3_result_null(ctx);
  auto n = static_cast<size_t>(sqlite3_value_int(argv[0]));
  // Cut first, then padded, so the result has exactly n bytes: with n = 5 'abc' gains two blanks,
  // with n = 2 it becomes 'ab'.
  std::string s(Bytes(argv[1]).substr(0, n));
  s.resize(n, ' ');
  ResultText(ctx, s);
}

// Cuts without padding. A number is cut in its text form, so 12345 with n = 3 gives '123'.
void SsVarchar(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[1])) return sqlite3_result_null(ctx);
  auto n = static_cast<size_t>(sqlite3_value_int(argv[0]));
  ResultText(ctx, Bytes(argv[1]).substr(0, n));
}

// A value stored into a char(n) column: padded to n; cut to n when only blanks go, and
// refused otherwise.
void SsStoreChar(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[1])) return sqlite3_result_null(ctx);
  auto n = static_cast<size_t>(sqlite3_value_int(argv[0]));
  std::string s(Bytes(argv[1]));
  // Looks for a non-blank from byte n on. With n = 3, 'abc' followed by blanks passes and 'abc d'
  // is refused.
  if (s.size() > n && s.find_first_not_of(' ', n) != std::string::npos) {
    return Fail(ctx, "String or binary data would be truncated.");
  }
  // Does both jobs: pads a short text and drops the blanks found to be past n.
  s.resize(n, ' ');
  ResultText(ctx, s);
}

// A value stored into another column of n bytes (binary, varchar): kept as it is when it
// fits; blanks past n are cut without complaint, any other excess refused.
void SsStoreWithin(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[1])) return sqlite3_result_null(ctx);
  auto n = static_cast<size_t>(sqlite3_value_int(argv[0]));
  std::string_view s = Bytes(argv[1]);
  // Returning the argument itself keeps its storage class, so a blob that fits stays a blob. A
  // value that has to be cut comes back as text.
  if (s.size() <= n) return sqlite3_result_value(ctx, argv[1]);
  if (s.find_first_not_of(' ', n) != std::string_view::npos) {
    return Fail(ctx, "String or binary data would be truncated.");
  }
  ResultText(ctx, s.substr(0, n));
}

// A value stored into a datetime column: a text as CONVERT reads it (a blank one is the day
// zero), a number as a count of days from it.
void SsStoreDate(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(ctx);
  std::optional<DateTime> dt;
  if (IsNumber(argv[0])) {
    dt = DateFromDayCount(sqlite3_value_double(argv[0]));
    if (!dt) return Fail(ctx, "Arithmetic overflow error converting expression to data type datetime.");
  } else {
    std::string_view text = Bytes(argv[0]);
    // The blank case is settled here, so ParseDateText sees only texts with something in them.
    dt = TrimBlanks(text).empty() ? DateFromDayCount(0) : ParseDateText(text);
    if (!dt) return Fail(ctx, "Conversion failed when converting date and/or time from character string '" + std::string(text) + "'.");
  }
  ResultText(ctx, FormatIso(*dt));
}

void SsBinary(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[1])) return sqlite3_result_null(ctx);
  auto n = static_cast<size_t>(sqlite3_value_int(argv[0]));
  std::string s(Bytes(argv[1]).substr(0, n));
  // Binary values are filled with zero bytes where SsChar uses blanks. They survive in the result
  // because ResultText passes an explicit length.
  s.resize(n, '\0');
  ResultText(ctx, s);
}

// The same cut without padding as SsVarchar, which ignores the argument count it is given.
void SsVarbinary(sqlite3_context* ctx, int, sqlite3_value** argv) { SsVarchar(ctx, 2, argv); }

// The caller must deal with NULL first: here it would read as an empty text and become 0. The type
// name serves only the error message.
static void SsNumFrom(sqlite3_context* ctx, sqlite3_value* v, const char* type) {
  if (IsNumber(v)) return sqlite3_result_value(ctx, v);
  std::string_view text = Bytes(v);
  if (TrimBlanks(text).empty()) return sqlite3_result_int(ctx, 0);
  auto n = ParseNumber(text);
  if (!n) {
    return Fail(ctx, "Conversion failed when converting the varchar value '" + std::string(text) + "' to data type " + type + ".");
  }
  ResultNumber(ctx, *n);
}

// Unlike SsInt it lets fractions through: '1.5' gives 1.5, and '12' gives the integer 12.
void SsNum(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(ctx);
  SsNumFrom(ctx, argv[0], "int");
}

void SsInt(sqlite3_context* ctx, int, sqlite3_value** argv) {
  sqlite3_value* v = argv[0];
  if (IsNull(v)) return sqlite3_result_null(ctx);
  if (sqlite3_value_type(v) == SQLITE_INTEGER) return sqlite3_result_value(ctx, v);
  if (sqlite3_value_type(v) == SQLITE_FLOAT) {
    // Cuts toward zero, so 2.7 gives 2 and -2.7 gives -2.
    return sqlite3_result_int64(ctx, static_cast<int64_t>(std::trunc(sqlite3_value_double(v))));
  }
  std::string_view text = Bytes(v);
  if (TrimBlanks(text).empty()) return sqlite3_result_int(ctx, 0);
  auto n = ParseNumber(text);
  // A text must be written as a whole number: '1.5' is refused although the float 1.5 is cut to 1.
  // Digits beyond 64 bits are refused too, as ParseNumber does not mark them as an integer.
  if (!n || !n->integer) {
    return Fail(ctx, "Conversion failed when converting the varchar value '" + std::string(text) + "' to data type int.");
  }
  sqlite3_result_int64(ctx, n->i);
}

void SsReal(sqlite3_context* ctx, int, sqlite3_value** argv) {
  sqlite3_value* v = argv[0];
  if (IsNull(v)) return sqlite3_result_null(ctx);
  // Integers are widened, so the result is a float for every number.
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
  // Only NULL and numbers are told apart from the rest, so a blob joins like a text.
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
      // The double is filled in for integers as well, because the sum falls back on it when the
      // other side is a float or the integer addition overflows.
      n.d = static_cast<double>(n.i);
    } else if (sqlite3_value_type(v) == SQLITE_FLOAT) {
      n.integer = false;
      n.d = sqlite3_value_double(v);
    } else {
      std::string_view text = Bytes(v);
      // A blank text counts as 0, as in SsNum, so ' ' + 3 gives 3.
      auto parsed = TrimBlanks(text).empty() ? std::optional<Number>(Number{}) : ParseNumber(text);
      if (!parsed) {
        return Fail(ctx, "Conversion failed when converting the varchar value '" + std::string(text) + "' to data type int.");
      }
      n = *parsed;
    }
    (i == 0 ? a : b) = n;
  }
  int64_t sum;
  // The result stays an integer only if both sides are integers and the sum fits in 64 bits: '5' +
  // 3 gives 8, '1.5' + 1 gives 2.5. An overflowing sum is returned as a double instead of wrapping
  // round.
  if (a->integer && b->integer && !__builtin_add_overflow(a->i, b->i, &sum)) {
    return sqlite3_result_int64(ctx, sum);
  }
  sqlite3_result_double(ctx, a->d + b->d);
}

static void SsLeftRight(sqlite3_context* ctx, sqlite3_value** argv, bool left) {
  if (IsNull(argv[0]) || IsNull(argv[1])) return sqlite3_result_null(ctx);
  int64_t n = sqlite3_value_int64(argv[1]);
  if (n < 0) return Fail(ctx, std::string("Invalid length parameter passed to the ") + (left ? "left" : "right") + " function.");
  std::string_view s = Bytes(argv[0]);
  // Limiting the count to the text's size keeps s.size() - count from wrapping below zero: RIGHT
  // of 'abc' with 5 takes 3 bytes from position 0.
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
  // The end is worked out from the unclamped begin, so the order of these lines matters. For
  // 'abcdef', start 0 and length 3, begin is -1 and end is 2; clamping begin to 0 afterwards
  // leaves 'ab'. The comparison avoids overflow when the length is huge.
  int64_t end = begin > INT64_MAX - length ? INT64_MAX : begin + length;
  begin = std::max<int64_t>(begin, 0);
  end = std::min<int64_t>(end, static_cast<int64_t>(s.size()));
  // A range that misses the text gives an empty text, not NULL. The check also keeps the unsigned
  // length below from wrapping.
  if (end <= begin) return ResultText(ctx, "");
  ResultText(ctx, s.substr(static_cast<size_t>(begin), static_cast<size_t>(end - begin)));
}

// Trailing blanks do not count but leading ones do: ' ab  ' has length 3.
void SsLen(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(ctx);
  std::string_view s = Bytes(argv[0]);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  sqlite3_result_int64(ctx, static_cast<int64_t>(s.size()));
}

void SsChr(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(ctx);
  int64_t n = sqlite3_value_int64(argv[0]);
  // Codes that do not fit in one byte give NULL and no error.
  if (n < 0 || n > 255) return sqlite3_result_null(ctx);
  char c = static_cast<char>(n);
  ResultText(ctx, std::string_view(&c, 1));
}

void SsGetdate(sqlite3_context* ctx, int, sqlite3_value**) { ResultText(ctx, NowIso()); }

void SsDatetime(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(ctx);
  std::string_view text = Bytes(argv[0]);
  auto dt = ParseDateText(text);
  if (!dt) return Fail(ctx, "Conversion failed when converting date and/or time from character string '" + std::string(text) + "'.");
  ResultText(ctx, FormatIso(*dt));
}

void SsDatestyle(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(ctx);
  std::string_view text = Bytes(argv[0]);
  auto dt = ParseIso(text);
  // A value that does not parse as an ISO date is returned untouched, and its style is not even
  // looked at. An unsupported style is therefore an error only for dates.
  if (!dt) return sqlite3_result_value(ctx, argv[0]);
  auto formatted = FormatSqlServerStyle(*dt, sqlite3_value_int(argv[1]));
  if (!formatted) return Fail(ctx, "CONVERT style " + std::to_string(sqlite3_value_int(argv[1])) + " is not supported");
  ResultText(ctx, *formatted);
}

// Passing true turns on sets, case folding and the second try without trailing blanks.
void SsLike(sqlite3_context* ctx, int argc, sqlite3_value** argv) { Like(ctx, argc, argv, true, "The escape character must be one character."); }

}  // namespace nw::sql::engine
