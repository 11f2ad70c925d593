#pragma once
// What the front ends and the recordset know about a column: its kind, read from the type
// name the column was declared with. Registries declare every character column with a type
// name that keeps SQLite's TEXT affinity (so '00001234' stays text) and says what the real
// server holds there:
//   KEYTEXT(n)   a key or code: binary(n) on SQL Server, RAW(n) on Oracle
//   CHAR(n), CHARTEXT(n), VARCHAR(n), TEXT ...   a text: char/varchar on SQL Server, RAW on
//                Oracle; a CHAR name is char(n), which SQL Server pads to n on write
//   DATETEXT     a date, stored as "YYYY-MM-DD HH:MM:SS"
//   INTEGER, REAL ...   numbers
// The Oracle front end compares under BINARY. The SQL Server one compares binary with binary
// under BINARY, a text with anything under its ss_text collation (letter case and trailing
// blanks ignored) and other values under RTRIM; it sorts and groups texts under ss_text
// too. An index serves a comparison when its column is declared with the same collation:
// key columns (the default) serve byte-wise comparisons; a SQL Server registry declares its
// char and varchar columns under ss_text, and a key that meets them a twin index under it.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nw::sql {

enum class ColumnKind { kUnknown, kKey, kText, kDate, kInteger, kReal };

struct ColumnType {
  ColumnKind kind = ColumnKind::kUnknown;
  std::optional<int> width;  // the (n) of the declared type
  bool fixed = false;        // a text of fixed width: CHAR(n), CHARTEXT(n), NCHAR(n)
};

// Kind and width of a declared type name; null or empty gives kUnknown.
ColumnType ParseDeclaredType(const char* declared);

// The columns a front end may look up while it translates a statement.
class Schema {
 public:
  virtual ~Schema() = default;
  virtual bool HasTable(std::string_view table) const = 0;
  // The column's type, or nullopt when the table has no such column (names ignore case).
  virtual std::optional<ColumnType> Column(std::string_view table, std::string_view column) const = 0;
  // The table's column names in declared order; empty for an unknown table.
  virtual std::vector<std::string> ColumnNames(std::string_view table) const = 0;
};

// A schema that knows no tables: translation then relies on the statement alone.
class EmptySchema : public Schema {
 public:
  bool HasTable(std::string_view) const override { return false; }
  std::optional<ColumnType> Column(std::string_view, std::string_view) const override { return std::nullopt; }
  std::vector<std::string> ColumnNames(std::string_view) const override { return {}; }
};

}  // namespace nw::sql
