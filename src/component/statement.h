#pragma once
// The statement builder: every piece of SQL text that differs between the two dialects, or
// that carries a caller's value, is written here and nowhere else. A caller's text enters a
// statement only through a literal below: fitted to its key's width, quote-doubled or
// encoded byte by byte. Widths come from the column catalogue (column_catalogue.h).
//
// Some statements carry blanks of their own inside a form ("convert(binary(n), '...')",
// "'...' )"); the Blanks argument spells them, so that no statement changes by a byte.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "calvexinary/variant.h"
#include "component/column_catalogue.h"
#include "platform/sql/dialect.h"

namespace nw {

// Blanks that some statements write inside a form; none unless asked. (One statement also
// writes its conversion in capitals, and one its index hint.)
struct Blanks {
  bool after_comma = false;   // "convert(binary(n), '...')"
  bool before_close = false;  // "convert(binary(n),'...' )"
  bool inside = false;        // "HEXTORAW(RAWTOHEX( x ))", "HEXTOCHAR( RAWTOHEX(x) )"
  bool before_top = false;    // "SELECT  TOP n "
  bool capitals = false;      // "CONVERT(BINARY(n),'...')", " WITH (INDEX (...))"
};

// ---- a caller's text fitted to a key ----------------------------------------------------

enum class Fit {
  kAsIs,    // unchanged
  kPadded,  // blanks added up to the width, never cut
  kCut,     // cut to the width, never padded
  kExact,   // padded and cut: exactly the width
  kFilled,  // followed by width blanks, uncut (SQL Server's binary(n) conversion cuts it);
            // in an Oracle key literal the same as kExact
};

// The longest caller text a literal takes: SQL Server's widest char and binary values, wider
// than any key or text column of the registry. A longer text is error 5 before a statement is
// built from it.
inline constexpr size_t kMaxTextValue = 8000;

// text fitted to width as fit says (width 0 leaves it as it is).
std::string Fitted(std::string_view text, int width, Fit fit);

// ---- literals of caller values ------------------------------------------------------------

// "'text'" with every "'" doubled (SQL Server's text literal, and the text both dialects
// compare a char column or a LIKE pattern with), text fitted first.
std::string QuotedText(std::string_view text, int width = 0, Fit fit = Fit::kAsIs);
// SQL Server's text as a char(n) value: "CAST('text' AS Char(n))", every "'" doubled.
std::string CharCast(std::string_view text, int width);
// "0x" & hex & " " on SQL Server, "HEXTORAW('" & hex & "') " on Oracle.
std::string BinaryLiteral(sql::Dialect dialect, std::string_view hex);
// "0x" & hex & " " on SQL Server, "'" & hex & "' " on Oracle (against a raw column's hex).
std::string HexTextLiteral(sql::Dialect dialect, std::string_view hex);
// A quoted text (quotes doubled) on SQL Server; on Oracle the raw literal of its hex text
// with "%" kept, as the public ADOString answers.
std::string StringLiteral(sql::Dialect dialect, std::string_view text);
// A caller's text as the value of a text column in an insert or update, padded to width
// (never cut): the quoted text and a blank on SQL Server, as StringLiteral; on Oracle every
// byte encoded, "%" too, which would otherwise break the raw literal.
std::string TextValue(sql::Dialect dialect, std::string_view text, int width = 0);
// "convert(datetime, 'yyyy-MM-dd') " or "to_date('dd-MMM-yyyy') ".
std::string DateLiteral(sql::Dialect dialect, Date date);
// The equality literal of a binary or raw key column: text fitted to width (padded, never
// cut, unless fit says otherwise) and every byte encoded, "%" included, so caller text can
// never change the statement: "0x4142 " / "HEXTORAW('4142') ".
std::string KeyLiteral(sql::Dialect dialect, std::string_view text, int width = 0, Fit fit = Fit::kPadded);
// A key as quoted text converted to the key's bytes, text fitted to width:
// "convert(binary(n),'text')" / "HEXTORAW(RAWTOHEX('text'))".
std::string RawKey(sql::Dialect d, std::string_view text, int width, Fit fit = Fit::kExact, Blanks b = {});
// The same through SQL Server's varbinary(n), which cuts to n bytes but does not pad:
// "convert(varbinary(n),'text')" / "HEXTORAW(RAWTOHEX('text'))".
std::string VarRawKey(sql::Dialect d, std::string_view text, int width, Fit fit = Fit::kExact);
// The lowest key of a column, below every stored key, the blank key included:
// "convert(binary(n),'')" / "HEXTORAW('n zero bytes') ".
std::string LowestKey(sql::Dialect d, int width);

// ---- key conditions -----------------------------------------------------------------------

// Key column col equal to the caller's key at width n:
// "col = convert(binary(n),'key' + n blanks')" / "col = HEXTORAW(RAWTOHEX('key fitted to n'))".
std::string KeyEquals(sql::Dialect d, std::string_view col, std::string_view key, int width);
// Column col equal to the caller's text as it stands (quotes doubled, no padding):
// "col = 'text'" / "col = HEXTORAW(RAWTOHEX('text'))".
std::string TextEquals(sql::Dialect d, std::string_view col, std::string_view text);
// Every row: "col > convert(binary(n), '')" / "col > HEXTORAW(RAWTOHEX('n blanks'))".
std::string KeyAll(sql::Dialect d, std::string_view col, int width);

// ---- conditions on texts and dates ------------------------------------------------------

// A LIKE pattern (quotes doubled, "%" and "_" left as wildcards) that finds text at the end
// of a line of a memo, a carriage return and a line feed after it:
// "'%text' + CHAR(13) + CHAR(10) + '%'" / "'%' || 'text' || CHR(13) || CHR(10) || '%'".
std::string LineEndPattern(sql::Dialect d, std::string_view text);
// A date column compared with a date by op, which must be one of the six comparison
// operators: "CONVERT(Char(10), col, 111) op 'yyyy/mm/dd'" (text in date order) /
// "col op TO_DATE('yyyy-mm-dd','YYYY-MM-DD')".
std::string DateCompare(sql::Dialect d, std::string_view col, std::string_view op, Date date);

// A caller's number as a numeric literal, written with a dot whatever the host's decimal sign;
// a text that is not a number is a type mismatch.
std::string NumberLiteral(std::string_view text);
// A date column's comparison value from a text: "'text'" on SQL Server, "TO_DATE('text','YYYY-MM-DD')"
// on Oracle. The text is quoted as it stands; one that is not yyyy-mm-dd is for the database to refuse.
std::string IsoDateText(sql::Dialect d, std::string_view text);

// ---- Oracle's raw forms of SQL expressions (never caller values) --------------------------

// "HEXTORAW(RAWTOHEX(expression))": the raw bytes of a text expression.
std::string RawOfText(std::string_view expression, Blanks b = {});
// "HEXTOCHAR(RAWTOHEX(col))": a raw column read as text.
std::string RawAsText(std::string_view col, Blanks b = {});
// "RTRIM(LTRIM(HEXTOCHAR(col),' '),' ')": a raw column read as text without blanks at
// either end.
std::string TrimmedRawAsText(std::string_view col);
// "UPPER(TRIM(HEXTOCHAR(RAWTOHEX(col))))": a raw column read as text without blanks at either
// end, upper-cased, for a comparison that ignores both.
std::string UpperRawAsText(std::string_view col);

// ---- table hints --------------------------------------------------------------------------

// A read through the named index: the table hint " WITH (index (name))" on SQL Server; Oracle
// names none and writes oracle_text in its place.
std::string IndexHint(sql::Dialect d, std::string_view index, std::string_view oracle_text, Blanks b = {});

// ---- row limit ----------------------------------------------------------------------------

// The head of a statement that returns at most n rows: select & " TOP n " on SQL Server,
// select & " /*+ FIRST_ROWS */ " on Oracle (LimitRows then cuts the rows).
std::string LimitedSelect(sql::Dialect d, std::string_view select, int32_t n, Blanks b = {});
// The same for DISTINCT rows: select & " distinct TOP n " / select & " /*+ FIRST_ROWS */ distinct ".
std::string LimitedDistinct(sql::Dialect d, std::string_view select, int32_t n);
// A scalar sub-select of the first row it meets, in no order:
// "(SELECT TOP 1 item FROM source WHERE condition)" /
// "(SELECT item FROM source WHERE condition AND ROWNUM = 1)".
std::string FirstRowOf(sql::Dialect d, std::string_view item, std::string_view source, std::string_view condition);
// The head of a statement limited to n rows without an optimiser hint: select & " TOP n " on SQL
// Server, select & " " on Oracle (LimitRows then cuts the rows).
std::string TopSelect(sql::Dialect d, std::string_view select, int32_t n);
// The rows of a limited statement sorted again by order (" ORDER BY ..."), as the outer query:
// "SELECT * FROM (sql) AS page ORDER BY ..." / "select * from (sql) ORDER BY ...".
std::string Resorted(sql::Dialect d, const std::string& sql, std::string_view order);
// Oracle has no TOP: n above 0 wraps the statement as "select * from (...) where rownum <= n";
// SQL Server statements are returned as they are.
std::string LimitRows(sql::Dialect d, const std::string& sql, int32_t n);

// ---- column reads -------------------------------------------------------------------------

// How one dialect reads a column.
enum class Read {
  kBare,        // the column as stored
  kChar,        // SQL Server: CONVERT(char(width),col), or convert(char,col) (30 characters) for width 0
  kHex,         // Oracle: HEXTOCHAR(RAWTOHEX(col))
  kTrimmedHex,  // Oracle: RTRIM(LTRIM(HEXTOCHAR(col),' '),' '), blanks removed at both ends
};

// Short names for the column tables.
inline constexpr Read kBare = Read::kBare;
inline constexpr Read kChar = Read::kChar;
inline constexpr Read kHex = Read::kHex;
inline constexpr Read kTrim = Read::kTrimmedHex;

// One item of a select list: the column and how each dialect reads it.
struct ColumnRead {
  std::string_view column;        // as the statement names it, maybe qualified ("R.code_part1")
  Read sql_server = Read::kBare;
  int width = 0;                  // of the SQL Server char form
  Read oracle = Read::kBare;
  std::string_view alias = {};    // the result's name; the column's own name when empty
  // An item that the statement spells out in full, used as it stands in that dialect.
  std::string_view sql_server_text = {};
  std::string_view oracle_text = {};
};

// Whether Oracle reads the columns as their reads say, or every one as stored (a listing
// whose recordset hands the raw bytes over).
enum class OracleReads { kAsRead, kAsStored };

// A column read as fixed text of its catalogue width on SQL Server, "CONVERT(char(n),col)",
// and as the oracle read says on Oracle. The column may be qualified ("B.box_number"); the
// catalogue knows it by the name after the dot.
consteval ColumnRead CharColumn(std::string_view table, std::string_view column, Read oracle = Read::kHex,
                                std::string_view alias = {}) {
  return {column, Read::kChar, ColumnWidth(table, column.substr(column.rfind('.') + 1)), oracle, alias};
}

// "item, item, ..." in the given order.
std::string SelectList(sql::Dialect d, std::span<const ColumnRead> columns,
                       OracleReads oracle = OracleReads::kAsRead);
// The same appended to out, with the given text between the items.
void AppendSelectList(std::string& out, sql::Dialect d, std::span<const ColumnRead> columns, std::string_view comma,
                      OracleReads oracle = OracleReads::kAsRead);

// Reads key column col as text of width n under its own name (or alias):
// "CONVERT(char(n),col) as col" / "HEXTOCHAR(RAWTOHEX(col)) as col".
std::string KeyColumn(sql::Dialect d, std::string_view col, int width);
std::string KeyColumnAs(sql::Dialect d, std::string_view col, int width, std::string_view alias);

// A column of a table that several statements read, in a place of its own in each (0: not
// read there); places count from 1.
struct PlacedColumn {
  ColumnRead read;
  int place[2];
};

// The reads of the columns that statement `which` (0 or 1) reads, in their place order.
std::vector<ColumnRead> InPlaceOrder(std::span<const PlacedColumn> table, int which);

// ---- outer joins --------------------------------------------------------------------------

// A table joined so that rows of the first table without a partner stay in the result.
struct OuterJoin {
  std::string table;               // the full table name
  std::string_view alias;          // may be empty
  std::string_view sql_server_on;  // the ON condition of "LEFT OUTER JOIN"
  std::string_view oracle_where;   // the same condition with (+) on the joined side
};

// The FROM clause over a first table and its outer joins, and the join conditions the WHERE
// clause must hold: SQL Server "FROM t AS a LEFT OUTER JOIN u AS b ON ..." with no
// conditions left over; Oracle "FROM t a, u b" with the conditions joined by " and ".
struct FromClause {
  std::string from;
  std::string join_conditions;
  std::string where_word = " WHERE ";

  // " WHERE " and the join conditions (if any) and the filter, joined by " and ".
  std::string Where(const std::string& filter) const;
};

// How a statement spells its joined FROM clause; the default is OuterJoined's own form.
struct JoinSpelling {
  std::string_view from = "FROM ";
  std::string_view as = " AS ";                 // SQL Server, before an alias
  std::string_view left_join = " LEFT OUTER JOIN ";
  std::string_view on = " ON ";
  std::string_view comma = ", ";                // Oracle, between the tables
  std::string_view where = " WHERE ";           // FromClause::Where's keyword
};

FromClause OuterJoined(sql::Dialect d, const std::string& table, std::string_view alias,
                       std::span<const OuterJoin> joins, const JoinSpelling& spelling = {});

}  // namespace nw
