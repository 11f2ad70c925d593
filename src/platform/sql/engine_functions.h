#pragma once
// The code behind the engine functions (see function_table.h) and the value helpers they
// share: bytes of a value, results, numbers read the servers' way, LIKE over bytes.
// Internal to the SQL front ends.
#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nw::sql::engine {

// ---- value helpers
bool IsNull(sqlite3_value* v);
bool AnyNull(int argc, sqlite3_value** argv);
bool IsNumber(sqlite3_value* v);
// The value's bytes: a text as stored, a number in its usual text form.
std::string_view Bytes(sqlite3_value* v);
void ResultText(sqlite3_context* ctx, std::string_view s);
// Oracle has no empty text: it is NULL.
void OracleText(sqlite3_context* ctx, std::string_view s);
void Fail(sqlite3_context* ctx, const std::string& message);
std::string_view TrimBlanks(std::string_view s);

// A number read from text the way the servers convert one: blanks around, a sign, digits,
// a fraction, an exponent. Integer when it has neither fraction nor exponent.
struct Number {
  bool integer = true;
  int64_t i = 0;
  double d = 0;
};
std::optional<Number> ParseNumber(std::string_view text);
void ResultNumber(sqlite3_context* ctx, const Number& n);
std::string NowIso();
// LIKE over bytes; SQL Server's form adds [set], [^set] and [a-z], ignores letter case and
// the value's trailing blanks. bad_escape is the message for an escape of other than one
// character.
void Like(sqlite3_context* ctx, int argc, sqlite3_value** argv, bool sqlserver, const char* bad_escape);

// SQL Server's default text collation: letter case and trailing blanks do not count.
int SsTextCompare(void*, int left_size, const void* left, int right_size, const void* right);

// ---- SQL Server
void SsChar(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void SsVarchar(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void SsStoreChar(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void SsStoreWithin(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void SsStoreDate(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void SsBinary(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void SsVarbinary(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void SsNum(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void SsInt(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void SsReal(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void SsPlus(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void SsLeft(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void SsRight(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void SsSubstring(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void SsLen(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void SsChr(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void SsGetdate(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void SsDatetime(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void SsDatestyle(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void SsLike(sqlite3_context* ctx, int argc, sqlite3_value** argv);

// ---- Oracle
void HexToBytes(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void RawToHex(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void OraRawText(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void Decode(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void ToDate(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void OraSysdate(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void OraNextval(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void OraRtrim(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void OraLtrim(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void OraTrimBoth(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void OraSubstr(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void OraLength(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void OraConcat(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void OraChar(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void OraVarchar(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void OraStoreWithin(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void OraStoreDate(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void OraNum(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void OraLike(sqlite3_context* ctx, int argc, sqlite3_value** argv);

// ---- both
void NwUpper(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void NwLower(sqlite3_context* ctx, int argc, sqlite3_value** argv);

}  // namespace nw::sql::engine
