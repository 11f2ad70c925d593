// Assignment: a value stored into a column (INSERT, UPDATE SET) converts as the server
// converts it: dates are normalised, Oracle reads a quoted text bound for a RAW column as
// hex, and SQL Server pads a text to a char(n) column's width, refusing one that does not
// fit, and reads an empty text bound for a date as its day zero.
#include "platform/sql/rewriter.h"

namespace nw::sql::rewrite {

namespace {
constexpr const char* kDayZero = "1900-01-01 00:00:00";

bool IsBlank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }
}  // namespace

void Rewriter::AssignTo(const std::string& table, const std::string& column, ExprPtr& value) const {
  auto type = schema_.Column(table, column);
  if (!type) return;
  Kind k = KindOf(type->kind);
  if (k == Kind::kDate && rules_.empty_date_is_day_zero && IsStringLiteral(*value) && IsBlank(value->text)) {
    value = NewString(kDayZero, false, value->offset);
  }
  Expr target;
  target.type = ExprType::kColumn;
  target.text = column;
  Kind vk = value->type == ExprType::kString ? (value->raw_value ? Kind::kKey : Kind::kText) : Kind::kUnknown;
  ConvertOperand(value, vk, target, k);
  if (k == Kind::kText && type->fixed && type->width && rules_.pads_fixed_texts && value->type != ExprType::kNull) {
    const auto n = static_cast<size_t>(*type->width);
    if (IsStringLiteral(*value) && value->text.size() <= n) {
      value->text.resize(n, ' ');
    } else {
      // Refused when a row is written, as the server does.
      value = Call2("ss_store_char", NewNumber(std::to_string(n)), std::move(value));
    }
  }
}

}  // namespace nw::sql::rewrite
