#pragma once
// The registry's schema, written from the column catalogue (component/column_catalogue.h)
// that the component's statements take their widths from. The declared SQLite type of a
// column follows from its kind and the layout (SQL Server or Oracle); every character type keeps TEXT affinity and tells the recordset what to hand back:
//   KEYTEXT(n)  binary(n) on SQL Server, RAW(n) on Oracle: a Byte array
//   RAWTEXT(n)  a text the Oracle layout keeps as RAW: a Byte array
//   CHAR(n), VARCHAR(n)  char/varchar on SQL Server: a String (compared without trailing blanks)
//   DATETEXT    a date as "YYYY-MM-DD HH:MM:SS": a Date
//   INTEGER     a number
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "component/column_catalogue.h"

namespace nw::tools {

enum class Layout { kSqlServer, kOracle };

// Every table of the registry, shared tables first.
std::span<const TableDef> SampleTables();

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

// The table's CREATE INDEX IF NOT EXISTS statements alone: a char column's index follows the
// column's collation, a key's text twin (SQL Server) names ss_text.
std::vector<std::string> IndexStatements(const TableDef& table, std::string_view prefix, Layout layout);

}  // namespace nw::tools
