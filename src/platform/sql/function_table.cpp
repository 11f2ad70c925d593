/*
 * Holds the function table and answers two needs from it: looking up a function a statement names,
 * and registering the engine code on a SQLite connection. FindFunction matches the source name and
 * dialect and hands back a row, whose engine name is what the translated SQL calls.
 * RegisterFunctions walks the same rows and registers those that carry code, followed by the text
 * collation. A translated statement therefore runs only on a connection that has been through
 * RegisterFunctions.
 */
#include "platform/sql/function_table.h"

#include <string>

#include "platform/sql/engine_functions.h"
#include "platform/sql/error.h"
#include "platform/sql/functions.h"

namespace nw::sql {
namespace {

using namespace engine;  // NOLINT: the table names every engine function
using D = Dialects;
using K = ValueKind;

// Order and repetition matter here. FindFunction returns the first row that fits, so a row for one
// dialect placed after a kBoth row of the same source name is never found. Rows that share an
// engine name, as CHAR and CHR share ss_chr, must agree in code, argument counts and determinism,
// because only the first of them is registered.
constexpr FunctionRow kFunctions[] = {
    // Both dialects.
    {D::kBoth, "ABS", "abs", 1, 1, K::kNumber, nullptr, true},
    {D::kBoth, "REPLACE", "replace", 3, 3, K::kText, nullptr, true},
    {D::kBoth, "UPPER", "nw_upper", 1, 1, K::kText, NwUpper, true},
    {D::kBoth, "LOWER", "nw_lower", 1, 1, K::kText, NwLower, true},

    // SQL Server built-ins.
    {D::kSqlServer, "LEFT", "ss_left", 2, 2, K::kText, SsLeft, true},
    {D::kSqlServer, "RIGHT", "ss_right", 2, 2, K::kText, SsRight, true},
    {D::kSqlServer, "SUBSTRING", "ss_substring", 3, 3, K::kText, SsSubstring, true},
    {D::kSqlServer, "LEN", "ss_len", 1, 1, K::kNumber, SsLen, true},
    {D::kSqlServer, "CHAR", "ss_chr", 1, 1, K::kText, SsChr, true},
    {D::kSqlServer, "GETDATE", "ss_getdate", 0, 0, K::kDate, SsGetdate, false},
    {D::kSqlServer, "RTRIM", "rtrim", 1, 1, K::kText, nullptr, true},
    {D::kSqlServer, "LTRIM", "ltrim", 1, 1, K::kText, nullptr, true},
    {D::kSqlServer, "ISNULL", "ifnull", 2, 2, K::kUnknown, nullptr, true},
    {D::kSqlServer, "COL_LENGTH", "", 2, 2, K::kNumber, nullptr, true},
    // ... and what the SQL Server rewrites call.
    {D::kSqlServer, "", "ss_char", 2, 2, K::kText, SsChar, true},
    {D::kSqlServer, "", "ss_varchar", 2, 2, K::kText, SsVarchar, true},
    {D::kSqlServer, "", "ss_store_char", 2, 2, K::kText, SsStoreChar, true},
    {D::kSqlServer, "", "ss_store_within", 2, 2, K::kUnknown, SsStoreWithin, true},
    {D::kSqlServer, "", "ss_store_date", 1, 1, K::kDate, SsStoreDate, true},
    {D::kSqlServer, "", "ss_binary", 2, 2, K::kKey, SsBinary, true},
    {D::kSqlServer, "", "ss_varbinary", 2, 2, K::kKey, SsVarbinary, true},
    {D::kSqlServer, "", "ss_plus", 2, 2, K::kUnknown, SsPlus, true},
    {D::kSqlServer, "", "ss_datetime", 1, 1, K::kDate, SsDatetime, true},
    {D::kSqlServer, "", "ss_datestyle", 2, 2, K::kText, SsDatestyle, true},
    {D::kSqlServer, "", "ss_int", 1, 1, K::kNumber, SsInt, true},
    {D::kSqlServer, "", "ss_real", 1, 1, K::kNumber, SsReal, true},
    {D::kSqlServer, "", "ss_num", 1, 1, K::kNumber, SsNum, true},
    {D::kSqlServer, "", "ss_like", 2, 3, K::kNumber, SsLike, true},

    // Oracle built-ins and the product schema's functions.
    {D::kOracle, "CHR", "ss_chr", 1, 1, K::kText, SsChr, true},
    {D::kOracle, "HEXTOCHAR", "HEXTOCHAR", 1, 1, K::kText, HexToBytes, true},
    {D::kOracle, "RAWTOHEX", "RAWTOHEX", 1, 1, K::kText, RawToHex, true},
    {D::kOracle, "HEXTORAW", "HEXTORAW", 1, 1, K::kKey, HexToBytes, true},
    {D::kOracle, "TO_DATE", "to_date", 1, 2, K::kDate, ToDate, true},
    {D::kOracle, "DECODE", "decode", 3, kManyArgs, K::kUnknown, Decode, true},
    {D::kOracle, "NVL", "ifnull", 2, 2, K::kUnknown, nullptr, true},
    {D::kOracle, "SUBSTR", "ora_substr", 2, 3, K::kText, OraSubstr, true},
    {D::kOracle, "RTRIM", "ora_rtrim", 1, 2, K::kText, OraRtrim, true},
    {D::kOracle, "LTRIM", "ora_ltrim", 1, 2, K::kText, OraLtrim, true},
    {D::kOracle, "TRIM", "ora_trim", 1, 1, K::kText, OraTrimBoth, true},
    {D::kOracle, "LENGTH", "ora_length", 1, 1, K::kNumber, OraLength, true},
    // ... and what the Oracle rewrites call.
    {D::kOracle, "", "ora_rawtext", 1, 1, K::kText, OraRawText, true},
    {D::kOracle, "", "ora_sysdate", 0, 0, K::kDate, OraSysdate, false},
    {D::kOracle, "", "ora_nextval", 1, 1, K::kNumber, OraNextval, false},
    {D::kOracle, "", "ora_concat", 1, kManyArgs, K::kText, OraConcat, true},
    {D::kOracle, "", "ora_char", 2, 2, K::kText, OraChar, true},
    {D::kOracle, "", "ora_varchar", 2, 2, K::kText, OraVarchar, true},
    {D::kOracle, "", "ora_store_within", 3, 3, K::kUnknown, OraStoreWithin, true},
    {D::kOracle, "", "ora_store_date", 1, 1, K::kDate, OraStoreDate, true},
    {D::kOracle, "", "ora_num", 1, 1, K::kNumber, OraNum, true},
    {D::kOracle, "", "ora_like", 2, 3, K::kNumber, OraLike, true},
};

// Once kBoth is settled, the two comparisons must agree: an Oracle row for the Oracle dialect
// gives false == false and serves, while for SQL Server it gives false == true and does not.
bool Serves(Dialects dialects, Dialect dialect) {
  return dialects == Dialects::kBoth || (dialects == Dialects::kSqlServer) == (dialect == Dialect::kSqlServer);
}

void Register(sqlite3* db, const FunctionRow& f, int args) {
  // SQLite wants a zero-terminated name, which a string_view does not promise.
  const std::string name(f.engine);
  // SQLite may reuse the result of a deterministic function called again with the same arguments.
  // ora_nextval must not carry the flag, since each call has to take a new number.
  const int flags = SQLITE_UTF8 | (f.deterministic ? SQLITE_DETERMINISTIC : 0);
  if (sqlite3_create_function_v2(db, name.c_str(), args, flags, nullptr, f.code, nullptr, nullptr, nullptr) !=
      SQLITE_OK) {
    throw Error(ErrorCode::kEngine, "cannot register the engine function " + name + ": " + sqlite3_errmsg(db));
  }
}

}  // namespace

// The span views a constant array, so it and the row pointers from FindFunction stay valid for the
// whole run.
std::span<const FunctionRow> FunctionTable() { return kFunctions; }

const FunctionRow* FindFunction(Dialect dialect, std::string_view upper_name) {
  for (const FunctionRow& f : kFunctions) {
    // The rows that only rewrites call have an empty source; without the first test an empty name
    // would match one of them.
    if (!f.source.empty() && f.source == upper_name && Serves(f.dialects, dialect)) return &f;
  }
  return nullptr;
}

void RegisterFunctions(sqlite3* db) {
  for (size_t i = 0; i < std::size(kFunctions); ++i) {
    const FunctionRow& f = kFunctions[i];
    // SQLite's own functions need no registration, nor does COL_LENGTH, which has neither code nor
    // an engine name.
    if (f.code == nullptr) continue;
    bool registered = false;  // two dialects may name one engine function
    for (size_t j = 0; j < i; ++j) registered |= kFunctions[j].engine == f.engine;
    if (registered) continue;
    // SQLite does not check the count of a function registered with -1, so a minimum has to be
    // enforced by the code itself, as Decode does.
    if (f.max_args == kManyArgs) {
      Register(db, f, -1);
    } else {
      // SQLite keeps a separate entry for each argument count, so to_date with 1 to 2 arguments is
      // registered twice and a call with three is refused when the statement is prepared.
      for (int n = f.min_args; n <= f.max_args; ++n) Register(db, f, n);
    }
  }
  // Collations belong to a connection too: a statement that names this one cannot be prepared
  // where it is not registered.
  if (sqlite3_create_collation_v2(db, kSsTextCollation, SQLITE_UTF8, nullptr, engine::SsTextCompare, nullptr) !=
      SQLITE_OK) {
    throw Error(ErrorCode::kEngine,
                std::string("cannot register the collation ") + kSsTextCollation + ": " + sqlite3_errmsg(db));
  }
}

}  // namespace nw::sql
