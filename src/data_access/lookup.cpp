/*
 * Turns a Lookup definition and a call's values into one SQL statement, opens it, and gives the
 * answer as a recordset, a text or a count. Each RunLookup form works inside WithFailureHandler
 * and calls Open, which switches the engine, has LookupStatement write the SQL for that dialect
 * and adds the trace line. LookupStatement gets the conditions from KeyFilter, which has
 * KeyConditionText write each one. The definition is never changed, so one constant can serve any
 * number of calls.
 */
#include "data_access/lookup.h"

#include <vector>

#include "automation/convert.h"
#include "calvexinary/buslogic.h"
#include "calvexinary/error.h"
#include "component/failure.h"
#include "component/host_services.h"
#include "component/prefix.h"
#include "component/sql_frame.h"

namespace nw {

namespace {

bool IsOracle(sql::Dialect d) { return d == sql::Dialect::kOracle; }

// Shared tables keep their plain name whatever the prefix is; the other two homes build the name
// from the caller's prefix.
std::string TableName(const TableRef& t, std::string_view prefix) {
  switch (t.home) {
    case Home::kPrefixed:
      return PrefixedTable(prefix, t.name);
    case Home::kBarePrefixed:
      return BareTable(prefix, t.name);
    case Home::kShared:
      break;
  }
  return std::string(t.name);
}

// The caller's text as the condition's key.
std::string KeyOf(sql::Dialect d, const KeyCondition& k, std::string_view given) {
  std::string text(given);
  switch (k.text) {
    case KeyText::kAsGiven:
      return text;
    case KeyText::kNumber:
      // Format leaves a text that is no number as it is, so this form has to reject such a key
      // itself with a type mismatch.
      if (!ParseNumber(text)) RaiseError(kErrTypeMismatch, kComponentSource);
      return Format(Variant(text), k.digits);
    case KeyText::kLastDigits:
      // With the digits "00000", "123" becomes 00123 and "1234567" becomes 34567 on Oracle. On SQL
      // Server nothing is cut: the format only fills up, and a longer number keeps all its digits.
      if (IsOracle(d)) text = Right(std::string(k.digits) + text, static_cast<int64_t>(k.digits.size()));
      return Format(Variant(text), k.digits);
    case KeyText::kDigits:
      return Format(Variant(text), k.digits);
    case KeyText::kFirstThree:
      // Cutting comes before trimming, so "ABCDE" gives "ABC" and "AB  C" gives "AB".
      return Trim(Fitted(text, 3, Fit::kCut));
  }
  return text;
}

}  // namespace

std::string KeyConditionText(sql::Dialect d, const KeyCondition& k, std::string_view given) {
  const std::string col(k.column);
  // The star is tested before the key is formatted, as a numeric key form would raise an error on
  // "*".
  if (k.star == Star::kEveryRow && given == "*") return KeyAll(d, col, k.width);
  const std::string key = KeyOf(d, k, given);
  switch (k.form) {
    case KeyForm::kRaw:
      return col + " = " + RawKey(d, key, k.width, Fit::kFilled, k.blanks);
    case KeyForm::kEncoded:
      return col + " = " + KeyLiteral(d, key, k.width);
    case KeyForm::kEncodedOnOracle:
      if (IsOracle(d)) return col + " = " + KeyLiteral(d, key, k.width);
      return col + " = " + RawKey(d, key, k.width, Fit::kFilled, k.blanks);
    case KeyForm::kText:
      return col + " = " + (IsOracle(d) ? RawKey(d, key, 0, Fit::kAsIs) : QuotedText(key));
    case KeyForm::kString:
      return col + " = " + StringLiteral(d, key);
    case KeyForm::kAbove:
      // The range forms fit the key with kExact where the equality forms use kFilled. A between
      // condition takes its lower bound from the caller and its upper bound from the definition.
      return col + " > " + RawKey(d, key, k.width, Fit::kExact, k.blanks);
    case KeyForm::kBelow:
      return col + " < " + RawKey(d, key, k.width, Fit::kExact, k.blanks);
    case KeyForm::kBetween:
      return col + " between " + RawKey(d, key, k.width, Fit::kExact, k.blanks) + " and " +
             RawKey(d, k.fixed_high, k.width, Fit::kExact, k.blanks);
  }
  return col;
}

namespace {

// The key conditions joined, those whose key is absent left out.
std::string KeyFilter(sql::Dialect d, const Lookup& def, const LookupCall& call) {
  std::string filter;
  for (size_t i = 0; i < std::size(def.keys); ++i) {
    const KeyCondition& k = def.keys[i];
    // The list has a fixed size, and the first entry without a column ends it; conditions placed
    // after a gap would not be seen.
    if (k.column.empty()) break;
    std::optional<std::string_view> given;
    if (!k.fixed.empty()) {
      given = k.fixed;
    } else if (k.key == kPrefixKey) {
      given = call.prefix;
    } else {
      // A condition uses its own index unless it names another key. Fixed conditions count too:
      // with a fixed one in the middle of three, the third reads keys[2].
      given = call.keys[k.key == kOwnPlace ? i : static_cast<size_t>(k.key)];
    }
    // Only an absent key or a "*" under kNoFilter removes the condition. An empty text is a
    // present key and is still compared.
    if (!given || (k.star == Star::kNoFilter && *given == "*")) continue;
    // A condition's own lead-in replaces the usual joining word and is written even when it is the
    // first condition.
    if (!k.before.empty()) {
      filter += k.before;
    } else if (!filter.empty()) {
      filter += def.spelling.and_keys;
    }
    filter += KeyConditionText(d, k, *given);
  }
  return filter;
}

// A join that compares with a raw text needs that text encoded between its two halves; without one
// the ready condition is used.
std::string OracleJoinCondition(const JoinedTable& j) {
  const RawCondition& r = j.oracle_raw;
  if (r.text.empty()) return std::string(j.oracle);
  return std::string(r.before) + RawOfText(r.text, r.blanks) + std::string(r.after);
}

}  // namespace

std::string LookupStatement(sql::Dialect d, const Lookup& def, const LookupCall& call) {
  const bool oracle = IsOracle(d);
  const Spelling& words = def.spelling;
  const std::string keys = KeyFilter(d, def, call);

  // The span may point into this vector, so it has to live until the select list is written.
  std::vector<ColumnRead> placed;
  std::span<const ColumnRead> columns = def.columns.list;
  // A separate Oracle list wins over both other sources; the placed columns are used only when it
  // does not apply.
  if (oracle && !def.oracle_columns.empty()) {
    columns = def.oracle_columns;
  } else if (!def.columns.placed.empty()) {
    placed = InPlaceOrder(def.columns.placed, def.columns.place);
    columns = placed;
  }
  std::string sql;
  sql.reserve(512);
  sql += words.select;
  AppendSelectList(sql, d, columns, words.comma);

  // Oracle's join conditions, alive as long as the joins that point at them.
  std::vector<std::string> oracle_on;
  // All conditions are stored before the first join refers to one, because a growing vector would
  // move the texts. The first join without a table name ends the list.
  for (const JoinedTable& j : def.joins) {
    if (j.table.name.empty()) break;
    oracle_on.push_back(OracleJoinCondition(j));
  }
  std::vector<OuterJoin> joins;
  for (size_t i = 0; i < oracle_on.size(); ++i) {
    const JoinedTable& j = def.joins[i];
    joins.push_back({TableName(j.table, call.prefix), j.table.alias, j.sql_server, oracle_on[i]});
  }
  const std::string table = TableName(def.table, call.prefix);
  std::string join_conditions;
  // In the listed form the tables stand side by side after a comma and every join condition moves
  // to the where clause. Otherwise OuterJoined decides what belongs in the from clause and what is
  // left for the where clause.
  if (def.join_form == JoinForm::kListed) {
    sql += " " + std::string(words.join.from) + table;
    for (const OuterJoin& j : joins) {
      sql += std::string(words.join.comma) + j.table;
      if (!join_conditions.empty()) join_conditions += words.and_joins;
      join_conditions += oracle ? j.oracle_where : j.sql_server_on;
    }
  } else {
    FromClause from = OuterJoined(d, table, def.table.alias, joins, words.join);
    sql += " " + from.from;
    join_conditions = from.join_conditions;
  }
  if (!def.sql_server_index.empty())
    sql += IndexHint(d, TableName({def.sql_server_index, def.table.home}, call.prefix), "", {.capitals = true});

  // Join conditions come first, then the keys. The linking word is added only when both are there,
  // and the where only when at least one is, so a lookup without either reads the whole table.
  std::string filter = join_conditions;
  if (!filter.empty() && !keys.empty()) filter += words.and_joins;
  filter += keys;
  if (!filter.empty()) sql += std::string(words.join.where) + filter;
  // SQL Server falls back to the common ending when it has none of its own. The order text must
  // come last in the statement.
  sql += oracle ? def.end : (def.sql_server_end.empty() ? def.end : def.sql_server_end);
  sql += def.order;
  return sql;
}

namespace {

RecordsetPtr Open(BusLogic& self, const Lookup& def, const LookupCall& call) {
  if (!def.first_trace.empty()) TraceMsg(std::string(def.first_trace));
  SqlFrame frame(self);
  const std::string sql = LookupStatement(frame.dialect(), def, call);
  if (def.trace_name.empty()) return OpenStandardRecordset(sql, call.connection);
  std::string line = std::string(def.trace_name) + "(";
  // The trace shows the keys up to the first absent one, for example Name(123, D) -> select ...,
  // where Name is the definition's trace name.
  for (size_t i = 0; i < std::size(call.keys) && call.keys[i]; ++i) {
    if (i > 0) line += ", ";
    line += *call.keys[i];
  }
  return OpenStandardRecordset(sql, call.connection, line + ") -> " + sql);
}

// The definition's fields of the current row, one after the other.
std::string RowText(ado::Recordset& rs, const Lookup& def) {
  std::string text;
  for (std::string_view field : def.fields) {
    if (field.empty()) break;
    std::string value = FieldText(rs.Collect(Variant(std::string(field))));
    text += def.trim ? Trim(value) : value;
  }
  return text;
}

}  // namespace

// The recordset is handed over open, so closing it is up to the caller.
template <>
RecordsetPtr RunLookup<RecordsetPtr>(BusLogic& self, const Lookup& def, const LookupCall& call) {
  return WithFailureHandler(def.label, call.error, [&] { return Open(self, def, call); });
}

template <>
std::string RunLookup<std::string>(BusLogic& self, const Lookup& def, const LookupCall& call) {
  return WithFailureHandler(
      def.label, call.error,
      [&] {
        RecordsetPtr rs = Open(self, def, call);
        std::string text;
        // The end test must come before MoveFirst, which raises an error on an empty ADO
        // recordset. The no_row text is given only when a first row was asked for; under kEveryRow
        // no rows give an empty text. A failure has its own answer, on_failure, so callers can
        // tell it from an empty result if the two texts differ.
        if (rs->Eof()) {
          text = def.answer == Answer::kFirstRow ? std::string(def.no_row) : "";
        } else if (def.answer == Answer::kEveryRow) {
          for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) text += RowText(*rs, def);
        } else {
          rs->MoveFirst();
          text = RowText(*rs, def);
          // The rewording applies to text read from a row and never to no_row.
          if (def.wording) text = def.wording(text);
        }
        rs->Close();
        return text;
      },
      std::string(def.on_failure));
}

template <>
int16_t RunLookup<int16_t>(BusLogic& self, const Lookup& def, const LookupCall& call) {
  return WithFailureHandler(def.label, call.error, [&] {
    RecordsetPtr rs = Open(self, def, call);
    // Only the first field of the current row is read and there is no test for an empty result, so
    // the definition must be a query that always yields a row, such as a count. The value has to
    // fit 16 bits, at most 32767.
    int16_t count = CInt(rs->Collect(Variant(std::string(def.fields[0]))));
    rs->Close();
    return count;
  });
}

}  // namespace nw
