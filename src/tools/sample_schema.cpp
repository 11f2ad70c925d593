/*
 * Turns the column catalogue into the DDL of one table at a time. CreateStatements resolves the
 * table's real name, asks DeclaredType for the type of each column it keeps, and puts the
 * statements of IndexStatements after the CREATE TABLE, an order the caller must hold to when
 * running them. The layout picks the type words and limits the text collation to SQL Server.
 */
#include "tools/sample_schema.h"

#include "calvexinary/error.h"
#include "platform/sql/functions.h"

namespace nw::tools {

std::span<const TableDef> SampleTables() { return CatalogueTables(); }

const TableDef& SampleTable(std::string_view name) {
  if (const TableDef* t = FindTable(name)) return *t;
  RaiseError(kErrInvalidProcCall, "nwregistry", "The sample registry has no table " + std::string(name));
}

std::string TableName(const TableDef& table, std::string_view prefix) {
  if (table.shared) return std::string(table.name);
  return std::string(prefix) + "_" + std::string(table.name);
}

bool IsPadded(ColumnKind kind) {
  return kind == ColumnKind::kKey || kind == ColumnKind::kBinary || kind == ColumnKind::kChar;
}

std::string DeclaredType(const ColumnDef& column, Layout layout) {
  const std::string n = "(" + std::to_string(column.width) + ")";
  const bool oracle = layout == Layout::kOracle;
  switch (column.kind) {
    case ColumnKind::kKey:
      return "KEYTEXT" + n;
    case ColumnKind::kBinary:
      return (oracle ? "RAWTEXT" : "KEYTEXT") + n;
    case ColumnKind::kChar:
      // A nonzero open_width takes the place of width: 50 gives VARCHAR(50) or RAWTEXT(50).
      // IsPadded goes by kind alone and still answers true.
      if (column.open_width != 0) {
        return (oracle ? "RAWTEXT(" : "VARCHAR(") + std::to_string(column.open_width) + ")";
      }
      return (oracle ? "RAWTEXT" : "CHAR") + n;
    case ColumnKind::kVarChar:
      return (oracle ? "RAWTEXT" : "VARCHAR") + n;
    case ColumnKind::kDate:
      return "DATETEXT";
    case ColumnKind::kInteger:
    case ColumnKind::kBookmark:
      return "INTEGER";
  }
  return "TEXT";
}

std::vector<std::string> CreateStatements(const TableDef& table, std::string_view prefix, Layout layout,
                                          bool with_optional_columns) {
  const std::string name = TableName(table, prefix);
  std::string sql = "CREATE TABLE " + name + " (";
  bool first = true;
  for (const ColumnDef& c : table.columns) {
    // Skipped before the separator is written, so no stray comma is left.
    if (c.optional && !with_optional_columns) continue;
    if (!first) sql += ", ";
    first = false;
    sql += std::string(c.name) + " " + DeclaredType(c, layout);
    // In SQLite an INTEGER PRIMARY KEY fills itself when an insert leaves it out, which the
    // generated attachment rows rely on.
    if (c.kind == ColumnKind::kBookmark) sql += " PRIMARY KEY";
    // char and varchar compare as SQL Server compares texts (letter case and trailing blanks
    // ignored), and so do their indexes; binary and RAW byte for byte.
    if (layout == Layout::kSqlServer && (c.kind == ColumnKind::kChar || c.kind == ColumnKind::kVarChar)) {
      sql += std::string(" COLLATE ") + sql::kSsTextCollation;
    }
  }
  sql += ")";
  std::vector<std::string> out{sql};
  for (std::string& ix : IndexStatements(table, prefix, layout)) out.push_back(std::move(ix));
  return out;
}

std::vector<std::string> IndexStatements(const TableDef& table, std::string_view prefix, Layout layout) {
  const std::string name = TableName(table, prefix);
  // SQLite index names are unique in the whole database, so the prefix keeps the registries'
  // indexes apart; with IF NOT EXISTS a clash would be skipped silently.
  const std::string index_prefix = table.shared ? std::string("std_") : std::string(prefix) + "_";
  std::vector<std::string> out;
  for (const IndexDef& ix : table.indexes) {
    std::string cols, text_cols;
    for (std::string_view c : ix.columns()) {
      cols += (cols.empty() ? "" : ", ") + std::string(c);
      text_cols += (text_cols.empty() ? "" : ", ") + std::string(c) + " COLLATE " + sql::kSsTextCollation;
    }
    const std::string ix_name = index_prefix + std::string(ix.suffix);
    out.push_back("CREATE INDEX IF NOT EXISTS " + ix_name + " ON " + name + " (" + cols + ")");
    // SQLite uses an index for a comparison only when their collations agree, so a text comparison
    // of a key needs this second index.
    if (ix.text_twin && layout == Layout::kSqlServer) {
      out.push_back("CREATE INDEX IF NOT EXISTS " + ix_name + "_text ON " + name + " (" + text_cols + ")");
    }
  }
  return out;
}

}  // namespace nw::tools
