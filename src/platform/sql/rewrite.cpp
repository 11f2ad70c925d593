/*
 * Turns one parsed statement, in place, into the form the engine runs, and builds the expression
 * nodes the passes share. Rewrite makes a Rewriter for the one call, and Run branches on the
 * statement type. Expressions are rewritten before anything is stored, because AssignTo needs the
 * kind that rewriting returns. Only a SELECT fills the result kinds. Failures leave as exceptions,
 * so a statement that failed may be half rewritten and must not be run.
 */
#include "platform/sql/rewrite.h"

#include "platform/sql/error.h"
#include "platform/sql/rewriter.h"

namespace nw::sql {
namespace rewrite {

// Whole and real numbers fold into one kind, so a conversion that depends on the kind treats both
// alike.
Kind KindOf(ColumnKind k) {
  switch (k) {
    case ColumnKind::kKey: return Kind::kKey;
    case ColumnKind::kText: return Kind::kText;
    case ColumnKind::kDate: return Kind::kDate;
    case ColumnKind::kInteger:
    case ColumnKind::kReal: return Kind::kNumber;
    case ColumnKind::kUnknown: break;
  }
  return Kind::kUnknown;
}

void Unsupported(const std::string& message) { throw Error(ErrorCode::kUnsupported, message); }

void Incorrect(std::string_view near) {
  throw Error(ErrorCode::kSyntax, "Incorrect syntax near '" + std::string(near) + "'");
}

ExprPtr NewExpr(ExprType type, size_t offset) {
  auto e = std::make_unique<Expr>();
  e->type = type;
  e->offset = offset;
  return e;
}

// raw marks the text as bytes: AssignTo takes such a string for a key and any other for a text.
ExprPtr NewString(std::string bytes, bool raw, size_t offset) {
  auto e = NewExpr(ExprType::kString, offset);
  e->text = std::move(bytes);
  e->raw_value = raw;
  return e;
}

ExprPtr NewNumber(std::string text, size_t offset) {
  auto e = NewExpr(ExprType::kNumber, offset);
  e->text = std::move(text);
  return e;
}

ExprPtr NewCall(std::string name, std::vector<ExprPtr> args, size_t offset) {
  auto e = NewExpr(ExprType::kCall, offset);
  e->text = std::move(name);
  e->args = std::move(args);
  return e;
}

// The name is also the alias, so the column keeps it when a conversion later wraps the expression.
SelectItem StarColumn(std::string qualifier, const std::string& name, size_t offset) {
  SelectItem column;
  column.expr = NewExpr(ExprType::kColumn, offset);
  column.expr->text = name;
  column.expr->qualifier = std::move(qualifier);
  column.alias = name;
  return column;
}

ExprPtr Call1(std::string name, ExprPtr a) {
  // Read before the move below, which leaves a null.
  size_t off = a->offset;
  std::vector<ExprPtr> args;
  args.push_back(std::move(a));
  return NewCall(std::move(name), std::move(args), off);
}

ExprPtr Call2(std::string name, ExprPtr a, ExprPtr b) {
  size_t off = a->offset;
  std::vector<ExprPtr> args;
  args.push_back(std::move(a));
  args.push_back(std::move(b));
  return NewCall(std::move(name), std::move(args), off);
}

// Gives one flat node, not nested pairs: three parts become a single AND with three args, so
// readers must loop over args. No parts give null, which the caller must handle.
ExprPtr AndChain(std::vector<ExprPtr> parts) {
  if (parts.empty()) return nullptr;
  if (parts.size() == 1) return std::move(parts.front());
  auto e = NewExpr(ExprType::kBinary, parts.front()->offset);
  e->text = "AND";
  e->args = std::move(parts);
  return e;
}

// Undoes any nesting, left to right: (a AND b) AND c yields a, b, c, while an OR stays whole as
// one part. Takes e over, which must not be null.
void SplitAnd(ExprPtr e, std::vector<ExprPtr>& out) {
  if (e->type == ExprType::kBinary && e->text == "AND") {
    for (auto& a : e->args) SplitAnd(std::move(a), out);
    return;
  }
  out.push_back(std::move(e));
}

ResultKinds Rewriter::Run(Statement& st) {
  ResultKinds result;
  auto target = [&st] {
    Scope scope;
    scope.entries.push_back(Entry{st.table, st.alias, false, nullptr});
    return scope;
  };
  switch (st.type) {
    case StatementType::kNone:
      break;
    case StatementType::kSelect: {
      // The servers hand back the highest or lowest value of a column in the column's own
      // type: a binary or RAW column's as bytes.
      std::vector<bool> extreme;
      // Noted before RewriteSelect, which may replace the expressions this test looks at.
      for (const auto& item : st.select->cores[0].items) {
        const Expr& x = *item.expr;
        extreme.push_back((IsCall(x, "MAX", 1) || IsCall(x, "MIN", 1)) && x.args[0]->type == ExprType::kColumn);
      }
      auto kinds = RewriteSelect(*st.select, nullptr, nullptr);
      bool star = false;
      for (const auto& item : st.select->cores[0].items) star |= item.expr->type == ExprType::kStar;
      // A star stands for an unknown number of columns, so positions would no longer match the
      // result; the kinds stay empty then.
      if (!star) {
        for (size_t i = 0; i < kinds.size(); ++i) {
          const Kind k = kinds[i];
          const bool typed = i < extreme.size() && extreme[i];
          // A date is reported however it was computed, a key or text only for a noted MAX or MIN.
          // Two text items of which only the first is MAX of a column give kText, kUnknown.
          result.push_back(k == Kind::kDate                ? ColumnKind::kDate
                           : typed && k == Kind::kKey  ? ColumnKind::kKey
                           : typed && k == Kind::kText ? ColumnKind::kText
                                                       : ColumnKind::kUnknown);
        }
      }
      break;
    }
    case StatementType::kInsert: {
      NamedOnce({st.columns.begin(), st.columns.end()});
      // Without a column list the values fill every column of the table in order.
      const std::vector<std::string> columns = st.columns.empty() ? schema_.ColumnNames(st.table) : st.columns;
      const Scope scope = target();
      for (auto& row : st.rows) {
        // Checked for each row, so a later row of the wrong length fails too. With no known
        // columns the check passes, and the bound below skips the assignment.
        CheckValueCount(st, columns, row.size(), false);
        for (size_t i = 0; i < row.size(); ++i) {
          const Kind k = RewriteExpr(row[i], scope);
          if (i < columns.size()) AssignTo(st.table, columns[i], row[i], k);
        }
      }
      if (st.select) {
        // The order matters: stars over schema tables open before the rewrite can reorder the FROM
        // list, those over derived tables after it has named their columns. AssignSelected then
        // pairs items with columns by position.
        ExpandInsertedStars(*st.select);
        const std::vector<Kind> kinds = RewriteSelect(*st.select, nullptr, nullptr);
        ExpandDerivedStars(*st.select);
        AssignSelected(st, columns, kinds);
      }
      break;
    }
    case StatementType::kUpdate: {
      std::vector<std::string_view> columns;
      for (const auto& a : st.assignments) columns.push_back(a.column);
      NamedOnce(columns);
      const Scope scope = target();
      for (auto& a : st.assignments) {
        // The kind tells AssignTo that a value is already a date and needs no further normalising.
        const Kind k = RewriteExpr(a.value, scope);
        AssignTo(st.table, a.column, a.value, k);
      }
      if (st.where) RewriteExpr(st.where, scope);
      break;
    }
    case StatementType::kDelete: {
      const Scope scope = target();
      if (st.where) RewriteExpr(st.where, scope);
      break;
    }
  }
  return result;
}

}  // namespace rewrite

ResultKinds Rewrite(Dialect dialect, const Schema& schema, Statement& statement) {
  rewrite::Rewriter rewriter(dialect, schema);
  return rewriter.Run(statement);
}

}  // namespace nw::sql
