// Assignment: a value stored into a column (INSERT, UPDATE SET, INSERT ... SELECT) converts as
// the server converts it: dates are normalised, Oracle reads a quoted text bound for a RAW
// column as hex, and SQL Server pads a text to a char(n) column's width and reads an empty
// text bound for a date as its day zero. A value wider than its column is refused when a row
// is written, as the servers refuse it, on every road: stored values fit their columns, which
// the comparisons of padded conversions rely on.
#include "platform/sql/rewriter.h"

namespace nw::sql::rewrite {

namespace {
constexpr const char* kDayZero = "1900-01-01 00:00:00";

bool IsBlank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

bool IsLiteral(const Expr& e) { return e.type == ExprType::kString || e.type == ExprType::kHex; }
}  // namespace

void Rewriter::AssignTo(const std::string& table, const std::string& column, ExprPtr& value) const {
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

// The stars of an INSERT ... SELECT over tables of the schema become the columns they cover,
// so that each selected value meets the column it is stored into.
void Rewriter::ExpandInsertedStars(Select& sel) const {
  for (SelectCore& core : sel.cores) {
    std::vector<Entry> entries;
    for (const TableRef& ref : core.from) entries.push_back(Entry{ref.name, ref.alias, ref.subquery != nullptr, {}});
    ReplaceStars(core, [&](const Expr& star) { return StarColumns(star, entries, nullptr); });
  }
}

void Rewriter::KeepSelectedWithin(Statement& st) const {
  const std::vector<std::string> columns = st.columns.empty() ? schema_.ColumnNames(st.table) : st.columns;
  for (SelectCore& core : st.select->cores) {
    // A star left over (a derived table's) hides which value meets which column.
    bool star = false;
    for (const auto& item : core.items) star |= item.expr->type == ExprType::kStar;
    if (star) continue;
    for (size_t i = 0; i < core.items.size() && i < columns.size(); ++i) {
      const auto type = schema_.Column(st.table, columns[i]);
      if (!type) continue;
      SelectItem& item = core.items[i];
      // An ORDER BY may name the item as it was.
      if (item.alias.empty() && item.expr->type == ExprType::kColumn) item.alias = item.expr->text;
      const std::string collate = item.expr->collate;
      KeepWithin(st.table, columns[i], *type, item.expr);
      item.expr->collate = collate;
    }
  }
}

}  // namespace nw::sql::rewrite
