// The order of a page over a join. SQLite reads an index in order only for the column the
// ORDER BY names, never for the column a join equality ties it to; it then gathers and sorts
// every match before the first row. Where equal values are the same value (no case-blind
// texts), ordering by one side of such an equality orders by the other, so a query sorted on
// a column joined to a table its conditions pin by a constant is sorted on that table's
// column: SQLite starts from that table's key and stops after the rows it is asked for.
#include <vector>

#include "platform/sql/rewriter.h"

namespace nw::sql::rewrite {
namespace {

void Conjuncts(const Expr& e, std::vector<const Expr*>& out) {
  if (e.type == ExprType::kBinary && e.text == "AND") {
    for (const auto& a : e.args) {
      if (a) Conjuncts(*a, out);
    }
    return;
  }
  out.push_back(&e);
}

bool IsEquality(const Expr& e) { return e.type == ExprType::kBinary && e.text == "=" && e.args.size() == 2; }

// A column compared byte for byte.
bool IsBinaryColumn(const Expr& e) {
  return e.type == ExprType::kColumn && (e.collate.empty() || IEquals(e.collate, "BINARY"));
}

bool IsConstant(const Expr& e) {
  switch (e.type) {
    case ExprType::kString:
    case ExprType::kHex:
    case ExprType::kNumber:
      return true;
    case ExprType::kCast:
    case ExprType::kCall:
    case ExprType::kFunction:
      for (const auto& a : e.args) {
        if (!a || !IsConstant(*a)) return false;
      }
      return !e.args.empty();
    default:
      return false;
  }
}

}  // namespace

void Rewriter::OrderThroughJoin(Select& sel, const Scope& scope) const {
  if (rules_.texts_ignore_case || sel.cores.size() != 1 || sel.order_by.size() != 1) return;
  const SelectCore& core = sel.cores[0];
  if (!core.where || !core.group_by.empty() || core.having) return;
  for (const TableRef& ref : core.from) {
    if (ref.subquery || (ref.join != JoinType::kFirst && ref.join != JoinType::kComma && ref.join != JoinType::kInner)) {
      return;
    }
  }
  // The column sorted on, named or through the alias of a select item.
  const Expr* sorted = sel.order_by[0].expr.get();
  const int item = ResultItem(core, *sorted);
  if (item >= 0) sorted = core.items[static_cast<size_t>(item)].expr.get();
  if (sorted->type != ExprType::kColumn) return;
  const int sorted_table = FindEntry(*sorted, scope);
  if (sorted_table < 0) return;

  std::vector<const Expr*> conjuncts;
  Conjuncts(*core.where, conjuncts);
  std::vector<bool> pinned(scope.entries.size(), false);
  for (const Expr* c : conjuncts) {
    if (!IsEquality(*c)) continue;
    for (int side = 0; side < 2; ++side) {
      const Expr& column = *c->args[static_cast<size_t>(side)];
      if (column.type != ExprType::kColumn || !IsConstant(*c->args[static_cast<size_t>(1 - side)])) continue;
      const int table = FindEntry(column, scope);
      if (table >= 0) pinned[static_cast<size_t>(table)] = true;
    }
  }
  if (pinned[static_cast<size_t>(sorted_table)]) return;

  const auto kind = EntryColumn(scope.entries[static_cast<size_t>(sorted_table)], sorted->text);
  for (const Expr* c : conjuncts) {
    if (!IsEquality(*c) || !IsBinaryColumn(*c->args[0]) || !IsBinaryColumn(*c->args[1])) continue;
    for (int side = 0; side < 2; ++side) {
      const Expr& mine = *c->args[static_cast<size_t>(side)];
      const Expr& other = *c->args[static_cast<size_t>(1 - side)];
      if (FindEntry(mine, scope) != sorted_table || !IEquals(mine.text, sorted->text)) continue;
      const int table = FindEntry(other, scope);
      if (table < 0 || table == sorted_table || !pinned[static_cast<size_t>(table)]) continue;
      const Entry& entry = scope.entries[static_cast<size_t>(table)];
      if (!kind || EntryColumn(entry, other.text) != kind) continue;
      ExprPtr column = NewExpr(ExprType::kColumn, sel.order_by[0].expr->offset);
      column->text = other.text;
      column->qualifier = entry.alias.empty() ? entry.table : entry.alias;
      sel.order_by[0].expr = std::move(column);
      return;
    }
  }
}

}  // namespace nw::sql::rewrite
