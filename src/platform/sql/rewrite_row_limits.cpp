// Row limits: SQL Server's TOP n and Oracle's ROWNUM bounds become LIMIT.
#include <algorithm>

#include "platform/sql/rewriter.h"

namespace nw::sql::rewrite {
namespace {

bool IsRownum(const Expr& e) {
  return e.type == ExprType::kColumn && e.qualifier.empty() && IEquals(e.text, "ROWNUM");
}

bool MentionsRownum(const Expr& e) {
  if (IsRownum(e)) return true;
  for (const auto& a : e.args) {
    if (a && MentionsRownum(*a)) return true;
  }
  return false;
}

bool HasAggregate(const Expr& e) {
  if (e.type == ExprType::kFunction) {
    std::string n = Upper(e.text);
    if (n == "COUNT" || n == "MAX" || n == "MIN" || n == "SUM" || n == "AVG") return true;
  }
  for (const auto& a : e.args) {
    if (a && HasAggregate(*a)) return true;
  }
  return false;
}

}  // namespace

void Rewriter::ApplyRowLimits(Select& sel, size_t index) {
  if (rules_.rownum_limits) ApplyRownum(sel, index);
  SelectCore& core = sel.cores[index];
  if (core.top) {
    if (sel.cores.size() > 1) Unsupported("TOP in a query joined by UNION is not supported");
    core.limit = core.top;
  }
}

// A ROWNUM bound joined by AND to the WHERE of a query that neither sorts, groups nor
// removes duplicates numbers the rows after the other conditions: a LIMIT.
void Rewriter::ApplyRownum(Select& sel, size_t index) {
  SelectCore& core = sel.cores[index];
  if (!core.where || !MentionsRownum(*core.where)) return;
  std::vector<ExprPtr> conjuncts;
  SplitAnd(std::move(core.where), conjuncts);
  std::vector<ExprPtr> remaining;
  std::optional<int64_t> limit;
  for (auto& c : conjuncts) {
    if (!MentionsRownum(*c)) {
      remaining.push_back(std::move(c));
      continue;
    }
    bool ok = c->type == ExprType::kBinary && c->args.size() == 2;
    std::string op = ok ? c->text : "";
    const Expr* number = nullptr;
    if (ok && IsRownum(*c->args[0]) && c->args[1]->type == ExprType::kNumber) {
      number = c->args[1].get();
    } else if (ok && IsRownum(*c->args[1]) && c->args[0]->type == ExprType::kNumber) {
      number = c->args[0].get();
      op = op == "<" ? ">" : op == ">" ? "<" : op == "<=" ? ">=" : op == ">=" ? "<=" : op;
    }
    if (!number || number->text.find_first_not_of("0123456789") != std::string::npos || number->text.size() > 18 ||
        (op != "<=" && op != "<" && op != "=")) {
      Unsupported("ROWNUM is supported only as a row limit of the form ROWNUM <= n, ROWNUM < n or ROWNUM = 1");
    }
    int64_t n = std::stoll(number->text);
    int64_t this_limit = op == "<=" ? n : op == "<" ? std::max<int64_t>(n - 1, 0) : (n == 1 ? 1 : 0);
    limit = limit ? std::min(*limit, this_limit) : this_limit;
  }
  bool aggregate = false;
  for (const auto& item : core.items) aggregate |= HasAggregate(*item.expr);
  if (sel.cores.size() > 1 || !sel.order_by.empty() || core.distinct || !core.group_by.empty() || core.having ||
      aggregate) {
    Unsupported(
        "ROWNUM in a query that also sorts, groups, removes duplicates or joins by UNION is not supported "
        "(Oracle numbers the rows first); wrap the query as select * from (...) where rownum <= n");
  }
  core.where = remaining.empty() ? nullptr : AndChain(std::move(remaining));
  // Over one sorted derived table and nothing else, the limit goes into that table: SQLite
  // may drop the order of a sub-select that sits below another sub-select's LIMIT.
  if (!core.where && core.from.size() == 1 && core.from[0].subquery && core.items.size() == 1 &&
      core.items[0].expr->type == ExprType::kStar && core.items[0].expr->qualifier.empty()) {
    Select& inner = *core.from[0].subquery;
    if (inner.cores.size() == 1 && !inner.order_by.empty()) {
      std::optional<int64_t>& inner_limit = inner.cores[0].limit;
      inner_limit = inner_limit ? std::min(*inner_limit, *limit) : *limit;
      return;
    }
  }
  core.limit = limit;
}

}  // namespace nw::sql::rewrite
