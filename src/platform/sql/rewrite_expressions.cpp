// Expressions: the walk over one query level's expressions, columns, operators and CASE;
// each kind of node goes to the concern that owns it.
#include <functional>

#include "platform/sql/functions.h"
#include "platform/sql/rewriter.h"

namespace nw::sql::rewrite {

// Rewrites one expression tree in place and returns the Kind of its value, which the callers use
// to choose how values are compared, collated or joined. The node comes as a reference to its
// owning pointer, so a handler can put a different node in its place. Operators, functions, CASE
// and the conditions go to members that call back into this walk for their operands, and
// subqueries go to RewriteSelect with the current scope. kUnknown means that the kind cannot be
// told from the expression.
Kind Rewriter::RewriteExpr(ExprPtr& e, const Scope& scope) {
  switch (e->type) {
    case ExprType::kString:
      // The literal becomes a real NULL node, so later tests on the node type, such as the search
      // for the first result in RewriteCase, treat '' as NULL.
      if (rules_.empty_text_is_null && e->text.empty()) {
        e = NewExpr(ExprType::kNull, e->offset);
        return Kind::kUnknown;
      }
      return e->raw_value ? Kind::kKey : Kind::kText;
    case ExprType::kHex:
      e->type = ExprType::kString;
      e->raw_value = true;
      return Kind::kKey;
    case ExprType::kNumber:
      return Kind::kNumber;
    case ExprType::kNull:
    case ExprType::kStar:
    case ExprType::kRawSql:
    // A kCall has already been turned into an engine function and its arguments were rewritten
    // then, so they are not walked again.
    case ExprType::kCall:
      return Kind::kUnknown;
    case ExprType::kColumn:
      return RewriteColumn(e, scope);
    case ExprType::kUnary:
      if (e->text == "~") Unsupported("The bitwise operator '~' is not supported");
      RewriteExpr(e->args[0], scope);
      return Kind::kNumber;
    case ExprType::kBinary:
      return RewriteBinary(e, scope);
    case ExprType::kFunction:
      return RewriteFunction(e, scope);
    case ExprType::kCast:
    case ExprType::kConvert:
      return RewriteConversion(e, scope);
    case ExprType::kCase:
      return RewriteCase(e, scope);
    case ExprType::kSubquery: {
      auto kinds = RewriteSelect(*e->select, &scope, nullptr);
      return kinds.empty() ? Kind::kUnknown : kinds[0];
    }
    case ExprType::kExists:
      RewriteSelect(*e->select, &scope, nullptr);
      return Kind::kNumber;
    case ExprType::kIsNull:
      RewriteExpr(e->args[0], scope);
      return Kind::kNumber;
    case ExprType::kInList:
    case ExprType::kBetween:
      return RewriteInList(e, scope);
    case ExprType::kInSelect:
      return RewriteInSelect(e, scope);
    case ExprType::kLike:
      return RewriteLike(e, scope);
  }
  return Kind::kUnknown;
}

Kind Rewriter::RewriteColumn(ExprPtr& e, const Scope& scope) {
  // MarkedTableOfColumns clears the marks it turns into a LEFT JOIN, so a mark still set here
  // stands where no join was made of it.
  if (e->outer_mark) {
    Unsupported("The outer-join operator (+) is supported only in the WHERE conditions of a comma join");
  }
  if (rules_.pseudo_columns) {
    if (e->qualifier.empty() && IEquals(e->text, "ROWNUM")) {
      Unsupported("ROWNUM is supported only as a row limit of the form ROWNUM <= n joined by AND to the WHERE clause");
    }
    // The qualifier is the sequence name and is passed on as text: s1.NEXTVAL becomes
    // ora_nextval('s1').
    if (!e->qualifier.empty() && IEquals(e->text, "NEXTVAL")) {
      // A sequence: sequence.nextval.
      e = Call1("ora_nextval", NewString(e->qualifier, false, e->offset));
      return Kind::kNumber;
    }
    if (!e->qualifier.empty() && IEquals(e->text, "CURRVAL")) Unsupported("Sequence CURRVAL is not supported");
  }
  auto [kind, known] = ResolveColumn(*e, scope);
  // SYSDATE is tried only after the lookup fails, so a real column of that name wins; ROWNUM and
  // NEXTVAL are taken before any lookup.
  if (!known && rules_.pseudo_columns && e->qualifier.empty() && IEquals(e->text, "SYSDATE")) {
    e = NewCall("ora_sysdate", {}, e->offset);
    return Kind::kDate;
  }
  return kind;
}

Kind Rewriter::RewriteBinary(ExprPtr& e, const Scope& scope) {
  const std::string op = e->text;
  if (op == "*=" || op == "=*") {
    Unsupported("The outer-join operator " + op +
                " is supported only between the tables of a comma FROM list, as a condition joined by AND");
  }
  if (op == "||") {
    // Oracle joins texts with NULL read as the empty text, and an empty result is NULL.
    std::vector<ExprPtr> parts;
    // Nested joins collapse into one call with the operands in reading order: a || (b || c) gives
    // ora_concat(a, b, c). Each leaf is rewritten before it is moved out of the tree.
    std::function<void(ExprPtr&)> flatten = [&](ExprPtr& x) {
      if (x->type == ExprType::kBinary && x->text == "||") {
        flatten(x->args[0]);
        flatten(x->args[1]);
      } else {
        RewriteExpr(x, scope);
        parts.push_back(std::move(x));
      }
    };
    flatten(e);
    e = NewCall("ora_concat", std::move(parts));
    return Kind::kText;
  }
  if (op == "AND" || op == "OR") {
    for (auto& a : e->args) RewriteExpr(a, scope);
    return Kind::kNumber;
  }
  // This must come before the operands are rewritten, because RewriteExpr turns a kHex node into a
  // kString and the test would no longer see it.
  if (op == "%" && (e->args[0]->type == ExprType::kHex || e->args[1]->type == ExprType::kHex)) {
    Unsupported("The data types varbinary and varchar are incompatible in the modulo operator.");
  }
  Kind lk = RewriteExpr(e->args[0], scope);
  Kind rk = RewriteExpr(e->args[1], scope);
  if (op == "=" || op == "<>" || op == "<" || op == ">" || op == "<=" || op == ">=") {
    Compare(e->args[0], lk, e->args[1], rk);
    AttachCollation(*e->args[0], lk, rk == Kind::kNumber, rk == Kind::kText, rk == Kind::kKey);
    // The collation now on the left operand shows whether the text rule governs this comparison;
    // only then is padding dropped, and on both sides alike.
    if (e->args[0]->collate == kSsTextCollation) {
      DropPadding(e->args[0], scope);
      DropPadding(e->args[1], scope);
    }
    return Kind::kNumber;
  }
  if (op == "+" && rules_.plus_joins_texts && !(lk == Kind::kNumber && rk == Kind::kNumber)) {
    // Texts are joined, numbers added; the operand types decide at run time.
    bool text = lk == Kind::kText || lk == Kind::kKey || rk == Kind::kText || rk == Kind::kKey;
    e = Call2("ss_plus", std::move(e->args[0]), std::move(e->args[1]));
    return text ? Kind::kText : Kind::kUnknown;
  }
  return Kind::kNumber;
}

// The kind of a CASE is that of its first result that is not NULL; CASE x WHEN y compares
// x = y, texts by the dialect's text rule.
Kind Rewriter::RewriteCase(ExprPtr& e, const Scope& scope) {
  Kind result = Kind::kUnknown;
  bool first_then = true;
  bool text_compared = false, number_compared = false;
  // The arguments lie as operand (if present), WHEN, THEN pairs, then ELSE. For CASE x WHEN 1 THEN
  // 'a' ELSE 'b', start is 1: index 2 is a THEN, since (2 - 1) % 2 is 1, and index 3 is the ELSE.
  size_t start = e->case_operand ? 1 : 0;
  for (size_t i = 0; i < e->args.size(); ++i) {
    Kind k = RewriteExpr(e->args[i], scope);
    bool is_then = i >= start && (i - start) % 2 == 1;
    bool is_else = e->case_else && i + 1 == e->args.size();
    // The type is read after the rewrite, so an empty text that became NULL is skipped too. A
    // result of unknown kind still ends the search.
    if ((is_then || is_else) && first_then && e->args[i]->type != ExprType::kNull) {
      result = k;
      first_then = false;
    }
    // Counts the operand itself as well as each WHEN value.
    if (e->case_operand && !is_then && !is_else) {
      text_compared |= k == Kind::kText;
      number_compared |= k == Kind::kNumber;
    }
  }
  // The collation goes on the operand alone, as the left side of each x = y. One number among the
  // compared values leaves it off.
  if (text_compared && !number_compared) CollateText(*e->args[0], Kind::kText);
  return result;
}

}  // namespace nw::sql::rewrite
