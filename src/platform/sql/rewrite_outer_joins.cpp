// Old-style outer joins of a comma FROM list ("*=" on SQL Server, "(+)" on Oracle) become
// LEFT JOINs.
#include <algorithm>
#include <functional>
#include <map>

#include "platform/sql/error.h"
#include "platform/sql/rewriter.h"

namespace nw::sql::rewrite {
namespace {

bool HasOuterMarker(const Expr& e) {
  if (e.type == ExprType::kColumn && e.outer_mark) return true;
  if (e.type == ExprType::kBinary && (e.text == "*=" || e.text == "=*")) return true;
  for (const auto& a : e.args) {
    if (a && HasOuterMarker(*a)) return true;
  }
  return false;
}

}  // namespace

// The FROM-list table a marked column names, which must be the table the condition has
// marked so far (table, -1 for none yet).
int Rewriter::ClaimOuterTable(const SelectCore& core, const Scope& scope, const Expr& col, int table) const {
  int i = FindEntry(col, scope);
  if (i < 0) {
    for (const auto& ref : core.from) {
      if (!ref.subquery && !schema_.HasTable(ref.name)) {
        throw Error(ErrorCode::kEngine, "no such table: " + ref.name);
      }
    }
    Unsupported(rules_.OuterJoinOperator() + " names the column '" + col.text +
                "', which no table of the FROM list holds" + (i == -2 ? " alone" : ""));
  }
  if (table >= 0 && table != i) {
    Unsupported(rules_.OuterJoinOperator() + " marks two different tables in one condition");
  }
  return i;
}

// a *= b keeps every row of a's table; the other side names the outer table.
int Rewriter::MarkedTableOfOperator(Expr& c, const SelectCore& core, const Scope& scope) const {
  const std::string op_name = rules_.OuterJoinOperator();
  if (c.type != ExprType::kBinary || (c.text != "*=" && c.text != "=*")) {
    Unsupported(op_name + " is supported only as a condition of its own joined by AND");
  }
  const bool left_keeps = c.text == "*=";
  Expr& optional_side = *c.args[left_keeps ? 1 : 0];
  if (HasOuterMarker(*c.args[0]) || HasOuterMarker(*c.args[1])) {
    Unsupported(op_name + " is supported only as a condition of its own joined by AND");
  }
  int table = -1;
  VisitLevel(optional_side, [&](Expr& x) {
    if (x.type == ExprType::kColumn) table = ClaimOuterTable(core, scope, x, table);
  });
  if (table < 0) Unsupported(op_name + " needs a column of the outer table on its marked side");
  c.text = "=";
  return table;
}

// b (+) names the outer table; the marks go.
int Rewriter::MarkedTableOfColumns(Expr& c, const SelectCore& core, const Scope& scope) const {
  int table = -1;
  bool bad = false;
  std::function<void(Expr&, bool)> walk = [&](Expr& x, bool under_or) {
    if (x.type == ExprType::kColumn && x.outer_mark) {
      if (under_or) bad = true;
      table = ClaimOuterTable(core, scope, x, table);
      x.outer_mark = false;
    }
    bool this_or = (x.type == ExprType::kBinary && x.text == "OR") ||
                   (x.type == ExprType::kUnary && x.text == "NOT") || x.type == ExprType::kInList;
    for (auto& a : x.args) {
      if (a) walk(*a, under_or || this_or);
    }
  };
  walk(c, false);
  if (bad) Unsupported("ORA-01719: outer join operator (+) not allowed in operand of OR or IN");
  return table;
}

// Each condition that marks a table turns into the ON clause of that table, the tables
// keep their FROM-list order, and every other condition stays in WHERE.
void Rewriter::RestructureOuterJoins(SelectCore& core, Scope& scope) {
  if (!core.where || !HasOuterMarker(*core.where)) return;
  const std::string op_name = rules_.OuterJoinOperator();
  for (const auto& ref : core.from) {
    if (ref.join != JoinType::kFirst && ref.join != JoinType::kComma) {
      Unsupported(op_name + " together with JOIN clauses is not supported");
    }
  }
  std::vector<ExprPtr> conjuncts;
  SplitAnd(std::move(core.where), conjuncts);
  std::vector<ExprPtr> remaining;
  std::map<int, std::vector<ExprPtr>> on;
  for (auto& c : conjuncts) {
    if (!HasOuterMarker(*c)) {
      remaining.push_back(std::move(c));
      continue;
    }
    const int table = rules_.outer_join == OuterJoinMarker::kOperator ? MarkedTableOfOperator(*c, core, scope)
                                                                     : MarkedTableOfColumns(*c, core, scope);
    on[table].push_back(std::move(c));
  }
  if (on.size() == core.from.size()) Unsupported(op_name + " marks every table of the FROM list");

  // Tables that every row keeps come first, in FROM-list order; then the outer tables, in
  // FROM-list order, each after the outer tables its ON clause reads.
  std::vector<int> order;
  std::vector<bool> placed(core.from.size(), false);
  for (size_t i = 0; i < core.from.size(); ++i) {
    if (!on.count(static_cast<int>(i))) {
      order.push_back(static_cast<int>(i));
      placed[i] = true;
    }
  }
  auto ready = [&](int t) {
    bool ok = true;
    for (auto& cond : on[t]) {
      VisitLevel(*cond, [&](Expr& x) {
        if (x.type != ExprType::kColumn) return;
        int i = FindEntry(x, scope);
        if (i >= 0 && i != t && !placed[static_cast<size_t>(i)]) ok = false;
      });
    }
    return ok;
  };
  std::vector<int> pending;
  for (const auto& entry : on) pending.push_back(entry.first);
  while (!pending.empty()) {
    auto it = std::find_if(pending.begin(), pending.end(), ready);
    if (it == pending.end()) Unsupported(op_name + " joins tables to each other in a circle");
    order.push_back(*it);
    placed[static_cast<size_t>(*it)] = true;
    pending.erase(it);
  }
  std::vector<TableRef> from;
  std::vector<Entry> entries;
  for (int t : order) {
    TableRef ref = std::move(core.from[static_cast<size_t>(t)]);
    entries.push_back(std::move(scope.entries[static_cast<size_t>(t)]));
    if (on.count(t)) {
      ref.join = JoinType::kLeft;
      ref.on = AndChain(std::move(on[t]));
    } else {
      ref.join = from.empty() ? JoinType::kFirst : JoinType::kComma;
    }
    from.push_back(std::move(ref));
  }
  core.from = std::move(from);
  scope.entries = std::move(entries);
  core.where = remaining.empty() ? nullptr : AndChain(std::move(remaining));
}

}  // namespace nw::sql::rewrite
