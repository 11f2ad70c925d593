#include "platform/sql/parser.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "platform/sql/error.h"
#include "platform/sql/tokenizer.h"

namespace nw::sql {
namespace {

// Words that never name a column, table or alias.
constexpr std::array<std::string_view, 47> kReserved = {
    "SELECT", "FROM",  "WHERE",  "AND",     "OR",     "NOT",    "IN",     "IS",
    "NULL",   "LIKE",  "BETWEEN", "ORDER",  "GROUP",  "BY",     "HAVING", "UNION",
    "ALL",    "DISTINCT", "AS",   "ON",     "JOIN",   "INNER",  "OUTER",  "LEFT",
    "RIGHT",  "FULL",  "CROSS",  "CASE",    "WHEN",   "THEN",   "ELSE",   "END",
    "EXISTS", "INSERT", "INTO",  "VALUES",  "UPDATE", "SET",    "DELETE", "TOP",
    "WITH",   "ESCAPE", "ASC",   "DESC",    "INTERSECT", "EXCEPT", "MINUS"};

bool IsReserved(std::string_view upper) {
  return std::find(kReserved.begin(), kReserved.end(), upper) != kReserved.end();
}

[[noreturn]] void TooDeep(Dialect dialect) {
  throw Error(ErrorCode::kSyntax,
              dialect == Dialect::kSqlServer
                  ? "Some part of your SQL statement is nested too deeply. Rewrite the query or break it up into "
                    "smaller queries."
                  : "The statement is nested too deeply; rewrite the query or break it up into smaller queries");
}

class Parser {
 public:
  Parser(Dialect dialect, std::string_view text)
      : dialect_(dialect), text_(text), tokens_(Tokenize(dialect, text)) {}

  Statement ParseStatement() {
    Statement st;
    if (dialect_ == Dialect::kSqlServer && IsWord("SET") && IsWordAt(1, "ROWCOUNT")) {
      // "set rowcount 0" ahead of a statement only lifts a limit no one set.
      pos_ += 2;
      const Token& n = Peek();
      if (n.type != TokenType::kNumber) FailNear("Incorrect syntax near", n);
      if (n.text.find_first_not_of('0') != std::string::npos) {
        throw Error(ErrorCode::kUnsupported, "SET ROWCOUNT with a limit other than 0 is not supported");
      }
      ++pos_;
      AcceptOp(";");
      if (AtEnd()) return st;
    }
    if (IsWord("SELECT")) {
      st.type = StatementType::kSelect;
      st.select = ParseSelect();
    } else if (IsWord("INSERT")) {
      ParseInsert(st);
    } else if (IsWord("UPDATE")) {
      ParseUpdate(st);
    } else if (IsWord("DELETE")) {
      ParseDelete(st);
    } else if (AtEnd()) {
      throw Error(ErrorCode::kSyntax, "The statement is empty");
    } else {
      FailNear("Incorrect syntax near", Peek());
    }
    AcceptOp(";");
    if (!AtEnd()) FailNear("Incorrect syntax near", Peek());
    return st;
  }

 private:
  // ---- token helpers ----
  const Token& Peek(size_t ahead = 0) const {
    size_t i = std::min(pos_ + ahead, tokens_.size() - 1);
    return tokens_[i];
  }
  bool AtEnd() const { return Peek().type == TokenType::kEnd; }
  bool IsWordAt(size_t ahead, std::string_view upper) const {
    const Token& t = Peek(ahead);
    return t.type == TokenType::kWord && Upper(t.text) == upper;
  }
  bool IsWord(std::string_view upper) const { return IsWordAt(0, upper); }
  bool IsOpAt(size_t ahead, std::string_view op) const {
    const Token& t = Peek(ahead);
    return t.type == TokenType::kOp && t.text == op;
  }
  bool IsOp(std::string_view op) const { return IsOpAt(0, op); }
  bool AcceptWord(std::string_view upper) {
    if (!IsWord(upper)) return false;
    ++pos_;
    return true;
  }
  bool AcceptOp(std::string_view op) {
    if (!IsOp(op)) return false;
    ++pos_;
    return true;
  }
  void ExpectWord(std::string_view upper) {
    if (!AcceptWord(upper)) FailNear("Incorrect syntax near", Peek(), std::string(" (expected ") + std::string(upper) + ")");
  }
  void ExpectOp(std::string_view op) {
    if (!AcceptOp(op)) FailNear("Incorrect syntax near", Peek(), std::string(" (expected '") + std::string(op) + "')");
  }

  [[noreturn]] void FailNear(std::string_view what, const Token& t, const std::string& extra = "") const {
    std::string near;
    if (t.type == TokenType::kEnd) {
      near = "the end of the statement";
    } else if (t.type == TokenType::kString) {
      near = "'" + t.text.substr(0, 40) + "'";
    } else {
      near = "'" + t.text.substr(0, 40) + "'";
    }
    throw Error(ErrorCode::kSyntax, std::string(what) + " " + near + extra);
  }

  // An identifier: a plain word that is not reserved, or a quoted name.
  bool IsName(size_t ahead = 0) const {
    const Token& t = Peek(ahead);
    if (t.type == TokenType::kQuotedIdent) return true;
    return t.type == TokenType::kWord && !IsReserved(Upper(t.text));
  }
  std::string ExpectName() {
    if (!IsName()) FailNear("Incorrect syntax near", Peek());
    return tokens_[pos_++].text;
  }

  // The statement text from token `first` up to the token before the current one.
  std::string SourceSince(size_t first) const {
    size_t begin = tokens_[first].offset;
    size_t end = Peek().offset;
    std::string_view s = text_.substr(begin, end - begin);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return std::string(s);
  }

  // ---- statements ----
  SelectPtr ParseSelect() {
    Nested nested(*this);
    auto sel = std::make_unique<Select>();
    sel->cores.push_back(ParseCore());
    for (;;) {
      if (IsWord("UNION")) {
        ++pos_;
        std::string op = AcceptWord("ALL") ? "UNION ALL" : "UNION";
        sel->compound_ops.push_back(op);
        sel->cores.push_back(ParseCore());
      } else if (IsWord("INTERSECT") || IsWord("EXCEPT") || IsWord("MINUS")) {
        throw Error(ErrorCode::kUnsupported, Upper(Peek().text) + " is not supported");
      } else {
        break;
      }
    }
    if (IsWord("ORDER")) {
      ++pos_;
      ExpectWord("BY");
      do {
        OrderItem item;
        item.expr = ParseExpr();
        if (AcceptWord("ASC")) {
          item.direction = 1;
        } else if (AcceptWord("DESC")) {
          item.direction = 2;
        }
        sel->order_by.push_back(std::move(item));
      } while (AcceptOp(","));
    }
    Seal(*sel);
    return sel;
  }

  SelectCore ParseCore() {
    SelectCore core;
    ExpectWord("SELECT");
    if (AcceptWord("DISTINCT")) {
      core.distinct = true;
    } else {
      AcceptWord("ALL");
    }
    if (IsWord("TOP")) {
      if (dialect_ != Dialect::kSqlServer) FailNear("Incorrect syntax near", Peek());
      ++pos_;
      bool paren = AcceptOp("(");
      const Token& n = Peek();
      if (n.type != TokenType::kNumber || n.text.find_first_not_of("0123456789") != std::string::npos) {
        FailNear("Incorrect syntax near", n, " (TOP takes a whole number that is not negative)");
      }
      if (n.text.size() > 18) throw Error(ErrorCode::kSyntax, "The TOP count is too large");
      core.top = std::stoll(n.text);
      ++pos_;
      if (paren) ExpectOp(")");
      if (IsWord("PERCENT") || IsWord("WITH")) {
        throw Error(ErrorCode::kUnsupported, "TOP " + Upper(Peek().text) + " is not supported");
      }
    }
    do {
      SelectItem item;
      size_t first = pos_;
      if (IsOp("*")) {
        auto star = std::make_unique<Expr>();
        star->type = ExprType::kStar;
        star->offset = Peek().offset;
        ++pos_;
        item.expr = std::move(star);
      } else {
        item.expr = ParseExpr();
      }
      item.source_text = SourceSince(first);
      if (item.expr->type != ExprType::kStar) {
        if (AcceptWord("AS")) {
          item.alias = ParseAlias();
        } else if (IsName() && !IsWord("FROM")) {
          item.alias = ParseAlias();
        }
      }
      core.items.push_back(std::move(item));
    } while (AcceptOp(","));
    if (AcceptWord("FROM")) ParseFrom(core.from);
    if (AcceptWord("WHERE")) core.where = ParseExpr();
    if (IsWord("GROUP")) {
      ++pos_;
      ExpectWord("BY");
      do {
        core.group_by.push_back(ParseExpr());
      } while (AcceptOp(","));
    }
    if (AcceptWord("HAVING")) core.having = ParseExpr();
    return core;
  }

  std::string ParseAlias() {
    const Token& t = Peek();
    if (t.type == TokenType::kString && dialect_ == Dialect::kSqlServer) {
      ++pos_;
      return t.text;
    }
    return ExpectName();
  }

  void ParseFrom(std::vector<TableRef>& from) {
    from.push_back(ParseTableRef(JoinType::kFirst));
    for (;;) {
      if (AcceptOp(",")) {
        from.push_back(ParseTableRef(JoinType::kComma));
        continue;
      }
      JoinType join;
      if (AcceptWord("JOIN")) {
        join = JoinType::kInner;
      } else if (IsWord("INNER") && IsWordAt(1, "JOIN")) {
        pos_ += 2;
        join = JoinType::kInner;
      } else if (IsWord("CROSS") && IsWordAt(1, "JOIN")) {
        pos_ += 2;
        join = JoinType::kCross;
      } else if ((IsWord("LEFT") || IsWord("RIGHT") || IsWord("FULL")) &&
                 (IsWordAt(1, "JOIN") || (IsWordAt(1, "OUTER") && IsWordAt(2, "JOIN")))) {
        std::string side = Upper(Peek().text);
        pos_ += IsWordAt(1, "OUTER") ? 3 : 2;
        join = side == "LEFT" ? JoinType::kLeft : side == "RIGHT" ? JoinType::kRight : JoinType::kFull;
      } else {
        break;
      }
      TableRef ref = ParseTableRef(join);
      if (join != JoinType::kCross) {
        ExpectWord("ON");
        ref.on = ParseExpr();
      }
      from.push_back(std::move(ref));
    }
  }

  TableRef ParseTableRef(JoinType join) {
    TableRef ref;
    ref.join = join;
    if (IsOp("(")) {
      if (!IsWordAt(1, "SELECT")) {
        throw Error(ErrorCode::kUnsupported, "A parenthesised join in FROM is not supported");
      }
      ++pos_;
      ref.subquery = ParseSelect();
      ExpectOp(")");
    } else {
      ref.name = ExpectName();
      while (IsOp(".") && IsName(1)) {
        pos_++;
        ref.name += "." + ExpectName();
      }
    }
    if (AcceptWord("AS")) {
      ref.alias = ExpectName();
    } else if (IsName()) {
      ref.alias = ExpectName();
    }
    if (IsWord("WITH") && IsOpAt(1, "(")) {
      if (dialect_ != Dialect::kSqlServer) FailNear("Incorrect syntax near", Peek());
      // Table hints steer the server's planner; the engine underneath plans on its own.
      pos_ += 2;
      int depth = 1;
      while (depth > 0) {
        if (AtEnd()) FailNear("Incorrect syntax near", Peek());
        if (IsOp("(")) ++depth;
        if (IsOp(")")) --depth;
        ++pos_;
      }
    }
    return ref;
  }

  void ParseInsert(Statement& st) {
    st.type = StatementType::kInsert;
    ExpectWord("INSERT");
    AcceptWord("INTO");
    st.table = ExpectName();
    if (AcceptOp("(")) {
      do {
        st.columns.push_back(ExpectName());
      } while (AcceptOp(","));
      ExpectOp(")");
    }
    if (AcceptWord("VALUES")) {
      do {
        ExpectOp("(");
        std::vector<ExprPtr> row;
        do {
          row.push_back(ParseExpr());
        } while (AcceptOp(","));
        ExpectOp(")");
        st.rows.push_back(std::move(row));
      } while (AcceptOp(","));
    } else if (IsWord("SELECT")) {
      st.select = ParseSelect();
    } else {
      FailNear("Incorrect syntax near", Peek());
    }
  }

  void ParseUpdate(Statement& st) {
    st.type = StatementType::kUpdate;
    ExpectWord("UPDATE");
    st.table = ExpectName();
    if (IsName()) st.alias = ExpectName();
    ExpectWord("SET");
    do {
      Assignment a;
      a.column = ExpectName();
      if (IsOp(".") && IsName(1)) {
        ++pos_;
        a.column = ExpectName();  // alias.column: the alias names the target table
      }
      ExpectOp("=");
      a.value = ParseExpr();
      st.assignments.push_back(std::move(a));
    } while (AcceptOp(","));
    if (AcceptWord("WHERE")) st.where = ParseExpr();
  }

  void ParseDelete(Statement& st) {
    st.type = StatementType::kDelete;
    ExpectWord("DELETE");
    AcceptWord("FROM");
    st.table = ExpectName();
    if (IsName()) st.alias = ExpectName();
    if (AcceptWord("WHERE")) st.where = ParseExpr();
  }

  // ---- expressions ----
  // Every node records its height as it is made, and one taller than the limit is refused
  // before anything is built on it: the walks over the tree (rewrites, printing, freeing)
  // recurse once a level.
  int Checked(int height) const {
    if (height > kMaxHeight) TooDeep(dialect_);
    return height;
  }
  ExprPtr Sealed(ExprPtr e) const {
    int below = e->select ? e->select->height : 0;
    for (const auto& a : e->args) below = std::max(below, a->height);
    e->height = Checked(below + 1);
    return e;
  }
  void Seal(Select& sel) const {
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

  ExprPtr MakeBinary(std::string op, ExprPtr a, ExprPtr b, size_t offset) {
    auto e = std::make_unique<Expr>();
    e->type = ExprType::kBinary;
    e->text = std::move(op);
    e->offset = offset;
    e->args.push_back(std::move(a));
    e->args.push_back(std::move(b));
    return Sealed(std::move(e));
  }

  ExprPtr ParseExpr() {
    Nested nested(*this);
    return ParseOr();
  }

  // AND and OR chains are one node each, however long: callers OR together hundreds of
  // keys, and a tree as deep as the chain would outgrow every walk over it.
  ExprPtr ParseChain(const char* word, ExprPtr (Parser::*operand)()) {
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

  ExprPtr ParseOr() { return ParseChain("OR", &Parser::ParseAnd); }

  ExprPtr ParseAnd() { return ParseChain("AND", &Parser::ParseNot); }

  // Prefix operators are read in a loop and nest outward, so a run of them costs no stack.
  ExprPtr ParsePrefixed(bool (Parser::*at_prefix)() const, ExprPtr (Parser::*operand)()) {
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

  bool AtNot() const { return IsWord("NOT"); }
  bool AtSign() const { return IsOp("-") || IsOp("+") || IsOp("~"); }

  ExprPtr ParseNot() { return ParsePrefixed(&Parser::AtNot, &Parser::ParseComparison); }

  ExprPtr ParseComparison() { return Sealed(ParseComparisonNode()); }

  ExprPtr ParseComparisonNode() {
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

  ExprPtr ParseAdditive() {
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

  ExprPtr ParseMultiplicative() {
    ExprPtr left = ParseUnary();
    while (IsOp("*") || IsOp("/") || IsOp("%")) {
      std::string op = Peek().text;
      size_t off = Peek().offset;
      ++pos_;
      left = MakeBinary(op, std::move(left), ParseUnary(), off);
    }
    return left;
  }

  ExprPtr ParseUnary() { return ParsePrefixed(&Parser::AtSign, &Parser::ParsePrimary); }

  ExprPtr ParsePrimary() { return Sealed(ParsePrimaryNode()); }

  TypeName ParseTypeName() {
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

  ExprPtr ParsePrimaryNode() {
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

  static std::string Join(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& p : parts) {
      if (!out.empty()) out += ".";
      out += p;
    }
    return out;
  }

  ExprPtr ParseCase() {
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

  // Counts the levels of recursion open (expressions and selects within each other).
  class Nested {
   public:
    explicit Nested(Parser& parser) : parser_(parser) {
      if (++parser_.depth_ > kMaxNesting) TooDeep(parser_.dialect_);
    }
    ~Nested() { --parser_.depth_; }
    Nested(const Nested&) = delete;
    Nested& operator=(const Nested&) = delete;

   private:
    Parser& parser_;
  };

  Dialect dialect_;
  std::string_view text_;
  std::vector<Token> tokens_;
  size_t pos_ = 0;
  int depth_ = 0;
};

}  // namespace

Statement Parse(Dialect dialect, std::string_view statement) {
  Parser parser(dialect, statement);
  return parser.ParseStatement();
}

}  // namespace nw::sql
