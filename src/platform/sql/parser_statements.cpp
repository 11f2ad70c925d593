// Statements: SELECT with its cores, FROM lists and joins, INSERT, UPDATE and DELETE.
#include "platform/sql/parser_state.h"

#include <array>

namespace nw::sql {
namespace parse {

// Words that never name a column, table or alias.
constexpr std::array<std::string_view, 47> kReserved = {
    "SELECT", "FROM",  "WHERE",  "AND",     "OR",     "NOT",    "IN",     "IS",
    "NULL",   "LIKE",  "BETWEEN", "ORDER",  "GROUP",  "BY",     "HAVING", "UNION",
    "ALL",    "DISTINCT", "AS",   "ON",     "JOIN",   "INNER",  "OUTER",  "LEFT",
    "RIGHT",  "FULL",  "CROSS",  "CASE",    "WHEN",   "THEN",   "ELSE",   "END",
    "EXISTS", "INSERT", "INTO",  "VALUES",  "UPDATE", "SET",    "DELETE", "TOP",
    "WITH",   "ESCAPE", "ASC",   "DESC",    "INTERSECT", "EXCEPT", "MINUS"};

// Matches whole words by exact bytes, so callers pass text already put through Upper. IsName asks
// this only about plain words: a bare ORDER cannot be an alias, while the same word as a quoted
// identifier can.
bool IsReserved(std::string_view upper) {
  return std::find(kReserved.begin(), kReserved.end(), upper) != kReserved.end();
}

// Reads exactly one statement, chosen by its first word, then an optional semicolon. Anything left
// after that is an error, so "SELECT 1; SELECT 2" fails near the second SELECT.
Statement Parser::ParseStatement() {
  Statement st;
  if (dialect_ == Dialect::kSqlServer && IsWord("SET") && IsWordAt(1, "ROWCOUNT")) {
    // "set rowcount 0" ahead of a statement only lifts a limit no one set.
    pos_ += 2;
    const Token& n = Peek();
    if (n.type != TokenType::kNumber) FailNear("Incorrect syntax near", n);
    // Accepts only text made wholly of zeros, so "0" and "00" pass and "10" is refused.
    if (n.text.find_first_not_of('0') != std::string::npos) {
      throw Error(ErrorCode::kUnsupported, "SET ROWCOUNT with a limit other than 0 is not supported");
    }
    ++pos_;
    AcceptOp(";");
    // With nothing after the SET, the statement goes back as it was constructed, with no type
    // assigned here.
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

SelectPtr Parser::ParseSelect() {
  // Sub-selects come back through here, so the guard counts each open level and gives it back on
  // every way out, a throw included.
  Nested nested(*this);
  auto sel = std::make_unique<Select>();
  sel->cores.push_back(ParseCore());
  // Keeps compound_ops one shorter than cores, with compound_ops[i] standing between cores[i] and
  // cores[i + 1]. "a UNION b UNION ALL c" gives three cores and two operators, and the printer
  // indexes them on that basis.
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
  // ParseCore never reads ORDER BY, so the sort keys after the last core belong to the whole
  // compound.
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
  // Comes after the cores and sort keys are in place, so the recorded height can take account of
  // all of them.
  Seal(*sel);
  return sel;
}

SelectCore Parser::ParseCore() {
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
    // Only a bare run of digits will do, which keeps out expressions and fractions even inside the
    // parentheses.
    if (n.type != TokenType::kNumber || n.text.find_first_not_of("0123456789") != std::string::npos) {
      FailNear("Incorrect syntax near", n, " (TOP takes a whole number that is not negative)");
    }
    // Eighteen digits stay below the signed 64-bit maximum of about 9.2e18, so std::stoll cannot
    // go out of range. Leading zeros count towards the length.
    if (n.text.size() > 18) throw Error(ErrorCode::kSyntax, "The TOP count is too large");
    core.top = std::stoll(n.text);
    ++pos_;
    if (paren) ExpectOp(")");
    // PERCENT is not a reserved word, so without this test "TOP 10 PERCENT a" could be read as a
    // column named PERCENT with the alias a.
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
    // Has to run before the alias is consumed, because SourceSince stops at the current token: "a
    // + b AS total" records "a + b".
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

std::string Parser::ParseAlias() {
  // The reference is into tokens_, which does not change during parsing, so it still names the
  // string after pos_ has moved on.
  const Token& t = Peek();
  if (t.type == TokenType::kString && dialect_ == Dialect::kSqlServer) {
    ++pos_;
    return t.text;
  }
  return ExpectName();
}

// Builds a flat list in source order, each entry carrying the join that ties it to what precedes
// it. "a, b LEFT JOIN c ON ..." gives kFirst, kComma, kLeft. The first token that continues
// neither form ends the list and is left for ParseCore.
void Parser::ParseFrom(std::vector<TableRef>& from) {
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
      // LEFT OUTER JOIN is three tokens and LEFT JOIN two. The side was copied out first because
      // Peek follows pos_.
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

TableRef Parser::ParseTableRef(JoinType join) {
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
    // The parts are stored as one string joined by dots, which DottedName in the printer splits
    // again to quote each one.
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
      // Peek stays on the last token however far pos_ goes, so without this test an unclosed hint
      // list would loop forever. For "(INDEX(ix), NOLOCK)" depth goes 1, 2, 1, 0.
      if (AtEnd()) FailNear("Incorrect syntax near", Peek());
      if (IsOp("(")) ++depth;
      if (IsOp(")")) --depth;
      ++pos_;
    }
  }
  return ref;
}

// On success either st.rows holds at least one row or st.select is set, never both; the printer
// chooses between the two forms by testing st.select.
void Parser::ParseInsert(Statement& st) {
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

void Parser::ParseUpdate(Statement& st) {
  st.type = StatementType::kUpdate;
  ExpectWord("UPDATE");
  st.table = ExpectName();
  // SET is reserved, so in "UPDATE t SET ..." it is not mistaken for an alias. WHERE protects the
  // same test in ParseDelete.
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

void Parser::ParseDelete(Statement& st) {
  st.type = StatementType::kDelete;
  ExpectWord("DELETE");
  AcceptWord("FROM");
  st.table = ExpectName();
  if (IsName()) st.alias = ExpectName();
  if (AcceptWord("WHERE")) st.where = ParseExpr();
}

}  // namespace parse

// The parser holds only a view of the text, so the caller's buffer must stay alive until this
// returns. The whole text is split into tokens before any of it is parsed.
Statement Parse(Dialect dialect, std::string_view statement) {
  parse::Parser parser(dialect, statement);
  return parser.ParseStatement();
}

}  // namespace nw::sql
