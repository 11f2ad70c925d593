#pragma once
// The registry's tables as data: every shared (std_...) and per-database (prefix_name) table
// that the component's statements read or write, with each column's kind and width. The
// declared SQLite type of a column follows from its kind and the layout (SQL Server or
// Oracle); every character type keeps TEXT affinity and tells the recordset what to hand back:
//   KEYTEXT(n)  binary(n) on SQL Server, RAW(n) on Oracle: a Byte array
//   RAWTEXT(n)  a text the Oracle layout keeps as RAW: a Byte array
//   CHAR(n), VARCHAR(n)  char/varchar on SQL Server: a String (compared without trailing blanks)
//   DATETEXT    a date as "YYYY-MM-DD HH:MM:SS": a Date
//   INTEGER     a number
#include <string>
#include <string_view>
#include <vector>

namespace nw::tools {

enum class Layout { kSqlServer, kOracle };

enum class ColumnKind {
  kKey,       // key or code: binary(n) / RAW(n), blank-padded to n
  kBinary,    // other text the SQL Server layout keeps binary: binary(n) / RAW, blank-padded
  kChar,      // fixed text: char(n) / RAW, blank-padded to n
  kVarChar,   // free text: varchar(n) / RAW, stored as given
  kDate,      // datetime / DATE
  kInteger,   // number
  kBookmark,  // row number: identity on SQL Server, assigned by the writer on Oracle
};

struct ColumnDef {
  std::string_view name;
  ColumnKind kind;
  int width = 0;          // characters; 0 for dates and numbers
  bool optional = false;  // present only in one layout of its table (std_db.db_secure_path)
};

struct IndexDef {
  std::string_view suffix;   // index name after the table prefix: "doc_ind2" gives ABC_doc_ind2
  std::vector<std::string_view> columns;
};

struct TableDef {
  std::string_view name;  // "std_space" for a shared table, "file" for a per-database one
  bool shared = false;
  std::vector<ColumnDef> columns;
  std::vector<IndexDef> indexes;

  // The column of that name (exact), or nullptr.
  const ColumnDef* Find(std::string_view column) const;
};

// Every table of the registry, shared tables first.
const std::vector<TableDef>& SampleTables();

// The table of that name ("std_box", "doc"); raises ComError when there is none.
const TableDef& SampleTable(std::string_view name);

// "std_box" for a shared table, prefix & "_" & name for a per-database one.
std::string TableName(const TableDef& table, std::string_view prefix);

// The declared type of a column in a layout ("KEYTEXT(20)", "CHAR(30)", "RAWTEXT(30)" ...).
std::string DeclaredType(const ColumnDef& column, Layout layout);

// True when values of the kind are blank-padded to the column width.
bool IsPadded(ColumnKind kind);

// CREATE TABLE and CREATE INDEX statements of one table; optional columns only when asked.
std::vector<std::string> CreateStatements(const TableDef& table, std::string_view prefix, Layout layout,
                                          bool with_optional_columns);

}  // namespace nw::tools
