// Assignment: a value stored into a column (INSERT, whose values fill every column in order
// when it lists none, UPDATE SET, INSERT ... SELECT) converts as the server converts it: dates
// are normalised (a quoted text as the statement is rewritten, any other value as the row is
// written), Oracle reads a quoted text bound for a RAW column as hex, and SQL Server
// pads a text to a char(n) column's width and reads an empty text bound for a date as its day
// zero. A value wider than its column is refused when a row is written, as the servers refuse
// it, on every road: stored values fit their columns, which the comparisons of padded
// conversions rely on. So are a column given two values and a row of too many or too few.
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "platform/sql/rewriter.h"

namespace nw::sql::rewrite {

namespace {
constexpr const char* kDayZero = "1900-01-01 00:00:00";

bool IsBlank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

bool IsLiteral(const Expr& e) { return e.type == ExprType::kString || e.type == ExprType::kHex; }
}  // namespace

void Rewriter::AssignTo(const std::string& table, const std::string& column, ExprPtr& value,
                        Kind value_kind) const {
  auto type = schema_.Column(table, column);
  if (!type) return;
  Kind k = KindOf(type->kind);
  if (k == Kind::kDate && rules_.empty_date_is_day_zero && IsStringLiteral(*value) && IsBlank(value->text)) {
    value = NewString(kDayZero, false, value->offset);
  }
  Expr target;
  target.type = ExprType::kColumn;
  target.text = column;
  Kind vk = value->type == ExprType::kString ? (value->raw_value ? Kind::kKey : Kind::kText) : Kind::kUnknown;
  ConvertOperand(value, vk, target, k);
  if (k == Kind::kDate && value_kind != Kind::kDate && value->type != ExprType::kNull && !IsStringLiteral(*value)) {
    value = Call1(rules_.store_date, std::move(value));
  }
  KeepWithin(table, column, *type, value);
}

void Rewriter::KeepWithin(const std::string& table, const std::string& column, const ColumnType& type,
                          ExprPtr& value) const {
  const Kind k = KindOf(type.kind);
  if ((k != Kind::kText && k != Kind::kKey) || !type.width || value->type == ExprType::kNull) return;
  const auto n = static_cast<size_t>(*type.width);
  if (k == Kind::kText && type.fixed && rules_.pads_fixed_texts) {
    if (IsStringLiteral(*value) && value->text.size() <= n) {
      value->text.resize(n, ' ');
    } else {
      value = Call2("ss_store_char", NewNumber(std::to_string(n)), std::move(value));
    }
    return;
  }
  if (IsLiteral(*value) && value->text.size() <= n) return;
  std::vector<ExprPtr> args;
  args.push_back(NewNumber(std::to_string(n)));
  args.push_back(std::move(value));
  if (rules_.store_names_column) args.push_back(NewString("\"" + Upper(table) + "\".\"" + Upper(column) + "\"", false));
  value = NewCall(rules_.store_within, std::move(args));
}

// A column given two values is refused, as the servers refuse it; the engine would keep one.
void Rewriter::NamedOnce(const std::vector<std::string_view>& columns) const {
  std::unordered_set<std::string> seen;
  for (std::string_view column : columns) {
    if (!seen.insert(Upper(column)).second) rules_.ColumnNamedTwice(column);
  }
}

// A row of an INSERT holds one value for each column it fills: those it names, or else every
// column of the table in order (an unknown table is left to the engine).
void Rewriter::CheckValueCount(const Statement& st, const std::vector<std::string>& columns, size_t values,
                               bool selected) const {
  if (columns.empty() || values == columns.size()) return;
  rules_.WrongValueCount(!st.columns.empty(), selected, values > columns.size());
}

namespace {
// The entries of a core's FROM list; a derived table is given a name if it has none, so that
// its columns can be named through it beside other tables that may have the same names.
std::vector<Entry> StarEntries(SelectCore& core) {
  std::vector<Entry> entries;
  for (TableRef& ref : core.from) {
    if (ref.subquery && ref.alias.empty()) ref.alias = "nw_derived_" + std::to_string(entries.size() + 1);
    entries.push_back(Entry{ref.name, ref.alias, ref.subquery != nullptr, {}});
  }
  return entries;
}

bool HasStar(const SelectCore& core) {
  for (const auto& item : core.items) {
    if (item.expr->type == ExprType::kStar) return true;
  }
  return false;
}
}  // namespace

// The stars of an INSERT ... SELECT become the columns they cover, so that each selected value
// meets the column it is stored into: before the rewrite, which may reorder a FROM list
// (rewrite_outer_joins.cpp), the columns of tables of the schema, and for each derived table
// among several a star of its own at its place; after it, the columns of derived tables
// (ExpandDerivedStars), whose computed columns the rewrite names. A lone derived table keeps
// its star until then, which keeps the row limit of a star over a sorted one with that table
// (rewrite_row_limits.cpp).
void Rewriter::ExpandInsertedStars(Select& sel) const {
  for (SelectCore& core : sel.cores) {
    for (TableRef& ref : core.from) {
      if (ref.subquery) ExpandInsertedStars(*ref.subquery);
    }
    if (!HasStar(core)) continue;
    const std::vector<Entry> entries = StarEntries(core);
    const DerivedItems derived = [&](size_t i) {
      std::vector<SelectItem> items;
      if (core.from.size() < 2) return items;
      items.emplace_back();
      items.back().expr = NewExpr(ExprType::kStar);
      items.back().expr->qualifier = core.from[i].alias;
      return items;
    };
    ReplaceStars(core, [&](const Expr& s) { return StarColumns(s, entries, nullptr, derived); });
  }
}

void Rewriter::ExpandDerivedStars(Select& sel) const {
  for (SelectCore& core : sel.cores) {
    if (!HasStar(core)) continue;
    const std::vector<Entry> entries = StarEntries(core);
    const DerivedItems derived = [&](size_t i) {
      std::vector<SelectItem> items;
      for (const std::string& name : DerivedColumnNames(*core.from[i].subquery)) {
        items.push_back(StarColumn(core.from[i].alias, name, 0));
      }
      return items;
    };
    ReplaceStars(core, [&](const Expr& s) { return StarColumns(s, entries, nullptr, derived); });
  }
}

// The names of a derived table's columns in order, once the stars of its own select list are
// columns too; none while a star is left. A name given again becomes name:n, as the engine
// would make it, so that each column is reached by a name of its own.
std::vector<std::string> Rewriter::DerivedColumnNames(Select& derived) const {
  ExpandDerivedStars(derived);
  std::vector<SelectItem>& items = derived.cores[0].items;
  auto name_of = [](const SelectItem& item) {
    if (!item.alias.empty()) return item.alias;
    return item.expr->type == ExprType::kColumn ? item.expr->text : item.source_text;
  };
  std::unordered_set<std::string> taken;
  for (const SelectItem& item : items) {
    if (item.expr->type == ExprType::kStar) return {};
    taken.insert(Upper(name_of(item)));
  }
  std::vector<std::string> names;
  std::unordered_set<std::string> used;
  std::unordered_map<std::string, size_t> again;
  for (SelectItem& item : items) {
    std::string name = name_of(item);
    std::string upper = Upper(name);
    if (!used.insert(upper).second) {
      size_t& n = again[upper];
      do {
        item.alias = name + ":" + std::to_string(++n);
      } while (taken.contains(Upper(item.alias)) || !used.insert(Upper(item.alias)).second);
      name = item.alias;
    }
    names.push_back(std::move(name));
  }
  return names;
}

void Rewriter::AssignSelected(Statement& st, const std::vector<std::string>& columns,
                              const std::vector<Kind>& first_kinds) const {
  for (SelectCore& core : st.select->cores) {
    // A star expanded after the rewrite leaves its items' kinds unknown.
    const bool known = &core == &st.select->cores.front() && first_kinds.size() == core.items.size();
    // A star is left only over a table the engine does not know, and the engine refuses it.
    if (HasStar(core)) continue;
    CheckValueCount(st, columns, core.items.size(), true);
    for (size_t i = 0; i < core.items.size() && i < columns.size(); ++i) {
      if (!schema_.Column(st.table, columns[i])) continue;
      SelectItem& item = core.items[i];
      // An ORDER BY may name the item as it was.
      if (item.alias.empty() && item.expr->type == ExprType::kColumn) item.alias = item.expr->text;
      const std::string collate = item.expr->collate;
      AssignTo(st.table, columns[i], item.expr, known ? first_kinds[i] : Kind::kUnknown);
      item.expr->collate = collate;
    }
  }
}

}  // namespace nw::sql::rewrite
