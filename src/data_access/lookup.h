#pragma once
// Lookups as data. Most of BusLogic's lookups send one statement: columns of a table and of
// the tables joined to it, the rows whose key columns hold the caller's keys, in an order.
// Each such lookup is a Lookup definition, and one runner builds its statement in the
// engine's dialect, traces it, opens the standard recordset on the caller's connection and
// answers the recordset or a value of its rows, behind the method's failure handler.
//
// Every statement keeps the spelling it has always had, to the byte. Where one departs from
// the common form (lower-case words, a blank too many or too few, a literal of another
// form), its definition says so in a field of its own, so each quirk stays visible.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "component/sql_frame.h"
#include "component/statement.h"

namespace nw {

// ---- tables -------------------------------------------------------------------------------

// Where a table lives.
enum class Home {
  kShared,        // its name as it stands: "std_space"
  kPrefixed,      // the caller's prefix, which carries its separator, before the name: "ABC_file"
  kBarePrefixed,  // the caller's bare prefix, "_" and the name: "ABC_doc"
};

struct TableRef {
  std::string_view name = {};
  Home home = Home::kShared;
  std::string_view alias = {};
};

constexpr TableRef Shared(std::string_view name, std::string_view alias = {}) {
  return {name, Home::kShared, alias};
}
constexpr TableRef Prefixed(std::string_view name, std::string_view alias = {}) {
  return {name, Home::kPrefixed, alias};
}

// An Oracle condition that compares the raw bytes of a text expression:
// before & RawOfText(text, blanks) & after.
struct RawCondition {
  std::string_view before = {};
  std::string_view text = {};
  std::string_view after = {};
  Blanks blanks = {};
};

// A table joined to the first one, with its condition in each dialect.
struct JoinedTable {
  TableRef table = {};
  std::string_view sql_server = {};  // the ON condition; for listed tables, the WHERE condition
  std::string_view oracle = {};      // the WHERE condition, "(+)" on the joined side of an outer join
  RawCondition oracle_raw = {};  // in place of oracle, when the condition compares a raw text
};

enum class JoinForm {
  kInFrom,  // SQL Server joins in FROM as the spelling says; Oracle lists the tables
  kListed,  // both dialects list the tables ("a,b") and hold the conditions in WHERE
};

// ---- key conditions -------------------------------------------------------------------

// How a key column is compared with its key (the literals are statement.h's).
enum class KeyForm {
  // "col = " RawKey(key, n, Fit::kFilled): "convert(binary(n),'key' & n blanks')" on SQL
  // Server, the raw bytes of the key fitted to n on Oracle
  kRaw,
  // "col = " KeyLiteral(key, n): every byte encoded, padded to n, never cut
  kEncoded,
  // kRaw on SQL Server, kEncoded on Oracle
  kEncodedOnOracle,
  // "col = 'key'" on SQL Server, "col = " RawKey(key, 0, Fit::kAsIs) on Oracle: the key as
  // it is, quotes doubled
  kText,
  // "col = " StringLiteral(key), the public string literal
  kString,
  // "col > " / "col < " RawKey(key, n, Fit::kExact): with both, the bounds of a class of keys
  kAbove,
  kBelow,
  // "col between " RawKey(key) " and " RawKey(high key), both fitted to n
  kBetween,
};

// What the key "*" asks for.
enum class Star {
  kKey,       // nothing special: a key like any other
  kEveryRow,  // every row: KeyAll, the column above the key of n blanks
  kNoFilter,  // the condition is left out
};

// How the caller's text becomes the key.
enum class KeyText {
  kAsGiven,
  kNumber,      // a number written with the digits pattern; a text that is not one is error 13
  kDigits,      // written with the digits pattern, unchecked (a text that is not a number stays)
  kLastDigits,  // Oracle first keeps the last characters of the zero-filled text; then kDigits
  kFirstThree,  // its first three characters without blanks at either end
};

// Which key of the call a condition compares with.
inline constexpr int kOwnPlace = -1;   // the condition's own place among the conditions
inline constexpr int kPrefixKey = -2;  // the caller's database prefix

struct KeyCondition {
  std::string_view column = {};  // as the statement names it
  int width = 0;
  KeyForm form = KeyForm::kRaw;
  Star star = Star::kKey;
  int key = kOwnPlace;
  KeyText text = KeyText::kAsGiven;
  std::string_view digits = {};      // the pattern of kNumber, kDigits and kLastDigits
  std::string_view fixed = {};       // the definition's own key in place of the caller's
  std::string_view fixed_high = {};  // kBetween's upper key
  Blanks blanks = {};                // the form's own blanks
  std::string_view before = {};      // written before it in place of the spelling's joiner
};

// The condition on a column at the width the column catalogue gives it in table (the column
// named after any "alias." qualifier); the rest as in k.
consteval KeyCondition Key(std::string_view table, std::string_view column, KeyCondition k = {}) {
  k.column = column;
  k.width = ColumnWidth(table, column.substr(column.rfind('.') + 1));
  return k;
}

// The condition in dialect d for the key (the caller's text, before KeyText reads it).
std::string KeyConditionText(sql::Dialect d, const KeyCondition& k, std::string_view key);

// ---- the statement's words ------------------------------------------------------------------

struct Spelling {
  std::string_view select = "SELECT ";
  std::string_view comma = ", ";        // between the columns
  JoinSpelling join = {};               // FROM, AS, the join words, WHERE
  std::string_view and_keys = " AND ";  // between the key conditions
  std::string_view and_joins = " and ";  // between the join conditions and the keys
};

// The words of the statements written in lower case: "select ... From ... where ...".
inline constexpr Spelling kLowerCase = {.select = "select ", .join = {.from = "From ", .where = " where "}};

// ---- columns and answers ----------------------------------------------------------------

// The columns a lookup reads: a list in its order, or the columns of a placed table that have
// a place in statement `place`, in place order.
struct Columns {
  std::span<const ColumnRead> list = {};
  std::span<const PlacedColumn> placed = {};
  int place = 0;
};

enum class Answer {
  kRecordset,  // the open recordset
  kFirstRow,   // the fields of the first row as one text (Null adds nothing)
  kEveryRow,   // the fields of every row as one text
  kCount,      // the field of the first row as a whole number of 16 bits; a count has its row
};

// Turns the text of the first row into the answer.
using Wording = std::string (*)(const std::string& text);

// ---- the definition -----------------------------------------------------------------------

// The statement: select & the columns & " " & FROM the table, its joins and SQL Server's
// index hint, then WHERE the join conditions and the key conditions (when there are any),
// then the end and the order.
struct Lookup {
  std::string_view label = {};       // the failure label, " GetSpaceRecord:"
  std::string_view first_trace = {};  // traced before the engine switch
  TableRef table = {};
  Columns columns = {};
  std::span<const ColumnRead> oracle_columns = {};  // Oracle's own list, when it reads others
  std::string_view sql_server_index = {};           // a table hint: the index after the prefix
  JoinForm join_form = JoinForm::kInFrom;
  JoinedTable joins[6] = {};
  KeyCondition keys[4] = {};
  std::string_view order = {};  // " ORDER BY ..."
  // Text some statements have always had before their order: end in both dialects, or
  // sql_server_end on SQL Server alone.
  std::string_view sql_server_end = {};
  std::string_view end = {};
  Spelling spelling = {};
  // The trace line: the statement, or "name(key, key) -> statement" when a name is given.
  std::string_view trace_name = {};

  Answer answer = Answer::kRecordset;
  std::string_view fields[2] = {};  // of kFirstRow, kEveryRow and kCount
  bool trim = false;                // each field's text without blanks at either end
  std::string_view no_row = {};     // kFirstRow's answer without a row
  Wording wording = nullptr;        // kFirstRow: the row's text into the answer
  std::string_view on_failure = {};  // the text answer after a failure
};

// ---- running it ---------------------------------------------------------------------------

// The caller's side: the database prefix (for prefixed tables and kPrefixKey), the keys in
// the conditions' order (an absent key leaves its conditions out; no condition left, no
// WHERE), the connection and the optional strError.
struct LookupCall {
  std::string_view prefix = {};
  std::optional<std::string_view> keys[4] = {};
  ConnectionPtr connection = nullptr;
  Variant* error = nullptr;
};

// The definition's statement in dialect d. The keys are read before the tables' prefix is
// checked, so a key that is not a number fails first.
std::string LookupStatement(sql::Dialect d, const Lookup& def, const LookupCall& call);

// The runner: the engine switch, the statement, its trace, the standard recordset and the
// answer the definition names, R being RecordsetPtr (kRecordset), std::string (kFirstRow,
// kEveryRow) or int16_t (kCount). A failure is reported under the definition's label and
// answers nullptr, on_failure or 0.
template <class R>
R RunLookup(BusLogic& self, const Lookup& def, const LookupCall& call);

}  // namespace nw
