#pragma once
// The parts of a lookup statement as data: select lists whose entries say how each dialect
// reads a column, and outer joins written in each dialect's own form. A statement's column
// order then lives in one table instead of code repeated per column and per dialect.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sql/dialect.h"

namespace nw {

// How one dialect reads a column.
enum class Read {
  kBare,        // the column as stored
  kChar,        // SQL Server: CONVERT(char(width),col), or convert(char,col) (30 characters) for width 0
  kHex,         // Oracle: HEXTOCHAR(RAWTOHEX(col))
  kTrimmedHex,  // Oracle: RTRIM(LTRIM(HEXTOCHAR(col),' '),' '), blanks removed at both ends
};

// Short names for the column tables.
inline constexpr Read kBare = Read::kBare;
inline constexpr Read kChar = Read::kChar;
inline constexpr Read kHex = Read::kHex;
inline constexpr Read kTrim = Read::kTrimmedHex;

struct ColumnRead {
  std::string_view column;        // as the statement names it, maybe qualified ("R.code_part1")
  Read sql_server = Read::kBare;
  int width = 0;                  // of the SQL Server char form
  Read oracle = Read::kBare;
  std::string_view alias = {};    // the result's name; the column's own name when empty
  // An item that the statement spells out in full, used as it stands in that dialect.
  std::string_view sql_server_text = {};
  std::string_view oracle_text = {};
};

// "item, item, ..." in the given order.
std::string SelectList(sql::Dialect d, std::span<const ColumnRead> columns);

// A column of a table that several statements read, in a place of its own in each (0: not
// read there); places count from 1.
struct PlacedColumn {
  ColumnRead read;
  int place[2];
};

// The reads of the columns that statement `which` (0 or 1) reads, in their place order.
std::vector<ColumnRead> InPlaceOrder(std::span<const PlacedColumn> table, int which);

// A table joined so that rows of the first table without a partner stay in the result.
struct OuterJoin {
  std::string table;               // the full table name
  std::string_view alias;          // may be empty
  std::string_view sql_server_on;  // the ON condition of "LEFT OUTER JOIN"
  std::string_view oracle_where;   // the same condition with (+) on the joined side
};

// The FROM clause over a first table and its outer joins, and the join conditions the WHERE
// clause must hold: SQL Server "FROM t AS a LEFT OUTER JOIN u AS b ON ..." with no
// conditions left over; Oracle "FROM t a, u b" with the conditions joined by " and ".
struct FromClause {
  std::string from;
  std::string join_conditions;

  // " WHERE " and the join conditions (if any) and the filter, joined by " and ".
  std::string Where(const std::string& filter) const;
};
FromClause OuterJoined(sql::Dialect d, const std::string& table, std::string_view alias,
                       std::span<const OuterJoin> joins);

}  // namespace nw
