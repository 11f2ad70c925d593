// Expressions: operators by precedence, comparisons, primaries, CASE, type names, and the
// height of every node.
#include "platform/sql/parser_state.h"

namespace nw::sql::parse {

// Every node records its height as it is made, and one taller than the limit is refused
// before anything is built on it: the walks over the tree (rewrites, printing, freeing)
// recurse once a level.
int Parser::Checked(int height) const {
  if (height > kMaxHeight) RulesOf(dialect_).TooDeep();
  return height;
}

ExprPtr Parser::Sealed(ExprPtr e) const {
  int below = e->select ? e->select->height : 0;
  for (const auto& a : e->args) below = std::max(below, a->height);
  e->height = Checked(below + 1);
  return e;
}

void Parser::Seal(Select& sel) const {
  int below = 0;
  auto take = [&below](const Expr* e) {
    if (e) below = std::max(below, e->height);
  };
  for (const auto& core : sel.cores) {
    for (const auto& item : core.items) take(item.expr.get());
    for (const auto& ref : core.from) {
      take(ref.on.get());
      if (ref.subquery) below = std::max(below, ref.subquery->height);
    }
    take(core.where.get());
    for (const auto& g : core.group_by) take(g.get());
    take(core.having.get());
  }
  for (const auto& o : sel.order_by) take(o.expr.get());
  sel.height = Checked(below + 1);
}

ExprPtr Parser::MakeBinary(std::string op, ExprPtr a, ExprPtr b, size_t offset) {
  auto e = std::make_unique<Expr>();
  e->type = ExprType::kBinary;
  e->text = std::move(op);
  e->offset = offset;
  e->args.push_back(std::move(a));
  e->args.push_back(std::move(b));
  return Sealed(std::move(e));
}

ExprPtr Parser::ParseExpr() {
  Nested nested(*this);
  return ParseOr();
}

// AND and OR chains are one node each, however long: callers OR together hundreds of
// keys, and a tree as deep as the chain would outgrow every walk over it.
ExprPtr Parser::ParseChain(const char* word, ExprPtr (Parser::*operand)()) {
  ExprPtr first = (this->*operand)();
  if (!IsWord(word)) return first;
  auto e = std::make_unique<Expr>();
  e->type = ExprType::kBinary;
  e->text = word;
  e->offset = Peek().offset;
  e->args.push_back(std::move(first));
  while (AcceptWord(word)) e->args.push_back((this->*operand)());
  return Sealed(std::move(e));
}

// Prefix operators are read in a loop and nest outward, so a run of them costs no stack.
ExprPtr Parser::ParsePrefixed(bool (Parser::*at_prefix)() const, ExprPtr (Parser::*operand)()) {
  std::vector<std::pair<std::string, size_t>> prefixes;
  while ((this->*at_prefix)()) {
    prefixes.emplace_back(Upper(Peek().text), Peek().offset);
    ++pos_;
  }
  ExprPtr inner = (this->*operand)();
  for (auto it = prefixes.rbegin(); it != prefixes.rend(); ++it) {
    auto e = std::make_unique<Expr>();
    e->type = ExprType::kUnary;
    e->text = it->first;
    e->offset = it->second;
    e->args.push_back(std::move(inner));
    inner = Sealed(std::move(e));
  }
  return inner;
}

ExprPtr Parser::ParseComparisonNode() {
  ExprPtr left = ParseAdditive();
  const Token& t = Peek();
  size_t off = t.offset;
  if (t.type == TokenType::kOp &&
      (t.text == "=" || t.text == "<>" || t.text == "!=" || t.text == "<" || t.text == ">" ||
       t.text == "<=" || t.text == ">=" || t.text == "*=" || t.text == "=*" || t.text == "!<" ||
       t.text == "!>")) {
    std::string op = t.text == "!=" ? "<>" : t.text == "!<" ? ">=" : t.text == "!>" ? "<=" : t.text;
    ++pos_;
    return MakeBinary(op, std::move(left), ParseAdditive(), off);
  }
  bool negated = false;
  if (IsWord("NOT") && (IsWordAt(1, "LIKE") || IsWordAt(1, "IN") || IsWordAt(1, "BETWEEN"))) {
    negated = true;
    ++pos_;
  }
  if (AcceptWord("LIKE")) {
    auto e = std::make_unique<Expr>();
    e->type = ExprType::kLike;
    e->negated = negated;
    e->offset = off;
    e->args.push_back(std::move(left));
    e->args.push_back(ParseAdditive());
    if (AcceptWord("ESCAPE")) e->args.push_back(ParseAdditive());
    return e;
  }
  if (AcceptWord("IN")) {
    auto e = std::make_unique<Expr>();
    e->negated = negated;
    e->offset = off;
    e->args.push_back(std::move(left));
    ExpectOp("(");
    if (IsWord("SELECT")) {
      e->type = ExprType::kInSelect;
      e->select = ParseSelect();
    } else {
      e->type = ExprType::kInList;
      do {
        e->args.push_back(ParseExpr());
      } while (AcceptOp(","));
    }
    ExpectOp(")");
    return e;
  }
  if (AcceptWord("BETWEEN")) {
    auto e = std::make_unique<Expr>();
    e->type = ExprType::kBetween;
    e->negated = negated;
    e->offset = off;
    e->args.push_back(std::move(left));
    e->args.push_back(ParseAdditive());
    ExpectWord("AND");
    e->args.push_back(ParseAdditive());
    return e;
  }
  if (negated) FailNear("Incorrect syntax near", Peek());
  if (IsWord("IS")) {
    ++pos_;
    auto e = std::make_unique<Expr>();
    e->type = ExprType::kIsNull;
    e->offset = off;
    e->negated = AcceptWord("NOT");
    ExpectWord("NULL");
    e->args.push_back(std::move(left));
    return e;
  }
  return left;
}

ExprPtr Parser::ParseAdditive() {
  ExprPtr left = ParseMultiplicative();
  for (;;) {
    const Token& t = Peek();
    if (t.type != TokenType::kOp) break;
    bool additive = t.text == "+" || t.text == "-" || t.text == "||";
    bool bitwise = dialect_ == Dialect::kSqlServer && (t.text == "&" || t.text == "|" || t.text == "^");
    if (!additive && !bitwise) break;
    if (bitwise) throw Error(ErrorCode::kUnsupported, "The bitwise operator '" + t.text + "' is not supported");
    if (t.text == "||" && dialect_ == Dialect::kSqlServer) FailNear("Incorrect syntax near", t);
    std::string op = t.text;
    size_t off = t.offset;
    ++pos_;
    left = MakeBinary(op, std::move(left), ParseMultiplicative(), off);
  }
  return left;
}

ExprPtr Parser::ParseMultiplicative() {
  ExprPtr left = ParseUnary();
  while (IsOp("*") || IsOp("/") || IsOp("%")) {
    std::string op = Peek().text;
    size_t off = Peek().offset;
    ++pos_;
    left = MakeBinary(op, std::move(left), ParseUnary(), off);
  }
  return left;
}

TypeName Parser::ParseTypeName() {
  TypeName type;
  const Token& t = Peek();
  if (t.type != TokenType::kWord) FailNear("Incorrect syntax near", t, " (expected a type name)");
  type.name = Upper(t.text);
  ++pos_;
  if (AcceptOp("(")) {
    auto number = [&]() {
      const Token& n = Peek();
      if (n.type != TokenType::kNumber || n.text.find_first_not_of("0123456789") != std::string::npos ||
          n.text.size() > 9) {
        FailNear("Incorrect syntax near", n, " (expected a length)");
      }
      ++pos_;
      return std::stoi(n.text);
    };
    type.length = number();
    if (AcceptOp(",")) type.scale = number();
    ExpectOp(")");
  }
  return type;
}

ExprPtr Parser::ParsePrimaryNode() {
  const Token& t = Peek();
  auto e = std::make_unique<Expr>();
  e->offset = t.offset;
  switch (t.type) {
    case TokenType::kString:
      e->type = ExprType::kString;
      e->text = t.text;
      ++pos_;
      return e;
    case TokenType::kHex:
      e->type = ExprType::kHex;
      e->text = t.text;
      ++pos_;
      return e;
    case TokenType::kNumber:
      e->type = ExprType::kNumber;
      e->text = t.text;
      ++pos_;
      return e;
    case TokenType::kOp:
      if (t.text == "(") {
        ++pos_;
        if (IsWord("SELECT")) {
          e->type = ExprType::kSubquery;
          e->select = ParseSelect();
          ExpectOp(")");
          return e;
        }
        ExprPtr inner = ParseExpr();
        ExpectOp(")");
        return inner;
      }
      FailNear("Incorrect syntax near", t);
    case TokenType::kEnd:
      FailNear("Incorrect syntax near", t);
    case TokenType::kWord:
    case TokenType::kQuotedIdent:
      break;
  }
  const std::string upper = t.type == TokenType::kWord ? Upper(t.text) : std::string();
  if (upper == "NULL") {
    ++pos_;
    e->type = ExprType::kNull;
    return e;
  }
  if (upper == "CASE") return ParseCase();
  if (upper == "EXISTS") {
    ++pos_;
    ExpectOp("(");
    e->type = ExprType::kExists;
    if (!IsWord("SELECT")) FailNear("Incorrect syntax near", Peek());
    e->select = ParseSelect();
    ExpectOp(")");
    return e;
  }
  if (upper == "CAST" && IsOpAt(1, "(")) {
    pos_ += 2;
    e->type = ExprType::kCast;
    e->args.push_back(ParseExpr());
    ExpectWord("AS");
    e->cast_type = ParseTypeName();
    ExpectOp(")");
    return e;
  }
  if (upper == "CONVERT" && IsOpAt(1, "(") && dialect_ == Dialect::kSqlServer) {
    pos_ += 2;
    e->type = ExprType::kConvert;
    e->cast_type = ParseTypeName();
    ExpectOp(",");
    e->args.push_back(ParseExpr());
    if (AcceptOp(",")) e->args.push_back(ParseExpr());
    ExpectOp(")");
    return e;
  }
  // Function names that are also join words (LEFT, RIGHT) read as functions here.
  const bool outer_mark_follows = dialect_ == Dialect::kOracle && IsOpAt(2, "+") && IsOpAt(3, ")");
  if (t.type == TokenType::kWord && IsOpAt(1, "(") && !outer_mark_follows &&
      (!IsReserved(upper) || upper == "LEFT" || upper == "RIGHT")) {
    e->type = ExprType::kFunction;
    e->text = t.text;
    pos_ += 2;
    if (IsOp("*")) {
      auto star = std::make_unique<Expr>();
      star->type = ExprType::kStar;
      star->offset = Peek().offset;
      ++pos_;
      e->args.push_back(std::move(star));
    } else if (!IsOp(")")) {
      if (AcceptWord("DISTINCT")) e->distinct = true;
      do {
        e->args.push_back(ParseExpr());
      } while (AcceptOp(","));
    }
    ExpectOp(")");
    return e;
  }
  if (!IsName()) FailNear("Incorrect syntax near", t);
  // A column: name, or qualifier.name, or qualifier.*.
  std::vector<std::string> parts;
  parts.push_back(ExpectName());
  while (IsOp(".")) {
    if (IsOpAt(1, "*")) {
      pos_ += 2;
      e->type = ExprType::kStar;
      e->qualifier = Join(parts);
      return e;
    }
    ++pos_;
    parts.push_back(ExpectName());
  }
  e->type = ExprType::kColumn;
  e->text = parts.back();
  parts.pop_back();
  e->qualifier = Join(parts);
  if (IsOp("(")) {
    if (IsOpAt(1, "+") && IsOpAt(2, ")") && dialect_ == Dialect::kOracle) {
      pos_ += 3;
      e->outer_mark = true;
      return e;
    }
    if (!e->qualifier.empty()) {
      throw Error(ErrorCode::kUnsupported, "The qualified function name '" + e->qualifier + "." + e->text + "' is not supported");
    }
    FailNear("Incorrect syntax near", Peek());
  }
  return e;
}

std::string Parser::Join(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& p : parts) {
    if (!out.empty()) out += ".";
    out += p;
  }
  return out;
}

ExprPtr Parser::ParseCase() {
  auto e = std::make_unique<Expr>();
  e->type = ExprType::kCase;
  e->offset = Peek().offset;
  ++pos_;
  if (!IsWord("WHEN")) {
    e->case_operand = true;
    e->args.push_back(ParseExpr());
  }
  if (!IsWord("WHEN")) FailNear("Incorrect syntax near", Peek(), " (expected WHEN)");
  while (AcceptWord("WHEN")) {
    e->args.push_back(ParseExpr());
    ExpectWord("THEN");
    e->args.push_back(ParseExpr());
  }
  if (AcceptWord("ELSE")) {
    e->case_else = true;
    e->args.push_back(ParseExpr());
  }
  ExpectWord("END");
  return e;
}

}  // namespace nw::sql::parse
