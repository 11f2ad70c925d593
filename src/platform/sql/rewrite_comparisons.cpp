// Comparisons: the implicit conversions the servers apply where two values meet, and the
// rule (collation) by which they compare, sort and group.
#include "automation/ascii.h"
#include "platform/sql/bytes.h"
#include "platform/sql/dates.h"
#include "platform/sql/functions.h"
#include "platform/sql/rewriter.h"

namespace nw::sql::rewrite {
namespace {

// A text holding a number the way the servers read one: blanks around, optional sign,
// digits with an optional fraction and exponent. Answers the number's text.
std::optional<std::string> NumberText(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  std::string out;
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    if (s[i] == '-') out.push_back('-');
    ++i;
  }
  size_t digits = 0;
  while (i < s.size() && IsAsciiDigit(s[i])) out.push_back(s[i++]), ++digits;
  if (i < s.size() && s[i] == '.') {
    out.push_back(s[i++]);
    while (i < s.size() && IsAsciiDigit(s[i])) out.push_back(s[i++]), ++digits;
  }
  if (digits == 0) return std::nullopt;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    out.push_back(s[i++]);
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) out.push_back(s[i++]);
    size_t exp = 0;
    while (i < s.size() && IsAsciiDigit(s[i])) out.push_back(s[i++]), ++exp;
    if (exp == 0) return std::nullopt;
  }
  if (i != s.size()) return std::nullopt;
  if (out.size() > 1 && out[0] == '.') out.insert(out.begin(), '0');
  if (out.size() > 2 && out[0] == '-' && out[1] == '.') out.insert(out.begin() + 1, '0');
  return out;
}

}  // namespace

// Oracle keeps texts in RAW columns: a bare column there is RAW.
bool Rewriter::IsRawColumn(const Expr& e, Kind k) const {
  return rules_.raw_text_columns && e.type == ExprType::kColumn && (k == Kind::kKey || k == Kind::kText);
}

// Turns a quoted text into the number the server converts it to.
ExprPtr Rewriter::NumberFromLiteral(const Expr& lit) const {
  auto text = NumberText(lit.text);
  if (!text) {
    if (rules_.blank_text_is_zero && lit.text.find_first_not_of(' ') == std::string::npos) {
      return NewNumber("0", lit.offset);
    }
    rules_.BadNumber(lit.text);
  }
  return NewNumber(*text, lit.offset);
}

// The implicit conversions the servers apply when two operands meet: a date column and
// a quoted text, an Oracle RAW column and hex text, a text and a number.
void Rewriter::ConvertOperand(ExprPtr& operand, Kind& kind, const Expr& other, Kind other_kind) const {
  if (other_kind == Kind::kDate && IsStringLiteral(*operand)) {
    auto dt = ParseDateText(operand->text);
    if (!dt) rules_.BadDate(operand->text);
    operand = NewString(FormatIso(*dt), false, operand->offset);
    kind = Kind::kDate;
    return;
  }
  if (IsRawColumn(other, other_kind) && operand->type == ExprType::kCall && operand->text == "RAWTOHEX") {
    // RAW compared with the hex text of a value: Oracle reads the hex back into bytes.
    operand = std::move(operand->args[0]);
    kind = Kind::kKey;
    return;
  }
  if (IsRawColumn(other, other_kind) && IsStringLiteral(*operand)) {
    auto bytes = HexDecode(operand->text);
    if (!bytes) rules_.BadHex(operand->text);
    operand = NewString(*bytes, true, operand->offset);
    kind = Kind::kKey;
    return;
  }
  if (other_kind == Kind::kNumber && kind == Kind::kText && !IsRawColumn(*operand, kind)) {
    if (IsStringLiteral(*operand)) {
      operand = NumberFromLiteral(*operand);
    } else {
      operand = Call1(rules_.to_number, std::move(operand));
    }
    kind = Kind::kNumber;
  }
}

void Rewriter::Compare(ExprPtr& left, Kind& lk, ExprPtr& right, Kind& rk) const {
  ConvertOperand(right, rk, *left, lk);
  ConvertOperand(left, lk, *right, rk);
}

// The server's rule for comparing values rides on the left operand. Oracle compares bytes.
// SQL Server compares binary with binary byte for byte; as soon as a text takes part, it
// compares texts without regard to letter case or trailing blanks; other values (dates,
// values of unknown kind) without regard to trailing blanks.
void Rewriter::AttachCollation(Expr& left, Kind lk, bool any_number, bool any_text, bool other_binary) const {
  if (left.type == ExprType::kNull || lk == Kind::kNumber || any_number) return;
  if (!rules_.texts_ignore_case) {
    left.collate = "BINARY";
  } else if (lk == Kind::kText || any_text) {
    left.collate = kSsTextCollation;
  } else {
    left.collate = lk == Kind::kKey && other_binary ? "BINARY" : "RTRIM";
  }
}

// SQL Server sorts, groups and tells apart texts by the same rule as it compares them.
void Rewriter::CollateText(Expr& e, Kind k) const {
  if (rules_.texts_ignore_case && k == Kind::kText && e.collate.empty() && e.type != ExprType::kStar) {
    e.collate = kSsTextCollation;
  }
}

// A char conversion of a key or char column to at least the column's width only pads it
// with blanks, which the text rule ignores: a binary(n) or char(n) column holds nothing but
// blanks past n characters (a char(n) write is refused past n, the statements pad and cut
// keys to their width), so a cut could only drop blanks. Comparing the column itself gives
// the same rows and lets the column's index under the text rule (a char column's own, a
// key's text twin) find them. A varchar keeps what it is given, so its conversion stays.
void Rewriter::DropPadding(ExprPtr& operand, const Scope& scope) const {
  if (operand->type != ExprType::kCall || operand->text != "ss_char" || operand->args.size() != 2 ||
      operand->args[0]->type != ExprType::kNumber) {
    return;
  }
  const auto type = StoredColumnType(*operand->args[1], scope);
  if (!type || !type->width || (type->kind != ColumnKind::kKey && !(type->kind == ColumnKind::kText && type->fixed)) ||
      *type->width > std::stoi(operand->args[0]->text)) {
    return;
  }
  std::string collate = std::move(operand->collate);
  ExprPtr column = std::move(operand->args[1]);
  column->collate = std::move(collate);
  operand = std::move(column);
}

// x [NOT] IN (a, b, ...) and x [NOT] BETWEEN a AND b.
Kind Rewriter::RewriteInList(ExprPtr& e, const Scope& scope) {
  Kind lk = RewriteExpr(e->args[0], scope);
  bool any_number = false;
  bool any_text = false;
  bool all_binary = true;
  for (size_t i = 1; i < e->args.size(); ++i) {
    Kind k = RewriteExpr(e->args[i], scope);
    ConvertOperand(e->args[i], k, *e->args[0], lk);
    any_number |= k == Kind::kNumber;
    any_text |= k == Kind::kText;
    all_binary &= k == Kind::kKey;
  }
  if (any_number && lk == Kind::kText && !IsRawColumn(*e->args[0], lk)) {
    e->args[0] = Call1(rules_.to_number, std::move(e->args[0]));
    lk = Kind::kNumber;
  }
  AttachCollation(*e->args[0], lk, any_number, any_text, all_binary);
  return Kind::kNumber;
}

Kind Rewriter::RewriteInSelect(ExprPtr& e, const Scope& scope) {
  Kind lk = RewriteExpr(e->args[0], scope);
  auto kinds = RewriteSelect(*e->select, &scope, nullptr);
  Kind rk = kinds.empty() ? Kind::kUnknown : kinds[0];
  if (rk == Kind::kNumber && lk == Kind::kText && !IsRawColumn(*e->args[0], lk)) {
    e->args[0] = Call1(rules_.to_number, std::move(e->args[0]));
    lk = Kind::kNumber;
  }
  AttachCollation(*e->args[0], lk, rk == Kind::kNumber, rk == Kind::kText, rk == Kind::kKey);
  return Kind::kNumber;
}

Kind Rewriter::RewriteLike(ExprPtr& e, const Scope& scope) {
  Kind vk = RewriteExpr(e->args[0], scope);
  for (size_t i = 1; i < e->args.size(); ++i) RewriteExpr(e->args[i], scope);
  std::vector<ExprPtr> range = LikePrefixRange(*e, vk, scope);
  if (IsRawColumn(*e->args[0], vk)) {
    // Oracle reads a RAW column as its hex text where a text is expected.
    e->args[0] = Call1("RAWTOHEX", std::move(e->args[0]));
  }
  const bool negated = e->negated;
  auto call = NewCall(rules_.like, std::move(e->args), e->offset);
  if (negated) {
    auto n = NewExpr(ExprType::kUnary, call->offset);
    n->text = "NOT";
    n->args.push_back(std::move(call));
    e = std::move(n);
  } else if (!range.empty()) {
    range.insert(range.begin(), std::move(call));
    e = AndChain(std::move(range));
  } else {
    e = std::move(call);
  }
  return Kind::kNumber;
}

}  // namespace nw::sql::rewrite
