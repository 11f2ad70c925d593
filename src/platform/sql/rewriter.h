#pragma once
// The shared core of the rewrite passes: the kinds of values the translator tracks, the
// scopes that resolve column names, small tree builders, and the Rewriter whose members
// live in one file per concern (rewrite_*.cpp). Internal to the SQL front ends.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "automation/ascii.h"
#include "platform/sql/ast.h"
#include "platform/sql/dialect_rules.h"
#include "platform/sql/function_table.h"
#include "platform/sql/rewrite.h"
#include "platform/sql/schema.h"

namespace nw::sql::rewrite {

using Kind = ValueKind;

Kind KindOf(ColumnKind k);

inline std::string Upper(std::string_view s) { return AsciiUpper(s); }

inline bool IEquals(std::string_view a, std::string_view b) { return AsciiEqualNoCase(a, b); }

[[noreturn]] void Unsupported(const std::string& message);
[[noreturn]] void Incorrect(std::string_view near);

// ---- tree builders
ExprPtr NewExpr(ExprType type, size_t offset = 0);
ExprPtr NewString(std::string bytes, bool raw, size_t offset = 0);
ExprPtr NewNumber(std::string text, size_t offset = 0);
ExprPtr NewCall(std::string name, std::vector<ExprPtr> args, size_t offset = 0);
// "qualifier.name AS name": one of the columns a "*" stands for.
SelectItem StarColumn(std::string qualifier, const std::string& name, size_t offset);
ExprPtr Call1(std::string name, ExprPtr a);
ExprPtr Call2(std::string name, ExprPtr a, ExprPtr b);
ExprPtr AndChain(std::vector<ExprPtr> parts);
void SplitAnd(ExprPtr e, std::vector<ExprPtr>& out);

inline bool IsStringLiteral(const Expr& e) { return e.type == ExprType::kString && !e.raw_value; }
inline bool IsCall(const Expr& e, std::string_view upper_name, size_t nargs) {
  return e.type == ExprType::kFunction && e.args.size() == nargs && IEquals(e.text, upper_name);
}

// Replaces each "*" of the core's select list by the columns columns_of(star) answers for it;
// a "*" for which it answers none stays as it is.
template <typename Fn>
void ReplaceStars(SelectCore& core, const Fn& columns_of) {
  std::vector<SelectItem> items;
  for (auto& item : core.items) {
    std::vector<SelectItem> columns;
    if (item.expr->type == ExprType::kStar) columns = columns_of(*item.expr);
    if (columns.empty()) {
      items.push_back(std::move(item));
      continue;
    }
    for (auto& column : columns) items.push_back(std::move(column));
  }
  core.items = std::move(items);
}

// Visits every node of an expression that belongs to the same query level.
template <typename Fn>
void VisitLevel(Expr& e, const Fn& fn) {
  fn(e);
  for (auto& a : e.args) {
    if (a) VisitLevel(*a, fn);
  }
}

// ---- scopes
// Where a derived table's column names are looked up, in order: its own result columns,
// then the tables its "select *" reaches. Runs of result columns merge, a name is kept once
// and a table listed once, so the list of an outer level is no longer than the distinct
// tables and names beneath it, however deep they lie.
struct ColumnSource {
  bool is_table = false;
  std::string table;                                  // is_table: a table of the schema
  std::vector<std::pair<std::string, Kind>> columns;  // otherwise: result columns
};
using DerivedColumns = std::vector<ColumnSource>;

struct Entry {
  std::string table;
  std::string alias;
  bool derived = false;
  std::shared_ptr<const DerivedColumns> columns;  // derived: shared with the levels that reach it
};

struct Scope {
  std::vector<Entry> entries;
  const Scope* parent = nullptr;
};

bool MatchesQualifier(const Entry& entry, std::string_view qualifier);

// The select item an ORDER BY term names by its alias, or -1.
int ResultItem(const SelectCore& core, const Expr& term);

// Reshapes one statement in place; one Rewriter per statement.
class Rewriter {
 public:
  Rewriter(Dialect dialect, const Schema& schema) : schema_(schema), rules_(RulesOf(dialect)) {}
  Rewriter(const Rewriter&) = delete;
  Rewriter& operator=(const Rewriter&) = delete;

  ResultKinds Run(Statement& st);

 private:
  // scopes (rewrite_scopes.cpp)
  std::optional<Kind> EntryColumn(const Entry& entry, std::string_view name) const;
  int FindEntry(const Expr& col, const Scope& scope) const;
  std::pair<Kind, bool> ResolveColumn(const Expr& col, const Scope& scope) const;
  std::optional<ColumnType> StoredColumnType(const Expr& col, const Scope& scope) const;
  std::vector<Kind> RewriteSelect(Select& sel, const Scope* parent, std::vector<Entry>* first_entries);
  std::vector<Kind> RewriteCore(Select& sel, size_t index, Scope& scope);
  Entry FromEntry(TableRef& ref);
  using DerivedItems = std::function<std::vector<SelectItem>(size_t)>;
  std::vector<SelectItem> StarColumns(const Expr& star, const std::vector<Entry>& entries, bool* text,
                                      const DerivedItems& derived = nullptr) const;
  void ExpandStars(SelectCore& core, const Scope& scope) const;

  // outer joins (rewrite_outer_joins.cpp)
  void RestructureOuterJoins(SelectCore& core, Scope& scope);
  int ClaimOuterTable(const SelectCore& core, const Scope& scope, const Expr& col, int table) const;
  int MarkedTableOfOperator(Expr& condition, const SelectCore& core, const Scope& scope) const;
  int MarkedTableOfColumns(Expr& condition, const SelectCore& core, const Scope& scope) const;

  // the order of a join (rewrite_join_order.cpp)
  void OrderThroughJoin(Select& sel, const Scope& scope) const;

  // row limits (rewrite_row_limits.cpp)
  void ApplyRowLimits(Select& sel, size_t index);
  void ApplyRownum(Select& sel, size_t index);

  // comparisons (rewrite_comparisons.cpp)
  bool IsRawColumn(const Expr& e, Kind k) const;
  ExprPtr NumberFromLiteral(const Expr& lit) const;
  void ConvertOperand(ExprPtr& operand, Kind& kind, const Expr& other, Kind other_kind) const;
  void Compare(ExprPtr& left, Kind& lk, ExprPtr& right, Kind& rk) const;
  void AttachCollation(Expr& left, Kind lk, bool any_number, bool any_text, bool other_binary) const;
  void CollateText(Expr& e, Kind k) const;
  void DropPadding(ExprPtr& operand, const Scope& scope) const;
  Kind RewriteInList(ExprPtr& e, const Scope& scope);
  Kind RewriteInSelect(ExprPtr& e, const Scope& scope);
  Kind RewriteLike(ExprPtr& e, const Scope& scope);

  // a range beside a LIKE with a plain prefix (rewrite_like_prefix.cpp)
  bool IsStoredColumn(const Expr& col, const Scope& scope) const;
  std::vector<ExprPtr> LikePrefixRange(const Expr& like, Kind value_kind, const Scope& scope) const;

  // expressions (rewrite_expressions.cpp)
  Kind RewriteExpr(ExprPtr& e, const Scope& scope);
  Kind RewriteColumn(ExprPtr& e, const Scope& scope);
  Kind RewriteBinary(ExprPtr& e, const Scope& scope);
  Kind RewriteCase(ExprPtr& e, const Scope& scope);

  // functions (rewrite_functions.cpp, rewrite_raw_functions.cpp)
  void CheckArgs(const Expr& e, const FunctionRow& f) const;
  Kind RewriteFunction(ExprPtr& e, const Scope& scope);
  Kind Rename(ExprPtr& e, const Scope& scope, const FunctionRow& f);
  Kind Native(ExprPtr& e, const Scope& scope, Kind kind);
  Kind IfNull(ExprPtr& e, const Scope& scope, const FunctionRow& f);
  Kind ColLength(ExprPtr& e, const Scope& scope, const FunctionRow& f);
  Kind Decode(ExprPtr& e, const Scope& scope, const FunctionRow& f);
  Kind HexToChar(ExprPtr& e, const Scope& scope, const FunctionRow& f);
  Kind RawToHex(ExprPtr& e, const Scope& scope, const FunctionRow& f);
  Kind HexToRaw(ExprPtr& e, const Scope& scope, const FunctionRow& f);
  Kind ToDate(ExprPtr& e, const Scope& scope, const FunctionRow& f);

  // CONVERT and CAST (rewrite_conversion.cpp)
  Kind RewriteConversion(ExprPtr& e, const Scope& scope);
  Kind SqlServerConversion(ExprPtr& e, ExprPtr value, Kind vk, std::optional<int> style);
  Kind OracleCast(ExprPtr& e, ExprPtr value, Kind vk);

  // assignment (rewrite_assignment.cpp)
  // value_kind: the value's kind as rewritten, where it is known.
  void AssignTo(const std::string& table, const std::string& column, ExprPtr& value,
                Kind value_kind = Kind::kUnknown) const;
  void KeepWithin(const std::string& table, const std::string& column, const ColumnType& type, ExprPtr& value) const;
  void NamedOnce(const std::vector<std::string_view>& columns) const;
  void CheckValueCount(const Statement& st, const std::vector<std::string>& columns, size_t values,
                       bool selected) const;
  void ExpandInsertedStars(Select& sel) const;
  void ExpandDerivedStars(Select& sel) const;
  std::vector<std::string> DerivedColumnNames(Select& derived) const;
  // first_kinds: the kinds of the first select's items as rewritten (a date column's value
  // passes into a date column as it is stored).
  void AssignSelected(Statement& st, const std::vector<std::string>& columns,
                      const std::vector<Kind>& first_kinds) const;

  const Schema& schema_;
  const DialectRules& rules_;
};

}  // namespace nw::sql::rewrite
