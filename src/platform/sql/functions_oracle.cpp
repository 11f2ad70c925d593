// Oracle's built-ins and the product schema's functions as engine functions: HEXTOCHAR,
// HEXTORAW, RAWTOHEX, decode, to_date, SYSDATE, sequences, the trims, SUBSTR, LENGTH,
// "||", CAST to char, varchar and number, and LIKE.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "platform/sql/bytes.h"
#include "platform/sql/dates.h"
#include "platform/sql/engine_functions.h"

namespace nw::sql::engine {

// Carries out Oracle's functions on SQLite arguments, taking bytes through the shared helpers and
// reporting bad input as a statement error. Byte texts built here leave through OracleText, which
// turns an empty result into NULL, while Decode and OraStoreWithin hand a chosen argument back
// unchanged. Dates are parsed and then returned in the one ISO form. OraNextval differs from the
// rest in writing to the database, with a statement of its own on the calling connection.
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

// The result is text whatever the argument's storage class, so a blob comes out with the same
// bytes but typed as text.
void OraRawText(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(ctx);
  OracleText(ctx, Bytes(argv[0]));
}

static bool SameValue(sqlite3_value* a, sqlite3_value* b) {
  if (IsNull(a) || IsNull(b)) return IsNull(a) && IsNull(b);
  if (IsNumber(a) && IsNumber(b)) {
    // Integers are compared as integers because doubles cannot tell neighbouring values beyond
    // 2^53 apart. An integer and a float meet as doubles, so 1 equals 1.0.
    if (sqlite3_value_type(a) == SQLITE_INTEGER && sqlite3_value_type(b) == SQLITE_INTEGER) {
      return sqlite3_value_int64(a) == sqlite3_value_int64(b);
    }
    return sqlite3_value_double(a) == sqlite3_value_double(b);
  }
  // A number against a text compares by its text form: 1 equals '1' but not '01'.
  return Bytes(a) == Bytes(b);
}

// decode(expr, search, result, ..., default): NULL matches NULL.
void Decode(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (argc < 3) return Fail(ctx, "ORA-00938: not enough arguments for function DECODE");
  int i = 1;
  // Walks the search and result pairs, and the first match wins. With four arguments the loop
  // tests one pair and leaves i at 3, the default; with three, i ends equal to argc and the answer
  // is NULL.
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

// A value stored into a DATE column: a text read as a date literal is; a number refused.
void OraStoreDate(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0]) || Bytes(argv[0]).empty()) return sqlite3_result_null(ctx);
  // Refused before any parsing, since Bytes would turn the number into digits that look like any
  // other text.
  if (IsNumber(argv[0])) return Fail(ctx, "ORA-00932: inconsistent datatypes: expected DATE got NUMBER");
  std::string_view text = Bytes(argv[0]);
  auto dt = ParseDateText(text);
  if (!dt) return Fail(ctx, "ORA-01858: the text '" + std::string(text) + "' is not a date in the expected format");
  ResultText(ctx, FormatIso(*dt));
}

void OraSysdate(sqlite3_context* ctx, int, sqlite3_value**) { ResultText(ctx, NowIso()); }

void OraNextval(sqlite3_context* ctx, int, sqlite3_value** argv) {
  std::string name(Bytes(argv[0]));
  sqlite3* db = sqlite3_context_db_handle(ctx);
  sqlite3_stmt* stmt = nullptr;
  // One statement both raises and returns the value, so no other caller can get the same number in
  // between. The row holds the last value handed out: a row at 0 gives 1 first.
  const char* sql = "UPDATE nw_sequence SET value = value + 1 WHERE name = ?1 RETURNING value";
  // A failed prepare, as when the table does not exist, is reported as a missing sequence.
  if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
    sqlite3_finalize(stmt);
    return Fail(ctx, "ORA-02289: sequence does not exist: " + name);
  }
  sqlite3_bind_text(stmt, 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
  int rc = sqlite3_step(stmt);
  if (rc == SQLITE_ROW) {
    int64_t value = sqlite3_column_int64(stmt, 0);
    // The value is already copied, because column data does not survive the next step. This second
    // step runs the statement to its end, and the number is handed out only if that succeeds.
    rc = sqlite3_step(stmt);
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) return Fail(ctx, std::string("sequence ") + name + ": " + sqlite3_errmsg(db));
    return sqlite3_result_int64(ctx, value);
  }
  // SQLITE_DONE without a row means that no sequence has this name. The text is built before the
  // finalize, while the connection still holds the step's own message.
  std::string error = rc == SQLITE_DONE ? "ORA-02289: sequence does not exist: " + name
                                        : "sequence " + name + ": " + sqlite3_errmsg(db);
  sqlite3_finalize(stmt);
  Fail(ctx, error);
}

static void OraTrim(sqlite3_context* ctx, int argc, sqlite3_value** argv, bool left, bool right) {
  if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
  std::string_view s = Bytes(argv[0]);
  // The second argument is a set of single bytes, not a word: trimming 'abcxyx' on the right with
  // 'xy' leaves 'abc'. Without it only blanks go.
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
  // Fractions are cut, so position 2.9 reads as 2.
  auto pos = static_cast<int64_t>(std::trunc(sqlite3_value_double(argv[1])));
  if (pos == 0) pos = 1;
  // For 'abcde', position -2 gives 5 - 2 = 3 and so 'de'. Position -6 gives -1, before the start,
  // and the answer is NULL.
  int64_t begin = pos > 0 ? pos - 1 : size + pos;
  if (begin < 0 || begin >= size) return sqlite3_result_null(ctx);
  int64_t count = size - begin;
  if (argc > 2) {
    auto len = static_cast<int64_t>(std::trunc(sqlite3_value_double(argv[2])));
    if (len < 1) return sqlite3_result_null(ctx);
    count = std::min(count, len);
  }
  OracleText(ctx, s.substr(static_cast<size_t>(begin), static_cast<size_t>(count)));
}

// Counts bytes, trailing blanks included, and gives NULL instead of 0 for an empty text.
void OraLength(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(ctx);
  std::string_view s = Bytes(argv[0]);
  if (s.empty()) return sqlite3_result_null(ctx);
  sqlite3_result_int64(ctx, static_cast<int64_t>(s.size()));
}

void OraConcat(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  std::string s;
  for (int i = 0; i < argc; ++i) {
    // A NULL operand adds nothing and does not make the result NULL; that happens only when all
    // operands together yield no bytes.
    if (!IsNull(argv[i])) s.append(Bytes(argv[i]));
  }
  OracleText(ctx, s);
}

// A value stored into a column of n bytes, named as the message names it ("TABLE"."COLUMN"):
// any excess is refused.
void OraStoreWithin(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[1])) return sqlite3_result_null(ctx);
  const auto n = static_cast<size_t>(sqlite3_value_int(argv[0]));
  const size_t size = Bytes(argv[1]).size();
  // The argument itself is returned, so a number or blob keeps its type. A number is measured by
  // its text form: 12345 takes 5 bytes.
  if (size <= n) return sqlite3_result_value(ctx, argv[1]);
  Fail(ctx, "ORA-12899: value too large for column " + std::string(Bytes(argv[2])) +
                " (actual: " + std::to_string(size) + ", maximum: " + std::to_string(n) + ")");
}

static void OraCharOrVarchar(sqlite3_context* ctx, sqlite3_value** argv, bool fixed) {
  if (IsNull(argv[1])) return sqlite3_result_null(ctx);
  auto n = static_cast<size_t>(sqlite3_value_int(argv[0]));
  std::string s(Bytes(argv[1]));
  // Excess is refused even when it is only blanks. The check also ensures that the resize below
  // can only pad, never cut.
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
  // An empty text is NULL, but a text of blanks goes on to ParseNumber, which finds no digits, and
  // is refused.
  if (text.empty()) return sqlite3_result_null(ctx);
  auto n = ParseNumber(text);
  if (!n) return Fail(ctx, "ORA-01722: invalid number");
  ResultNumber(ctx, *n);
}

// Passing false keeps letter case significant, leaves "[" an ordinary character and makes trailing
// blanks count.
void OraLike(sqlite3_context* ctx, int argc, sqlite3_value** argv) { Like(ctx, argc, argv, false, "ORA-01425: escape character must be character string of length 1"); }

}  // namespace nw::sql::engine
