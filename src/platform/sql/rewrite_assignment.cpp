// Assignment: a value stored into a column (INSERT, UPDATE SET) converts as the server
// converts it: dates are normalised, and Oracle reads a quoted text bound for a RAW column
// as hex.
#include "platform/sql/rewriter.h"

namespace nw::sql::rewrite {

void Rewriter::AssignTo(const std::string& table, const std::string& column, ExprPtr& value) const {
  auto type = schema_.Column(table, column);
  if (!type) return;
  Kind k = KindOf(type->kind);
  Expr target;
  target.type = ExprType::kColumn;
  target.text = column;
  Kind vk = value->type == ExprType::kString ? (value->raw_value ? Kind::kKey : Kind::kText) : Kind::kUnknown;
  ConvertOperand(value, vk, target, k);
}

}  // namespace nw::sql::rewrite
