// Oracle's functions over RAW values and dates: HEXTOCHAR, RAWTOHEX, HEXTORAW, TO_DATE.
// On text storage a RAW value is its bytes, so most pairs of them fold away, and constant
// arguments are worked out here, failing as the server would.
#include "platform/sql/bytes.h"
#include "platform/sql/dates.h"
#include "platform/sql/rewriter.h"

namespace nw::sql::rewrite {
namespace {

// HEXTOCHAR(RAWTOHEX(x)) reads a RAW value as text, which on text storage is the value.
ExprPtr RawAsText(ExprPtr value) {
  if (value->type == ExprType::kString) {
    value->raw_value = false;
    return value;
  }
  if (value->type == ExprType::kNull) return value;
  return Call1("ora_rawtext", std::move(value));
}

bool IsRawish(const Expr& e) {
  if (e.type == ExprType::kColumn) return true;
  if (IsCall(e, "HEXTORAW", 1)) return true;
  if ((IsCall(e, "MAX", 1) || IsCall(e, "MIN", 1)) && e.args[0]->type == ExprType::kColumn) return true;
  return false;
}

}  // namespace

Kind Rewriter::HexToChar(ExprPtr& e, const Scope& scope, const FunctionRow& f) {
  CheckArgs(*e, f);
  ExprPtr& arg = e->args[0];
  if (IsCall(*arg, "RAWTOHEX", 1)) {
    RewriteExpr(arg->args[0], scope);
    e = RawAsText(std::move(arg->args[0]));
  } else if (IsRawish(*arg)) {
    // Oracle turns a RAW argument into its hex text before HEXTOCHAR decodes it.
    RewriteExpr(arg, scope);
    e = RawAsText(std::move(arg));
  } else {
    RewriteExpr(arg, scope);
    if (arg->type == ExprType::kString) {
      auto bytes = HexDecode(arg->text);
      if (!bytes) rules_.BadHex(arg->text);
      e = bytes->empty() ? NewExpr(ExprType::kNull, arg->offset) : NewString(*bytes, false, arg->offset);
    } else {
      e = Call1(std::string(f.engine), std::move(arg));
    }
  }
  return Kind::kText;
}

Kind Rewriter::RawToHex(ExprPtr& e, const Scope& scope, const FunctionRow& f) {
  CheckArgs(*e, f);
  RewriteExpr(e->args[0], scope);
  ExprPtr& arg = e->args[0];
  if (arg->type == ExprType::kString) {
    e = NewString(HexEncode(arg->text), false, arg->offset);
  } else if (arg->type == ExprType::kNull) {
    e = std::move(arg);
  } else {
    e = Call1(std::string(f.engine), std::move(arg));
  }
  return Kind::kText;
}

Kind Rewriter::HexToRaw(ExprPtr& e, const Scope& scope, const FunctionRow& f) {
  CheckArgs(*e, f);
  ExprPtr& arg = e->args[0];
  if (IsCall(*arg, "RAWTOHEX", 1)) {
    RewriteExpr(arg->args[0], scope);
    ExprPtr value = std::move(arg->args[0]);
    if (value->type == ExprType::kString) {
      value->raw_value = true;
      e = std::move(value);
    } else if (value->type == ExprType::kNull) {
      e = std::move(value);
    } else {
      e = Call1("ora_rawtext", std::move(value));
    }
    return Kind::kKey;
  }
  RewriteExpr(arg, scope);
  if (arg->type == ExprType::kString) {
    auto bytes = HexDecode(arg->text);
    if (!bytes) rules_.BadHex(arg->text);
    e = bytes->empty() ? NewExpr(ExprType::kNull, arg->offset) : NewString(*bytes, true, arg->offset);
  } else if (arg->type != ExprType::kNull) {
    e = Call1(std::string(f.engine), std::move(arg));
  } else {
    e = std::move(arg);
  }
  return Kind::kKey;
}

Kind Rewriter::ToDate(ExprPtr& e, const Scope& scope, const FunctionRow& f) {
  CheckArgs(*e, f);
  for (auto& a : e->args) RewriteExpr(a, scope);
  bool constant = true;
  for (auto& a : e->args) constant &= a->type == ExprType::kString;
  if (e->args[0]->type == ExprType::kNull) {
    e = NewExpr(ExprType::kNull, e->offset);
  } else if (constant) {
    std::string_view format = e->args.size() > 1 ? std::string_view(e->args[1]->text) : std::string_view();
    auto dt = ParseOracleDate(e->args[0]->text, format);
    if (!dt) rules_.BadDate(e->args[0]->text);
    e = NewString(FormatIso(*dt), false, e->offset);
  } else {
    e->type = ExprType::kCall;
    e->text = f.engine;
  }
  return Kind::kDate;
}

}  // namespace nw::sql::rewrite
