#pragma once
// The parser's state and its members, shared by the files that read statements
// (parser_statements.cpp) and expressions (parser_expressions.cpp). Internal to the SQL
// front ends.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "automation/ascii.h"
#include "platform/sql/ast.h"
#include "platform/sql/dialect.h"
#include "platform/sql/dialect_rules.h"
#include "platform/sql/error.h"
#include "platform/sql/parser.h"
#include "platform/sql/tokenizer.h"

namespace nw::sql::parse {

// Words that never name a column, table or alias.
bool IsReserved(std::string_view upper);

class Parser {
 public:
  Parser(Dialect dialect, std::string_view text)
      : dialect_(dialect), text_(text), tokens_(Tokenize(dialect, text)) {}
  Statement ParseStatement();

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
    while (!s.empty() && IsAsciiSpace(s.back())) s.remove_suffix(1);
    return std::string(s);
  }

  // ---- statements (parser_statements.cpp)
  // ---- statements ----
  SelectPtr ParseSelect();
  SelectCore ParseCore();
  std::string ParseAlias();
  void ParseFrom(std::vector<TableRef>& from);
  TableRef ParseTableRef(JoinType join);
  void ParseInsert(Statement& st);
  void ParseUpdate(Statement& st);
  void ParseDelete(Statement& st);

  // ---- expressions (parser_expressions.cpp)
  ExprPtr ParseOr() { return ParseChain("OR", &Parser::ParseAnd); }
  ExprPtr ParseAnd() { return ParseChain("AND", &Parser::ParseNot); }
  bool AtNot() const { return IsWord("NOT"); }
  bool AtSign() const { return IsOp("-") || IsOp("+") || IsOp("~"); }
  ExprPtr ParseNot() { return ParsePrefixed(&Parser::AtNot, &Parser::ParseComparison); }
  ExprPtr ParseComparison() { return Sealed(ParseComparisonNode()); }
  ExprPtr ParseUnary() { return ParsePrefixed(&Parser::AtSign, &Parser::ParsePrimary); }
  ExprPtr ParsePrimary() { return Sealed(ParsePrimaryNode()); }
  // ---- expressions ----
  // Every node records its height as it is made, and one taller than the limit is refused
  // before anything is built on it: the walks over the tree (rewrites, printing, freeing)
  // recurse once a level.
  int Checked(int height) const;
  ExprPtr Sealed(ExprPtr e) const;
  void Seal(Select& sel) const;
  ExprPtr MakeBinary(std::string op, ExprPtr a, ExprPtr b, size_t offset);
  ExprPtr ParseExpr();
  // AND and OR chains are one node each, however long: callers OR together hundreds of
  // keys, and a tree as deep as the chain would outgrow every walk over it.
  ExprPtr ParseChain(const char* word, ExprPtr (Parser::*operand)());
  // Prefix operators are read in a loop and nest outward, so a run of them costs no stack.
  ExprPtr ParsePrefixed(bool (Parser::*at_prefix)() const, ExprPtr (Parser::*operand)());
  ExprPtr ParseComparisonNode();
  ExprPtr ParseAdditive();
  ExprPtr ParseMultiplicative();
  TypeName ParseTypeName();
  ExprPtr ParsePrimaryNode();
  static std::string Join(const std::vector<std::string>& parts);
  ExprPtr ParseCase();

  // Counts the levels of recursion open (expressions and selects within each other).
  class Nested {
   public:
    explicit Nested(Parser& parser) : parser_(parser) {
      if (++parser_.depth_ > kMaxNesting) RulesOf(parser_.dialect_).TooDeep();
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

}  // namespace nw::sql::parse
