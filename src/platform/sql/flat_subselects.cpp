/*
 * Picks the IN sub-selects of a deeply nested statement that can be evaluated apart from the
 * selects around them. SubselectsToHoist first measures the nesting and returns an empty set when
 * it is shallow enough. Otherwise Finder walks the whole statement and asks a new SelfContained
 * about each IN sub-select, which checks its column names against a stack of Scope objects and the
 * schema. The result holds pointers into the caller's statement, so they are valid only while that
 * tree stays in place.
 */
#include "platform/sql/flat_subselects.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/sql/tokenizer.h"

namespace nw::sql {
namespace {

// SQLite reads this many nested sub-selects as they stand; statements within it print as before.
constexpr int kNestedInPlace = 8;

// Declared ahead because the two overloads call each other.
int Depth(const Select& s);

// An expression adds no level of its own; only a select does. Entries of args are dereferenced
// untested, so they must not be null.
int Depth(const Expr& e) {
  int below = e.select ? Depth(*e.select) : 0;
  for (const ExprPtr& a : e.args) below = std::max(below, Depth(*a));
  return below;
}

// Cores and clauses lie side by side, so the deepest one counts, not the sum: sub-selects of depth
// 2 and 3 in one select give 4.
int Depth(const Select& s) {
  int below = 0;
  auto expr = [&below](const ExprPtr& e) {
    if (e) below = std::max(below, Depth(*e));
  };
  for (const SelectCore& core : s.cores) {
    for (const SelectItem& item : core.items) expr(item.expr);
    for (const TableRef& ref : core.from) {
      if (ref.subquery) below = std::max(below, Depth(*ref.subquery));
      expr(ref.on);
    }
    expr(core.where);
    for (const ExprPtr& g : core.group_by) expr(g);
    expr(core.having);
  }
  for (const OrderItem& o : s.order_by) expr(o.expr);
  return below + 1;
}

// The names one select core brings into scope: its tables and their aliases, the columns of
// its derived tables, and its select items' aliases.
struct Scope {
  std::vector<std::string> qualifiers;  // upper-cased
  // Names as the statement writes them, looked up in the schema when a column has no qualifier.
  std::vector<std::string> tables;
  std::vector<std::string> columns;  // upper-cased
  bool any_column = false;           // a derived table whose columns are not all named
};

Scope ScopeOf(const SelectCore& core) {
  Scope scope;
  for (const TableRef& ref : core.from) {
    if (!ref.alias.empty()) scope.qualifiers.push_back(Upper(ref.alias));
    if (ref.subquery) {
      // The first core names the columns of a compound select, so the others are not read; cores
      // must not be empty.
      for (const SelectItem& item : ref.subquery->cores.front().items) {
        if (!item.alias.empty()) {
          scope.columns.push_back(Upper(item.alias));
        } else if (item.expr->type == ExprType::kColumn) {
          scope.columns.push_back(Upper(item.expr->text));
        } else {
          scope.any_column = true;
        }
      }
      continue;
    }
    scope.tables.push_back(ref.name);
    // An alias replaces the table name as qualifier: "dbo.jobs j" gives only J, while "dbo.jobs"
    // alone gives DBO.JOBS and JOBS.
    if (ref.alias.empty()) {
      scope.qualifiers.push_back(Upper(ref.name));
      const size_t dot = ref.name.rfind('.');
      if (dot != std::string::npos) scope.qualifiers.push_back(Upper(ref.name.substr(dot + 1)));
    }
  }
  // Lets ORDER BY x resolve in "SELECT a AS x".
  for (const SelectItem& item : core.items) {
    if (!item.alias.empty()) scope.columns.push_back(Upper(item.alias));
  }
  return scope;
}

// Whether every column a select names resolves within it, through the scopes that enclose
// it inside the sub-select being asked about.
class SelfContained {
 public:
  explicit SelfContained(const Schema& schema) : schema_(schema) {}

  bool Select(const sql::Select& s) {
    for (const SelectCore& core : s.cores) {
      scopes_.push_back(ScopeOf(core));
      bool ok = Core(core);
      // ORDER BY belongs to the whole select and reads the first core's names.
      if (ok && &core == &s.cores.front()) {
        for (const OrderItem& o : s.order_by) ok = ok && Expression(*o.expr);
      }
      // Popped before the failure return, so the stack is balanced either way; Core counts on that
      // when it puts its own scope back.
      scopes_.pop_back();
      if (!ok) return false;
    }
    return true;
  }

 private:
  // Expects the scope of this core on top of scopes_.
  bool Core(const SelectCore& core) {
    auto expr = [this](const ExprPtr& e) { return !e || Expression(*e); };
    for (const SelectItem& item : core.items) {
      if (!expr(item.expr)) return false;
    }
    for (const TableRef& ref : core.from) {
      if (ref.subquery) {
        // A derived table sees no sibling of its own FROM.
        Scope own = std::move(scopes_.back());
        scopes_.pop_back();
        const bool ok = Select(*ref.subquery);
        scopes_.push_back(std::move(own));
        if (!ok) return false;
      }
      if (!expr(ref.on)) return false;
    }
    if (!expr(core.where) || !expr(core.having)) return false;
    return std::all_of(core.group_by.begin(), core.group_by.end(), expr);
  }

  bool Expression(const Expr& e) {
    if (e.type == ExprType::kRawSql) return false;  // its names cannot be read
    // A star with a qualifier must find its table like a column does; a bare star covers just its
    // own FROM and needs no lookup.
    if ((e.type == ExprType::kColumn || (e.type == ExprType::kStar && !e.qualifier.empty())) && !Resolves(e)) {
      return false;
    }
    for (const ExprPtr& a : e.args) {
      if (!Expression(*a)) return false;
    }
    // The current scopes stay on the stack, so a nested select may refer to any select around it
    // within the one being tested.
    return !e.select || Select(*e.select);
  }

  // A qualified name needs only its qualifier to match; whether that table has the column is not
  // checked. In "a IN (SELECT b FROM t WHERE b = o.c)" the qualifiers are just T, so o.c fails and
  // the sub-select stays where it is.
  bool Resolves(const Expr& column) const {
    const std::string q = Upper(column.qualifier);
    const std::string name = Upper(column.text);
    for (auto scope = scopes_.rbegin(); scope != scopes_.rend(); ++scope) {
      if (!q.empty()) {
        if (std::find(scope->qualifiers.begin(), scope->qualifiers.end(), q) != scope->qualifiers.end()) return true;
        continue;
      }
      if (scope->any_column) return true;
      if (std::find(scope->columns.begin(), scope->columns.end(), name) != scope->columns.end()) return true;
      for (const std::string& table : scope->tables) {
        if (schema_.Column(table, column.text)) return true;
      }
    }
    return false;
  }

  const Schema& schema_;
  // Innermost scope last. It starts empty, so names from outside the tested sub-select do not
  // resolve.
  std::vector<Scope> scopes_;
};

// Collects the IN sub-selects that refer to nothing outside themselves, innermost first.
class Finder {
 public:
  Finder(const Schema& schema, std::unordered_set<const Select*>& out) : schema_(schema), out_(out) {}

  void Select(const sql::Select& s) {
    for (const SelectCore& core : s.cores) {
      for (const SelectItem& item : core.items) Expression(item.expr);
      for (const TableRef& ref : core.from) {
        if (ref.subquery) Select(*ref.subquery);
        Expression(ref.on);
      }
      Expression(core.where);
      for (const ExprPtr& g : core.group_by) Expression(g);
      Expression(core.having);
    }
    for (const OrderItem& o : s.order_by) Expression(o.expr);
  }

  void Expression(const ExprPtr& e) {
    if (!e) return;
    for (const ExprPtr& a : e->args) Expression(a);
    if (!e->select) return;
    Select(*e->select);
    // Other kinds of sub-select are walked but not collected. The checker is new each time because
    // scopes left from an enclosing select would make an outer reference look local.
    if (e->type == ExprType::kInSelect && SelfContained(schema_).Select(*e->select)) out_.insert(e->select.get());
  }

 private:
  const Schema& schema_;
  std::unordered_set<const sql::Select*>& out_;
};

}  // namespace

std::unordered_set<const Select*> SubselectsToHoist(const Statement& statement, const Schema& schema) {
  std::unordered_set<const Select*> out;
  // The statement's own select counts as a level, a bare WHERE or assignment does not: 8 nested
  // sub-selects under a SELECT give 9 and are examined, while 8 in an UPDATE's WHERE give 8 and
  // are left alone.
  int depth = statement.select ? Depth(*statement.select) : 0;
  if (statement.where) depth = std::max(depth, Depth(*statement.where));
  for (const Assignment& a : statement.assignments) depth = std::max(depth, Depth(*a.value));
  if (depth <= kNestedInPlace) return out;
  Finder finder(schema, out);
  if (statement.select) finder.Select(*statement.select);
  finder.Expression(statement.where);
  for (const Assignment& a : statement.assignments) finder.Expression(a.value);
  return out;
}

}  // namespace nw::sql
