/*
 * Turns a statement tree into SQLite text by walking it recursively and appending to one shared
 * string, out_. Run writes the outer shape of the statement, Select and Core write queries, and
 * Expression writes values, going back into Select for sub-queries. An IN sub-select listed in
 * hoisted is written to ahead_ instead, and Run puts those in a WITH clause before the statement.
 * Identifiers and string values are quoted on the way out, whereas operators, function names,
 * numbers, raw SQL, collations and cast types are copied as they stand. A Printer is good for one
 * Run, which may move the text out.
 */
#include "platform/sql/printer.h"

#include <sqlite3.h>

#include <string>
#include <unordered_set>

#include "automation/ascii.h"
#include "platform/sql/bytes.h"
#include "platform/sql/error.h"

namespace nw::sql {
namespace {

// Leaves a name bare only if it starts with an ASCII letter or underscore, goes on with letters,
// digits, underscore or dollar, and is no SQLite keyword. Anything else, an empty name included,
// is put in double quotes with inner quotes doubled: order becomes "order" and a"b becomes "a""b".
void Identifier(std::string& out, const std::string& name) {
  bool plain = !name.empty() && (IsAsciiAlpha(name[0]) || name[0] == '_');
  for (char c : name) {
    plain &= IsAsciiAlnum(c) || c == '_' || c == '$';
  }
  if (plain && sqlite3_keyword_check(name.data(), static_cast<int>(name.size())) == 0) {
    out += name;
    return;
  }
  out += '"';
  for (char c : name) {
    out += c;
    if (c == '"') out += '"';
  }
  out += '"';
}

// A dotted name (schema.table) quotes each part.
void DottedName(std::string& out, const std::string& name) {
  size_t start = 0;
  for (;;) {
    size_t dot = name.find('.', start);
    // For main.order the first pass writes main and moves start to 5; the second finds no more
    // dots, takes the rest and writes "order" in quotes, since it is a keyword.
    Identifier(out, name.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
    if (dot == std::string::npos) break;
    out += '.';
    start = dot + 1;
  }
}

// Doubles each single quote, so it's becomes 'it''s'. No other byte needs escaping in an SQLite
// string, but a NUL forces the other form: a, NUL, b becomes CAST(X'610062' AS TEXT).
void StringLiteral(std::string& out, const std::string& bytes) {
  if (bytes.find('\0') != std::string::npos) {
    // The SQL text cannot carry a NUL byte; the blob literal can, and CAST keeps it text.
    out += "CAST(X'" + HexEncode(bytes) + "' AS TEXT)";
    return;
  }
  out += '\'';
  for (char c : bytes) {
    out += c;
    if (c == '\'') out += '\'';
  }
  out += '\'';
}

class Printer {
 public:
  // Keeps a reference, so the set must outlive the printer. The default empty set passed to Print
  // lives until the calling expression ends, which is long enough.
  explicit Printer(const std::unordered_set<const nw::sql::Select*>& hoisted) : hoisted_(hoisted) {}

  std::string Run(const Statement& st) {
    switch (st.type) {
      // A statement of this type prints as empty text.
      case StatementType::kNone:
        break;
      case StatementType::kSelect:
        Select(*st.select);
        break;
      case StatementType::kInsert:
        out_ += "INSERT INTO ";
        DottedName(out_, st.table);
        if (!st.columns.empty()) {
          out_ += " (";
          for (size_t i = 0; i < st.columns.size(); ++i) {
            if (i) out_ += ", ";
            Identifier(out_, st.columns[i]);
          }
          out_ += ")";
        }
        if (st.select) {
          out_ += " ";
          Select(*st.select);
        } else {
          out_ += " VALUES ";
          for (size_t r = 0; r < st.rows.size(); ++r) {
            if (r) out_ += ", ";
            out_ += "(";
            List(st.rows[r]);
            out_ += ")";
          }
        }
        break;
      case StatementType::kUpdate:
        out_ += "UPDATE ";
        DottedName(out_, st.table);
        if (!st.alias.empty()) {
          out_ += " AS ";
          Identifier(out_, st.alias);
        }
        out_ += " SET ";
        for (size_t i = 0; i < st.assignments.size(); ++i) {
          if (i) out_ += ", ";
          // SQLite takes a plain column name on the left of an assignment, so no qualifier or
          // alias is written.
          Identifier(out_, st.assignments[i].column);
          out_ += " = ";
          Expression(*st.assignments[i].value);
        }
        Where(st.where.get());
        break;
      case StatementType::kDelete:
        out_ += "DELETE FROM ";
        DottedName(out_, st.table);
        if (!st.alias.empty()) {
          out_ += " AS ";
          Identifier(out_, st.alias);
        }
        Where(st.where.get());
        break;
    }
    // Only now is the WITH clause complete, because sub-selects are hoisted while the body is
    // being written.
    if (!ahead_.empty()) return "WITH " + ahead_ + " " + out_;
    return std::move(out_);
  }

 private:
  void Where(const Expr* where) {
    if (!where) return;
    out_ += " WHERE ";
    Expression(*where);
  }

  // Starts at index from, so an IN list can keep its left operand in args[0] and print only the
  // values after it.
  void List(const std::vector<ExprPtr>& list, size_t from = 0) {
    for (size_t i = from; i < list.size(); ++i) {
      if (i > from) out_ += ", ";
      Expression(*list[i]);
    }
  }

  void Select(const nw::sql::Select& sel) {
    for (size_t i = 0; i < sel.cores.size(); ++i) {
      if (i) out_ += " " + sel.compound_ops[i - 1] + " ";
      Core(sel.cores[i]);
    }
    if (!sel.order_by.empty()) {
      out_ += " ORDER BY ";
      for (size_t i = 0; i < sel.order_by.size(); ++i) {
        if (i) out_ += ", ";
        Expression(*sel.order_by[i].expr);
        if (sel.order_by[i].direction == 1) out_ += " ASC";
        if (sel.order_by[i].direction == 2) out_ += " DESC";
        // Ranks NULL above every value: last when ascending or unspecified, first when descending.
        // SQLite ranks NULL lowest by default, so the placement has to be spelled out.
        if (sel.order_by[i].nulls_high) out_ += sel.order_by[i].direction == 2 ? " NULLS FIRST" : " NULLS LAST";
      }
    }
    // SQLite applies a LIMIT after a compound to the combined result, so a core's own limit is
    // written here only when that core stands alone. It must follow ORDER BY.
    if (sel.cores.size() == 1 && sel.cores[0].limit) out_ += " LIMIT " + std::to_string(*sel.cores[0].limit);
  }

  void Core(const SelectCore& core) {
    out_ += "SELECT ";
    if (core.distinct) out_ += "DISTINCT ";
    for (size_t i = 0; i < core.items.size(); ++i) {
      if (i) out_ += ", ";
      Expression(*core.items[i].expr);
      if (!core.items[i].alias.empty()) {
        out_ += " AS ";
        Identifier(out_, core.items[i].alias);
      }
    }
    if (!core.from.empty()) {
      out_ += " FROM ";
      for (const auto& ref : core.from) {
        // The separator comes from the entry itself and not from its position, so the first entry
        // has to be kFirst for the list to start cleanly.
        switch (ref.join) {
          case JoinType::kFirst: break;
          case JoinType::kComma: out_ += ", "; break;
          case JoinType::kInner: out_ += " JOIN "; break;
          case JoinType::kLeft: out_ += " LEFT JOIN "; break;
          case JoinType::kRight: out_ += " RIGHT JOIN "; break;
          case JoinType::kFull: out_ += " FULL JOIN "; break;
          case JoinType::kCross: out_ += " CROSS JOIN "; break;
        }
        if (ref.subquery) {
          out_ += "(";
          Select(*ref.subquery);
          out_ += ")";
        } else {
          DottedName(out_, ref.name);
        }
        if (!ref.alias.empty()) {
          out_ += " AS ";
          Identifier(out_, ref.alias);
        }
        if (ref.on) {
          out_ += " ON ";
          Expression(*ref.on);
        }
      }
    }
    Where(core.where.get());
    if (!core.group_by.empty()) {
      out_ += " GROUP BY ";
      List(core.group_by);
    }
    if (core.having) {
      out_ += " HAVING ";
      Expression(*core.having);
    }
  }

  // The outer parentheses keep the COLLATE attached to this operand alone when it sits inside a
  // larger expression.
  void Expression(const Expr& e) {
    if (!e.collate.empty()) out_ += "(";
    Bare(e);
    if (!e.collate.empty()) out_ += " COLLATE " + e.collate + ")";
  }

  // Forms with operators bring their own parentheses, so a caller can place the result anywhere
  // without weighing precedence.
  void Bare(const Expr& e) {
    switch (e.type) {
      case ExprType::kString:
      case ExprType::kHex:
        StringLiteral(out_, e.text);
        break;
      case ExprType::kNumber:
      case ExprType::kRawSql:
        out_ += e.text;
        break;
      case ExprType::kNull:
        out_ += "NULL";
        break;
      case ExprType::kColumn:
        if (!e.qualifier.empty()) {
          DottedName(out_, e.qualifier);
          out_ += ".";
        }
        Identifier(out_, e.text);
        break;
      case ExprType::kStar:
        if (!e.qualifier.empty()) {
          DottedName(out_, e.qualifier);
          out_ += ".";
        }
        out_ += "*";
        break;
      case ExprType::kUnary:
        // NOT needs the space to stay a separate word. A nested unary opens its own parenthesis,
        // so two minus signs print as (-(-x)) and do not run together into "--", which starts an
        // SQL comment.
        out_ += "(" + e.text + (e.text == "NOT" ? " " : "");
        Expression(*e.args[0]);
        out_ += ")";
        break;
      case ExprType::kBinary:
        out_ += "(";
        // AND and OR nodes may hold any number of operands. Whatever reaches LeftAssociative has
        // no more than two, and it reads args[0] and args[1].
        if (e.args.size() > 2 || e.text == "AND" || e.text == "OR") {
          Chain(e.text, e.args.data(), e.args.size());
        } else {
          LeftAssociative(e);
        }
        out_ += ")";
        break;
      case ExprType::kFunction:
      case ExprType::kCall:
        out_ += e.text + "(";
        if (e.distinct) out_ += "DISTINCT ";
        List(e.args);
        out_ += ")";
        break;
      case ExprType::kCast:
        out_ += "CAST(";
        Expression(*e.args[0]);
        out_ += " AS " + e.cast_type.name + ")";
        break;
      case ExprType::kConvert:
        throw Error(ErrorCode::kUnsupported, "CONVERT is not supported in this dialect");
      case ExprType::kCase: {
        out_ += "CASE";
        size_t i = 0;
        if (e.case_operand) {
          out_ += " ";
          Expression(*e.args[i++]);
        }
        // The arguments lie flat: optional operand, WHEN and THEN pairs, optional ELSE. "CASE x
        // WHEN 1 THEN 'a' ELSE 'b' END" has four, so i starts at 1 and end is 3; the loop writes
        // one pair and leaves the last argument for ELSE.
        size_t end = e.args.size() - (e.case_else ? 1 : 0);
        for (; i + 1 < end; i += 2) {
          out_ += " WHEN ";
          Expression(*e.args[i]);
          out_ += " THEN ";
          Expression(*e.args[i + 1]);
        }
        if (e.case_else) {
          out_ += " ELSE ";
          Expression(*e.args.back());
        }
        out_ += " END";
        break;
      }
      case ExprType::kSubquery:
        out_ += "(";
        Select(*e.select);
        out_ += ")";
        break;
      case ExprType::kExists:
        out_ += "(EXISTS (";
        Select(*e.select);
        out_ += "))";
        break;
      case ExprType::kInList:
        out_ += "(";
        Expression(*e.args[0]);
        out_ += e.negated ? " NOT IN (" : " IN (";
        List(e.args, 1);
        out_ += "))";
        break;
      case ExprType::kInSelect:
        out_ += "(";
        Expression(*e.args[0]);
        // The lookup is by node address. A hoisted select is replaced by its table name without
        // parentheses, as in "x IN nw_in1", which SQLite reads as a test against that table.
        if (hoisted_.count(e.select.get())) {
          out_ += e.negated ? " NOT IN " : " IN ";
          out_ += Ahead(*e.select);
          out_ += ")";
          break;
        }
        out_ += e.negated ? " NOT IN (" : " IN (";
        Select(*e.select);
        out_ += "))";
        break;
      case ExprType::kBetween:
        out_ += "(";
        Expression(*e.args[0]);
        out_ += e.negated ? " NOT BETWEEN " : " BETWEEN ";
        Expression(*e.args[1]);
        out_ += " AND ";
        Expression(*e.args[2]);
        out_ += ")";
        break;
      case ExprType::kIsNull:
        out_ += "(";
        Expression(*e.args[0]);
        out_ += e.negated ? " IS NOT NULL)" : " IS NULL)";
        break;
      case ExprType::kLike:
        out_ += "(";
        Expression(*e.args[0]);
        out_ += e.negated ? " NOT LIKE " : " LIKE ";
        Expression(*e.args[1]);
        if (e.args.size() > 2) {
          out_ += " ESCAPE ";
          Expression(*e.args[2]);
        }
        out_ += ")";
        break;
    }
  }

  // "a op b op c" without a parenthesis per term: SQLite's parser stack holds under a
  // hundred open parentheses. Its expression trees hold a thousand levels, so a long
  // chain is cut into halves until each part is short.
  void Chain(const std::string& op, const ExprPtr* args, size_t n) {
    constexpr size_t kFlatTerms = 256;
    // With 600 terms this splits into 300 and 300, then each into 150 and 150, adding two levels
    // of parentheses. Regrouping keeps the meaning because AND and OR are associative; the order
    // of the terms does not change.
    if (n > kFlatTerms) {
      const size_t half = n / 2;
      out_ += "(";
      Chain(op, args, half);
      out_ += ") " + op + " (";
      Chain(op, args + half, n - half);
      out_ += ")";
      return;
    }
    for (size_t i = 0; i < n; ++i) {
      if (i) out_ += " " + op + " ";
      Expression(*args[i]);
    }
  }

  // A left operand with the same arithmetic operator reads the same without its parentheses.
  void LeftAssociative(const Expr& e) {
    const Expr& left = *e.args[0];
    const bool arithmetic = e.text == "+" || e.text == "-" || e.text == "*" || e.text == "/" || e.text == "%" ||
                            e.text == "||";
    // The tree for (a - b) - c prints as "a - b - c". A right operand goes through Expression and
    // keeps its parentheses, so a - (b - c) is not flattened. A left side with a collation also
    // goes that way, or its COLLATE would be lost.
    if (arithmetic && left.type == ExprType::kBinary && left.text == e.text && left.collate.empty()) {
      LeftAssociative(left);
    } else {
      Expression(left);
    }
    out_ += " " + e.text + " ";
    Expression(*e.args[1]);
  }

  // Writes the select as a common table expression ahead of the statement; answers its name.
  // The sub-selects inside it go ahead of it.
  std::string Ahead(const nw::sql::Select& sel) {
    // Sets the half-written outer text aside so that Select can fill an empty out_ with this
    // sub-select alone; it is put back once the result has been stored in ahead_.
    std::string outer = std::move(out_);
    out_.clear();
    Select(sel);
    // Numbered after the body is written, so inner sub-selects take lower numbers and stand
    // earlier in the list. With one hoisted select inside another, the inner is nw_in1 and the
    // outer, which refers to it, is nw_in2.
    const std::string name = "nw_in" + std::to_string(++ahead_count_);
    ahead_ += (ahead_.empty() ? "" : ", ") + name + " AS (" + out_ + ")";
    out_ = std::move(outer);
    return name;
  }

  const std::unordered_set<const nw::sql::Select*>& hoisted_;
  std::string ahead_;  // the common table expressions, innermost first
  int ahead_count_ = 0;
  std::string out_;
};

}  // namespace

// Entries in hoisted are matched by address, so they must point at nodes of this same tree. Only
// the select of an IN is looked up; an entry for any other kind of sub-query has no effect.
std::string Print(const Statement& statement, const std::unordered_set<const Select*>& hoisted) {
  Printer printer(hoisted);
  return printer.Run(statement);
}

}  // namespace nw::sql
