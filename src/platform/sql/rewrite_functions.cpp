// Function calls: the aggregates both dialects share, the functions of the function table
// (renamed to their engine functions, or rewritten by a member of their own), and the
// checks on their arguments.
#include "platform/sql/rewriter.h"

namespace nw::sql::rewrite {

void Rewriter::CheckArgs(const Expr& e, const FunctionRow& f) const {
  const auto min = static_cast<size_t>(f.min_args), max = static_cast<size_t>(f.max_args);
  if (e.args.size() < min || e.args.size() > max) {
    std::string n = min == max ? std::to_string(min) : std::to_string(min) + " to " + std::to_string(max);
    rules_.WrongArgumentCount(Upper(e.text), n);
  }
}

// Renames a function call to its engine function after rewriting its arguments.
Kind Rewriter::Rename(ExprPtr& e, const Scope& scope, const FunctionRow& f) {
  CheckArgs(*e, f);
  for (auto& a : e->args) RewriteExpr(a, scope);
  e->type = ExprType::kCall;
  e->text = f.engine;
  return f.result;
}

Kind Rewriter::Native(ExprPtr& e, const Scope& scope, Kind kind) {
  for (auto& a : e->args) {
    if (a->type != ExprType::kStar) RewriteExpr(a, scope);
  }
  return kind;
}

Kind Rewriter::RewriteFunction(ExprPtr& e, const Scope& scope) {
  const std::string name = Upper(e->text);
  if (e->distinct && name != "COUNT" && name != "SUM" && name != "AVG" && name != "MAX" && name != "MIN") {
    Unsupported("DISTINCT inside " + name + "() is not supported");
  }
  for (const auto& a : e->args) {
    if (a->type == ExprType::kStar && name != "COUNT") Incorrect("*");
  }
  // The aggregates and COALESCE are the engine's own.
  if (name == "COUNT" && e->distinct && e->args.size() == 1) {
    CollateText(*e->args[0], RewriteExpr(e->args[0], scope));
    return Kind::kNumber;
  }
  if (name == "COUNT" || name == "SUM" || name == "AVG") return Native(e, scope, Kind::kNumber);
  if (name == "MAX" || name == "MIN") {
    if (e->args.size() != 1) rules_.WrongArgumentCount(name, "1");
    Kind k = RewriteExpr(e->args[0], scope);
    CollateText(*e->args[0], k);
    return k;
  }
  if (name == "COALESCE") {
    Kind k = Kind::kUnknown;
    for (auto& a : e->args) {
      Kind ak = RewriteExpr(a, scope);
      if (k == Kind::kUnknown) k = ak;
    }
    return k;
  }
  const FunctionRow* f = FindFunction(rules_.dialect, name);
  if (!f) rules_.UnknownFunction(e->text);
  using Special = Kind (Rewriter::*)(ExprPtr&, const Scope&, const FunctionRow&);
  static constexpr std::pair<std::string_view, Special> kSpecial[] = {
      {"ISNULL", &Rewriter::IfNull},       {"NVL", &Rewriter::IfNull},          {"COL_LENGTH", &Rewriter::ColLength},
      {"DECODE", &Rewriter::Decode},       {"HEXTOCHAR", &Rewriter::HexToChar}, {"RAWTOHEX", &Rewriter::RawToHex},
      {"HEXTORAW", &Rewriter::HexToRaw},   {"TO_DATE", &Rewriter::ToDate},
  };
  for (const auto& [special, member] : kSpecial) {
    if (special == f->source) return (this->*member)(e, scope, *f);
  }
  return Rename(e, scope, *f);
}

// ISNULL(a, b), NVL(a, b): the kind of the first argument the translator knows.
Kind Rewriter::IfNull(ExprPtr& e, const Scope& scope, const FunctionRow& f) {
  CheckArgs(*e, f);
  Kind k = RewriteExpr(e->args[0], scope);
  Kind k2 = RewriteExpr(e->args[1], scope);
  e->type = ExprType::kCall;
  e->text = f.engine;
  return k != Kind::kUnknown ? k : k2;
}

// COL_LENGTH('table', 'column'): only whether the column exists matters to the component.
Kind Rewriter::ColLength(ExprPtr& e, const Scope&, const FunctionRow& f) {
  CheckArgs(*e, f);
  if (!IsStringLiteral(*e->args[0]) || !IsStringLiteral(*e->args[1])) {
    Unsupported("COL_LENGTH is supported with quoted table and column names only");
  }
  auto quote = [](const std::string& s) {
    std::string out = "'";
    for (char c : s) {
      if (c == '\0') Unsupported("COL_LENGTH with a NUL character in a name is not supported");
      out += c;
      if (c == '\'') out += '\'';
    }
    return out + "'";
  };
  auto raw = NewExpr(ExprType::kRawSql, e->offset);
  raw->text = "(SELECT 1 FROM pragma_table_info(" + quote(e->args[0]->text) + ") WHERE name = " +
              quote(e->args[1]->text) + " COLLATE NOCASE)";
  e = std::move(raw);
  return f.result;
}

// decode(x, search, result, ..., default): the kind of its first result that is not NULL.
Kind Rewriter::Decode(ExprPtr& e, const Scope& scope, const FunctionRow& f) {
  if (e->args.size() < static_cast<size_t>(f.min_args)) CheckArgs(*e, f);
  Kind k = Kind::kUnknown;
  for (size_t i = 0; i < e->args.size(); ++i) {
    Kind ak = RewriteExpr(e->args[i], scope);
    bool result_arg = i >= 2 && (i % 2 == 0 || i + 1 == e->args.size());
    if (result_arg && k == Kind::kUnknown && e->args[i]->type != ExprType::kNull) k = ak;
  }
  e->type = ExprType::kCall;
  e->text = f.engine;
  return k;
}

}  // namespace nw::sql::rewrite
