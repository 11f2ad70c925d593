#pragma once
// The parsed form of one statement, shared by both dialect front ends: the parser builds
// it, the rewrite passes reshape it into what SQLite runs, and the printer writes it out.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nw::sql {

struct Expr;
struct Select;
using ExprPtr = std::unique_ptr<Expr>;
using SelectPtr = std::unique_ptr<Select>;

enum class ExprType {
  kString,    // text: the literal's bytes
  kHex,       // SQL Server 0x literal; text: the decoded bytes
  kNumber,    // text: as written
  kNull,
  kColumn,    // qualifier (may be empty) . text
  kStar,      // qualifier.* or *, in a select list or count(*)
  kUnary,     // text: "-", "+", "~", "NOT"
  kBinary,    // text: the operator, upper-cased for AND/OR; args[0], args[1] (AND, OR: args[0..n])
  kFunction,  // text: the name as written; args; distinct
  kCast,      // args[0] AS type
  kConvert,   // SQL Server CONVERT(type, args[0] [, args[1] style])
  kCase,      // args: [operand] when, then, when, then, ... [else]
  kSubquery,  // a scalar sub-select
  kExists,    // EXISTS (select)
  kInList,    // args[0] [NOT] IN (args[1..])
  kInSelect,  // args[0] [NOT] IN (select)
  kBetween,   // args[0] [NOT] BETWEEN args[1] AND args[2]
  kIsNull,    // args[0] IS [NOT] NULL
  kLike,      // args[0] [NOT] LIKE args[1] [ESCAPE args[2]]
  kCall,      // a call of an engine function made by a rewrite; printed as text(args)
  kRawSql,    // SQL text built by a rewrite from checked pieces; printed as it stands
};

struct TypeName {
  std::string name;  // upper-cased
  std::optional<int> length;
  std::optional<int> scale;
};

struct Expr {
  ExprType type = ExprType::kNull;
  std::string text;
  std::string qualifier;
  std::vector<ExprPtr> args;
  SelectPtr select;
  TypeName cast_type;
  bool raw_value = false;        // a kString holding binary/RAW bytes rather than a quoted text
  bool negated = false;          // NOT IN, NOT LIKE, NOT BETWEEN, IS NOT NULL
  bool distinct = false;         // count(DISTINCT x)
  bool outer_mark = false;       // Oracle col (+)
  bool case_operand = false;     // CASE x WHEN ...
  bool case_else = false;        // CASE ... ELSE ...
  std::string collate;           // comparison rule attached by a rewrite
  size_t offset = 0;             // where it starts in the statement
  int height = 1;                // levels of the parsed tree from here down (the parser's depth check)
};

enum class JoinType { kFirst, kComma, kInner, kLeft, kRight, kFull, kCross };

struct TableRef {
  JoinType join = JoinType::kFirst;
  std::string name;     // table name as written (may be dotted)
  std::string alias;
  SelectPtr subquery;   // ( select ) alias
  ExprPtr on;
};

struct SelectItem {
  ExprPtr expr;
  std::string alias;
  std::string source_text;  // the item as written, naming an unaliased computed column
};

struct OrderItem {
  ExprPtr expr;
  int direction = 0;  // 0 none, 1 ASC, 2 DESC
  bool nulls_high = false;  // Nulls sort above every value (Oracle), not below (SQL Server, SQLite)
};

struct SelectCore {
  bool distinct = false;
  std::optional<int64_t> top;  // SQL Server TOP n
  std::vector<SelectItem> items;
  std::vector<TableRef> from;
  ExprPtr where;
  std::vector<ExprPtr> group_by;
  ExprPtr having;
  std::optional<int64_t> limit;  // set by rewrites (TOP, rownum)
};

struct Select {
  std::vector<SelectCore> cores;
  std::vector<std::string> compound_ops;  // "UNION", "UNION ALL", between cores
  std::vector<OrderItem> order_by;
  int height = 1;  // as Expr::height, over every expression and sub-select it holds
};

enum class StatementType { kNone, kSelect, kInsert, kUpdate, kDelete };

struct Assignment {
  std::string column;
  ExprPtr value;
};

struct Statement {
  StatementType type = StatementType::kNone;
  SelectPtr select;                         // SELECT, or INSERT ... SELECT
  std::string table;                        // INSERT, UPDATE, DELETE target
  std::string alias;
  std::vector<std::string> columns;         // INSERT column list
  std::vector<std::vector<ExprPtr>> rows;   // INSERT ... VALUES
  std::vector<Assignment> assignments;      // UPDATE ... SET
  ExprPtr where;                            // UPDATE, DELETE
};

}  // namespace nw::sql
