// Conversions: SQL Server's CONVERT(type, x [, style]) and CAST, Oracle's CAST(x AS type).
// Constant values are converted here, the rest by engine functions.
#include "platform/sql/dates.h"
#include "platform/sql/rewriter.h"

namespace nw::sql::rewrite {
namespace {

// Throws through Unsupported, so the callers go on only with a size in range.
[[noreturn]] void BadSize(int n, const std::string& type) {
  Unsupported("The size (" + std::to_string(n) + ") given to the type '" + type + "' is not allowed");
}

}  // namespace

// The operand is rewritten first, so vk describes its rewritten form. It is then moved out of e,
// whose first argument is null until one of the two dialect functions replaces e as a whole.
Kind Rewriter::RewriteConversion(ExprPtr& e, const Scope& scope) {
  const bool convert = e->type == ExprType::kConvert;
  Kind vk = RewriteExpr(e->args[0], scope);
  ExprPtr value = std::move(e->args[0]);
  std::optional<int> style;
  if (convert && e->args.size() > 1) {
    RewriteExpr(e->args[1], scope);
    const Expr& s = *e->args[1];
    // At most four digits keep std::stoi within range. A style of 120 passes; 12.5, a sign or a
    // column is refused.
    if (s.type != ExprType::kNumber || s.text.find_first_not_of("0123456789") != std::string::npos ||
        s.text.size() > 4) {
      Unsupported("CONVERT takes a whole-number style");
    }
    style = std::stoi(s.text);
  }
  if (rules_.conversion == ConversionForm::kConvert) return SqlServerConversion(e, std::move(value), vk, style);
  return OracleCast(e, std::move(value), vk);
}

Kind Rewriter::SqlServerConversion(ExprPtr& e, ExprPtr value, Kind vk, std::optional<int> style) {
  // A copy, since the branches below replace the node that e holds while t still refers to the
  // name.
  const TypeName type = e->cast_type;
  const std::string& t = type.name;
  if (t == "CHAR" || t == "NCHAR" || t == "VARCHAR" || t == "NVARCHAR") {
    const bool fixed = t == "CHAR" || t == "NCHAR";
    // Without a length the size is 30, so CONVERT(varchar, x) keeps 30 characters at most.
    const int n = type.length.value_or(30);
    if (n < 1 || n > 8000) BadSize(n, t);
    if (style || vk == Kind::kDate) {
      // A date written by a conversion style; other values ignore the style.
      if (style && !FormatSqlServerStyle(DateTime{2000, 1, 1, 0, 0, 0}, *style)) {
        Unsupported("CONVERT style " + std::to_string(*style) + " is not supported");
      }
      // A date without a style gets style 0. The value is now a call, so even a quoted text skips
      // the constant branch below and is cut by the engine function.
      value = Call2("ss_datestyle", std::move(value), NewNumber(std::to_string(style.value_or(0))));
    }
    // 'abc' becomes 'abc' and two blanks as char(5), and 'ab' as varchar(2).
    if (value->type == ExprType::kString) {
      std::string s = value->text.substr(0, static_cast<size_t>(n));
      if (fixed) s.resize(static_cast<size_t>(n), ' ');
      e = NewString(std::move(s), false, value->offset);
    } else {
      // DropPadding recognises ss_char by this shape, the size as a number first and the operand
      // second; keep the two in step.
      e = Call2(fixed ? "ss_char" : "ss_varchar", NewNumber(std::to_string(n)), std::move(value));
    }
    return Kind::kText;
  }
  // The character types have returned by now, so a style left here belongs to another type and is
  // refused rather than ignored.
  if (style) Unsupported("CONVERT with a style is supported only to char or varchar");
  if (t == "BINARY" || t == "VARBINARY") {
    const bool fixed = t == "BINARY";
    const int n = type.length.value_or(30);
    if (n < 1 || n > 8000) BadSize(n, t);
    if (value->type == ExprType::kString) {
      // binary(n) keeps the first n bytes and pads a shorter value with zero bytes.
      std::string s = value->text.substr(0, static_cast<size_t>(n));
      if (fixed) s.resize(static_cast<size_t>(n), '\0');
      // Marked raw, unlike the character branch, so that it counts as bytes when it is stored.
      e = NewString(std::move(s), true, value->offset);
    } else {
      e = Call2(fixed ? "ss_binary" : "ss_varbinary", NewNumber(std::to_string(n)), std::move(value));
    }
    return Kind::kKey;
  }
  if (t == "DATETIME" || t == "SMALLDATETIME" || t == "DATE") {
    // A quoted date is normalised once here, and an unreadable one fails before the statement
    // runs. Other values are left to the engine.
    if (IsStringLiteral(*value)) {
      auto dt = ParseDateText(value->text);
      if (!dt) rules_.BadDate(value->text);
      e = NewString(FormatIso(*dt), false, value->offset);
    } else {
      e = Call1("ss_datetime", std::move(value));
    }
    return Kind::kDate;
  }
  if (t == "INT" || t == "INTEGER" || t == "SMALLINT" || t == "TINYINT" || t == "BIGINT") {
    e = Call1("ss_int", std::move(value));
    return Kind::kNumber;
  }
  if (t == "REAL" || t == "FLOAT" || t == "DECIMAL" || t == "NUMERIC" || t == "MONEY") {
    e = Call1("ss_real", std::move(value));
    return Kind::kNumber;
  }
  Unsupported("Conversion to " + t + " is not supported");
}

Kind Rewriter::OracleCast(ExprPtr& e, ExprPtr value, Kind vk) {
  const TypeName type = e->cast_type;
  const std::string& t = type.name;
  if (t == "CHAR" || t == "NCHAR" || t == "VARCHAR" || t == "VARCHAR2" || t == "NVARCHAR2") {
    const bool fixed = t == "CHAR" || t == "NCHAR";
    // A varying type must state its length, so CAST(x AS VARCHAR2) is a syntax error, while CHAR
    // without one means a single character.
    if (!fixed && !type.length) Incorrect(")");
    const int n = type.length.value_or(1);
    if (n < 1 || n > 4000) Unsupported("ORA-00910: specified length too long for its datatype");
    // Done before the wrapping below, as only a bare column counts as RAW. The size then counts
    // hex digits: a value of 4 bytes needs 8.
    if (IsRawColumn(*value, vk)) value = Call1("RAWTOHEX", std::move(value));
    // Quoted texts go to the engine function too; unlike SqlServerConversion, nothing is computed
    // here.
    e = Call2(fixed ? "ora_char" : "ora_varchar", NewNumber(std::to_string(n)), std::move(value));
    return Kind::kText;
  }
  if (t == "NUMBER" || t == "INT" || t == "INTEGER" || t == "SMALLINT" || t == "DECIMAL" || t == "NUMERIC" ||
      t == "FLOAT" || t == "REAL") {
    e = Call1("ora_num", std::move(value));
    return Kind::kNumber;
  }
  if (t == "DATE") {
    e = Call1("to_date", std::move(value));
    // The date kind makes ConvertOperand normalise a quoted text that is compared with this value.
    return Kind::kDate;
  }
  Unsupported("CAST to " + t + " is not supported");
}

}  // namespace nw::sql::rewrite
