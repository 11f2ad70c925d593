/*
 * Turns caller values, column descriptions and joins into SQL text for SQL Server or Oracle; it
 * runs no statement and keeps no state. A text value is normally fitted to its width first, then
 * has its quotes doubled or is turned into hex, and is wrapped in a literal or conversion last.
 * Column names, expressions, operators and ready hex go in unchanged, so callers must not pass raw
 * user text there. Row limits are split on Oracle: the select builders add at most a hint, and
 * LimitRows adds the real bound.
 */
#include "component/statement.h"

#include <algorithm>
#include <charconv>

#include "automation/convert.h"
#include "automation/dates.h"
#include "calvexinary/error.h"
#include "component/failure.h"
#include "component/literals.h"

namespace nw {

namespace {

bool IsOracle(sql::Dialect d) { return d == sql::Dialect::kOracle; }

// A caller's text as a statement takes it: error 5 past the widest text value either server
// holds, before anything is built from it.
std::string_view Bounded(std::string_view text) {
  // The count is taken before quotes are doubled or blanks added, so the finished literal can be
  // longer than the limit.
  if (text.size() > kMaxTextValue) {
    RaiseError(kErrInvalidProcCall, kComponentSource,
               "Text too long: give at most " + std::to_string(kMaxTextValue) + " characters");
  }
  return text;
}

std::string Doubled(std::string_view text) { return Replace(text, "'", "''"); }

std::string_view OwnName(std::string_view column) {
  size_t dot = column.rfind('.');
  return dot == std::string_view::npos ? column : column.substr(dot + 1);
}

// "convert(binary(n),'text')" with the statement's own blanks.
std::string BinaryConversion(int width, std::string_view quoted_text, Blanks b) {
  // quoted_text must arrive with its quotes already doubled; nothing is escaped here.
  return (b.capitals ? "CONVERT(BINARY(" : "convert(binary(") + std::to_string(width) + ")," +
         (b.after_comma ? " '" : "'") + std::string(quoted_text) + (b.before_close ? "' )" : "')");
}

void AppendRawAsText(std::string& out, std::string_view col, Blanks b) {
  out.append(b.inside ? "HEXTOCHAR( RAWTOHEX(" : "HEXTOCHAR(RAWTOHEX(").append(col).append(b.inside ? ") )" : "))");
}

void AppendTrimmedRawAsText(std::string& out, std::string_view col) {
  out.append("RTRIM(LTRIM(HEXTOCHAR(").append(col).append("),' '),' ')");
}

// Appends in place: a lookup's select list is built on every call.
void AppendSelectItem(std::string& out, sql::Dialect d, const ColumnRead& c, OracleReads reads) {
  const bool oracle = IsOracle(d);
  // A column with ready text for this engine skips everything below, so that text must carry its
  // own alias.
  std::string_view verbatim = oracle ? c.oracle_text : c.sql_server_text;
  if (!verbatim.empty()) {
    out += verbatim;
    return;
  }
  const std::string_view col = c.column;
  const std::string_view name = c.alias.empty() ? OwnName(c.column) : c.alias;
  // The reads argument matters on Oracle only: kAsStored overrides the column's own Oracle read
  // and selects it unconverted.
  const Read read = !oracle ? c.sql_server : reads == OracleReads::kAsStored ? Read::kBare : c.oracle;
  switch (read) {
    case Read::kChar:
      // Without a length, SQL Server's convert to char gives 30 characters.
      if (c.width == 0) {
        out.append("convert(char,").append(col).append(")");
      } else {
        out.append("CONVERT(char(").append(std::to_string(c.width)).append("),").append(col).append(")");
      }
      break;
    case Read::kHex:
      AppendRawAsText(out, col, {});
      break;
    case Read::kTrimmedHex:
      AppendTrimmedRawAsText(out, col);
      break;
    case Read::kBare:
      out += col;
      // A bare column keeps its own name, so it needs no "as"; a converted one would otherwise
      // have none.
      if (c.alias.empty()) return;
      break;
  }
  out.append(" as ").append(name);
}

}  // namespace

// With width 5, "AB" stays "AB" for kAsIs and kCut, gets three blanks for kPadded and kExact, and
// five blanks for kFilled. "ABCDEFG" is cut to "ABCDE" by kCut and kExact only; kFilled makes it
// 12 characters and leaves the cut to the server's conversion. A width of 0 or less switches
// fitting off, even for kCut.
std::string Fitted(std::string_view text, int width, Fit fit) {
  // Only a text that is not cut to the width can be too long.
  if (width <= 0) return std::string(Bounded(text));
  switch (fit) {
    case Fit::kAsIs:
      break;
    case Fit::kPadded:
      return PadRight(Bounded(text), width);
    case Fit::kCut:
      return Left(text, width);
    case Fit::kExact:
      return PadRight(Left(text, width), width);
    case Fit::kFilled:
      return std::string(Bounded(text)) + Space(width);
  }
  return std::string(Bounded(text));
}

std::string QuotedText(std::string_view text, int width, Fit fit) {
  // Fitting comes before doubling, so width counts the caller's characters. The other way round, a
  // cut could split a doubled quote and leave the literal open.
  return "'" + Doubled(Fitted(text, width, fit)) + "'";
}

std::string CharCast(std::string_view text, int width) {
  return "CAST(" + QuotedText(text) + " AS Char(" + std::to_string(width) + "))";
}

// The hex goes in unchecked, so callers pass digits they made themselves. The closing blank
// separates the literal from whatever is appended next.
std::string BinaryLiteral(sql::Dialect dialect, std::string_view hex) {
  if (!IsOracle(dialect)) return "0x" + std::string(hex) + " ";
  return "HEXTORAW('" + std::string(hex) + "') ";
}

// Oracle gets the digits as a character literal, not as a raw value, which suits a comparison with
// hex text.
std::string HexTextLiteral(sql::Dialect dialect, std::string_view hex) {
  if (!IsOracle(dialect)) return "0x" + std::string(hex) + " ";
  return "'" + std::string(hex) + "' ";
}

std::string StringLiteral(sql::Dialect dialect, std::string_view text) {
  if (!IsOracle(dialect)) return QuotedText(text) + " ";
  return BinaryLiteral(dialect, HexKeepingPercent(Bounded(text)));
}

std::string TextValue(sql::Dialect dialect, std::string_view text, int width) {
  // Padding comes before the hex form, so the blanks are encoded as well. "A%" at width 3 becomes
  // 412520 on Oracle; here "%" is an ordinary byte, unlike in StringLiteral.
  const std::string padded = Fitted(text, width, Fit::kPadded);
  if (!IsOracle(dialect)) return QuotedText(padded) + " ";
  return BinaryLiteral(dialect, HexOfBytes(padded));
}

std::string DateLiteral(sql::Dialect dialect, Date date) {
  if (!IsOracle(dialect)) return "convert(datetime, '" + FormatWindowsPattern(date, "yyyy-MM-dd") + "') ";
  return "to_date('" + FormatWindowsPattern(date, "dd-MMM-yyyy") + "') ";
}

std::string KeyLiteral(sql::Dialect dialect, std::string_view text, int width, Fit fit) {
  return BinaryLiteral(dialect, HexOfBytes(Fitted(text, width, fit)));
}

std::string RawKey(sql::Dialect d, std::string_view text, int width, Fit fit, Blanks b) {
  // HEXTORAW has no width to cut a filled text down to, so kFilled becomes kExact here and the key
  // has exactly width characters.
  if (IsOracle(d)) return RawOfText(QuotedText(text, width, fit == Fit::kFilled ? Fit::kExact : fit), b);
  // A binary(n) conversion cuts a longer text and pads a shorter one with zero bytes. kFilled adds
  // enough blanks to prevent the zeros: "AB" at width 4 becomes 41422020 instead of 41420000.
  return BinaryConversion(width, Doubled(Fitted(text, width, fit)), b);
}

std::string VarRawKey(sql::Dialect d, std::string_view text, int width, Fit fit) {
  if (IsOracle(d)) return RawKey(d, text, width, fit);
  // varbinary adds no zero bytes, so a text shorter than width keeps its length.
  return "convert(varbinary(" + std::to_string(width) + "),'" + Doubled(Fitted(text, width, fit)) + "')";
}

std::string LowestKey(sql::Dialect d, int width) {
  // Two digits make one byte, so width 3 gives six zeros. On SQL Server, converting the empty text
  // gives the same bytes through zero padding.
  if (IsOracle(d)) return BinaryLiteral(d, std::string(2 * static_cast<size_t>(width), '0'));
  return BinaryConversion(width, "", {});
}

std::string KeyEquals(sql::Dialect d, std::string_view col, std::string_view key, int width) {
  return std::string(col) + " = " + RawKey(d, key, width, Fit::kFilled);
}

std::string TextEquals(sql::Dialect d, std::string_view col, std::string_view text) {
  const std::string quoted = QuotedText(text);
  return std::string(col) + " = " + (IsOracle(d) ? RawOfText(quoted) : quoted);
}

std::string KeyAll(sql::Dialect d, std::string_view col, int width) {
  // The bound is width blanks here and width zero bytes on SQL Server. A key made only of blanks
  // is therefore left out on Oracle and included on SQL Server.
  if (IsOracle(d)) return std::string(col) + " > " + RawOfText(QuotedText(Space(width)));
  return std::string(col) + " > " + BinaryConversion(width, "", {.after_comma = true});
}

std::string LineEndPattern(sql::Dialect d, std::string_view text) {
  // Called only for its length check; the text itself is used below.
  Bounded(text);
  if (IsOracle(d)) return "'%' || '" + Doubled(text) + "' || CHR(13) || CHR(10) || '%'";
  return "'%" + Doubled(text) + "' + CHAR(13) + CHAR(10) + '%'";
}

std::string DateCompare(sql::Dialect d, std::string_view col, std::string_view op, Date date) {
  if (IsOracle(d)) {
    return std::string(col) + " " + std::string(op) + " TO_DATE('" + FormatWindowsPattern(date, "yyyy-MM-dd") +
           "','YYYY-MM-DD')";
  }
  // Style 111 writes the column as yyyy/mm/dd, where text order equals date order, and drops the
  // time of day. The date's pattern must keep the same layout, or the comparison fails.
  return "CONVERT(Char(10), " + std::string(col) + ", 111) " + std::string(op) + " '" +
         FormatWindowsPattern(date, "yyyy/MM/dd") + "'";
}

std::string NumberLiteral(std::string_view text) {
  char buf[64];
  // The number is parsed and written anew, so none of the caller's characters reach the statement:
  // "1.50" gives 1.5. to_chars ignores the locale, so the decimal sign is a point, and 64
  // characters hold the shortest form of any double.
  const auto end = std::to_chars(buf, buf + sizeof buf, CDbl(Variant(std::string(text)))).ptr;
  return std::string(buf, end);
}

// The text is quoted but not checked to be a date; a bad one is left for the server to refuse.
std::string IsoDateText(sql::Dialect d, std::string_view text) {
  if (IsOracle(d)) return "TO_DATE(" + QuotedText(text) + ",'YYYY-MM-DD')";
  return QuotedText(text);
}

// The expression is SQL and goes in as it stands, so a caller's text must go through QuotedText
// first. Here the server computes the hex, while BinaryLiteral takes it ready made.
std::string RawOfText(std::string_view expression, Blanks b) {
  if (b.inside) return "HEXTORAW(RAWTOHEX( " + std::string(expression) + " ))";
  return "HEXTORAW(RAWTOHEX(" + std::string(expression) + "))";
}

std::string RawAsText(std::string_view col, Blanks b) {
  std::string text;
  AppendRawAsText(text, col, b);
  return text;
}

std::string TrimmedRawAsText(std::string_view col) {
  std::string text;
  AppendTrimmedRawAsText(text, col);
  return text;
}

std::string UpperRawAsText(std::string_view col) { return "UPPER(TRIM(" + RawAsText(col) + "))"; }

std::string IndexHint(sql::Dialect d, std::string_view index, std::string_view oracle_text, Blanks b) {
  // Each engine uses only one of the two texts: index is ignored on Oracle, and oracle_text on SQL
  // Server.
  if (IsOracle(d)) return std::string(oracle_text);
  return (b.capitals ? " WITH (INDEX (" : " WITH (index (") + std::string(index) + "))";
}

std::string LimitedSelect(sql::Dialect d, std::string_view select, int32_t n, Blanks b) {
  // The hint only steers Oracle's optimizer and n is not used, so a real row limit has to come
  // from LimitRows or a ROWNUM condition.
  if (IsOracle(d)) return std::string(select) + " /*+ FIRST_ROWS */ ";
  return std::string(select) + (b.before_top ? "  TOP " : " TOP ") + std::to_string(n) + " ";
}

std::string LimitedDistinct(sql::Dialect d, std::string_view select, int32_t n) {
  // An Oracle hint is read only directly after the select keyword, so it stands before distinct;
  // T-SQL in turn wants distinct before TOP.
  if (IsOracle(d)) return std::string(select) + " /*+ FIRST_ROWS */ distinct ";
  return std::string(select) + " distinct TOP " + std::to_string(n) + " ";
}

std::string FirstRowOf(sql::Dialect d, std::string_view item, std::string_view source, std::string_view condition) {
  const std::string from = " FROM " + std::string(source) + " WHERE " + std::string(condition);
  // The condition is joined with "AND", so one containing an "or" must bring its own brackets, or
  // ROWNUM would bind to its last part only.
  if (IsOracle(d)) return "(SELECT " + std::string(item) + from + " AND ROWNUM = 1)";
  return "(SELECT TOP 1 " + std::string(item) + from + ")";
}

std::string TopSelect(sql::Dialect d, std::string_view select, int32_t n) {
  // Oracle gets neither limit nor hint; the finished statement has to pass through LimitRows,
  // which leaves SQL Server's text unchanged.
  if (IsOracle(d)) return std::string(select) + " ";
  return std::string(select) + " TOP " + std::to_string(n) + " ";
}

std::string Resorted(sql::Dialect d, const std::string& sql, std::string_view order) {
  if (IsOracle(d)) return "select * from (" + sql + ")" + std::string(order);
  // SQL Server requires a name for the inner select, and accepts an order by inside it only
  // together with TOP. The order text must begin with a blank, or it would run into "page".
  return "SELECT * FROM (" + sql + ") AS page" + std::string(order);
}

std::string LimitRows(sql::Dialect d, const std::string& sql, int32_t n) {
  if (!IsOracle(d) || n <= 0) return sql;
  // Oracle numbers rows before it sorts them, so the limit stands outside the ordered select;
  // within it, the first n rows found would be sorted instead of the first n in order. An n of 0
  // or less means no limit.
  return "select * from (" + sql + ") where rownum <= " + std::to_string(n);
}

std::string SelectList(sql::Dialect d, std::span<const ColumnRead> columns, OracleReads oracle) {
  std::string list;
  AppendSelectList(list, d, columns, ", ", oracle);
  return list;
}

void AppendSelectList(std::string& out, sql::Dialect d, std::span<const ColumnRead> columns, std::string_view comma,
                      OracleReads oracle) {
  for (size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) out += comma;
    AppendSelectItem(out, d, columns[i], oracle);
  }
}

// The column also serves as its alias and is not shortened to its own name, so a column with a
// table in front belongs in KeyColumnAs.
std::string KeyColumn(sql::Dialect d, std::string_view col, int width) { return KeyColumnAs(d, col, width, col); }

std::string KeyColumnAs(sql::Dialect d, std::string_view col, int width, std::string_view alias) {
  std::string item;
  AppendSelectItem(item, d, {col, kChar, width, kHex, alias}, OracleReads::kAsRead);
  return item;
}

// Places 2, 0 and 1 give the third column, then the first; the second is left out. The places in
// use must differ, since std::sort does not keep the order of equal ones, and which must be a
// valid index because it is not checked.
std::vector<ColumnRead> InPlaceOrder(std::span<const PlacedColumn> table, int which) {
  std::vector<const PlacedColumn*> placed;
  for (const PlacedColumn& c : table) {
    if (c.place[which] > 0) placed.push_back(&c);
  }
  std::sort(placed.begin(), placed.end(),
            [which](const PlacedColumn* a, const PlacedColumn* b) { return a->place[which] < b->place[which]; });
  std::vector<ColumnRead> reads;
  for (const PlacedColumn* c : placed) reads.push_back(c->read);
  return reads;
}

std::string FromClause::Where(const std::string& filter) const {
  if (join_conditions.empty()) return where_word + filter;
  // The filter must not be empty, and an "or" in it needs brackets, or its second half would
  // escape the join conditions.
  return where_word + join_conditions + " and " + filter;
}

FromClause OuterJoined(sql::Dialect d, const std::string& table, std::string_view alias,
                       std::span<const OuterJoin> joins, const JoinSpelling& spelling) {
  FromClause out;
  out.where_word = spelling.where;
  auto named = [](const std::string& t, std::string_view a, std::string_view as) {
    return a.empty() ? t : t + std::string(as) + std::string(a);
  };
  // Oracle's joins are a plain table list, with their conditions handed to Where through
  // join_conditions. A statement that skips Where would pair every row with every other. Aliases
  // follow a blank, since Oracle refuses "as" before a table alias.
  if (IsOracle(d)) {
    out.from = std::string(spelling.from) + named(table, alias, " ");
    for (const OuterJoin& j : joins) {
      out.from += std::string(spelling.comma) + named(j.table, j.alias, " ");
      if (!out.join_conditions.empty()) out.join_conditions += " and ";
      out.join_conditions += std::string(j.oracle_where);
    }
    return out;
  }
  // On SQL Server the conditions stand in the from text itself, so join_conditions stays empty and
  // Where adds the filter alone. The spelling's parts must bring their own blanks, as nothing is
  // added between them.
  out.from = std::string(spelling.from) + named(table, alias, spelling.as);
  for (const OuterJoin& j : joins)
    out.from += std::string(spelling.left_join) + named(j.table, j.alias, spelling.as) + std::string(spelling.on) +
                std::string(j.sql_server_on);
  return out;
}

}  // namespace nw
