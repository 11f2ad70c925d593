/*
 * Turns tables of column reads and joins into the select list, FROM clause and join conditions of
 * one dialect. SelectList renders each item through SelectItem, and InPlaceOrder can first pick
 * and order the reads of one statement. OuterJoined puts SQL Server's conditions into ON but
 * leaves Oracle's in join_conditions, so an Oracle statement joins correctly only once
 * FromClause::Where has added them.
 */
#include "component/statement_parts.h"

#include <algorithm>

namespace nw {

namespace {

std::string_view OwnName(std::string_view column) {
  size_t dot = column.rfind('.');
  return dot == std::string_view::npos ? column : column.substr(dot + 1);
}

std::string SelectItem(sql::Dialect d, const ColumnRead& c) {
  const bool oracle = d == sql::Dialect::kOracle;
  std::string_view verbatim = oracle ? c.oracle_text : c.sql_server_text;
  // Spelled-out text wins over the read and gets no alias added, so it must carry its own "as
  // name".
  if (!verbatim.empty()) return std::string(verbatim);
  const std::string col(c.column);
  // A converted column is named again without its qualifier: "R.code_part1" read as kHex ends in
  // "as code_part1".
  const std::string name(c.alias.empty() ? OwnName(c.column) : c.alias);
  switch (oracle ? c.oracle : c.sql_server) {
    case Read::kChar:
      if (c.width == 0) return "convert(char," + col + ") as " + name;
      return "CONVERT(char(" + std::to_string(c.width) + ")," + col + ") as " + name;
    case Read::kHex:
      return "HEXTOCHAR(RAWTOHEX(" + col + ")) as " + name;
    case Read::kTrimmedHex:
      return "RTRIM(LTRIM(HEXTOCHAR(" + col + "),' '),' ') as " + name;
    case Read::kBare:
      break;
  }
  return c.alias.empty() ? col : col + " as " + name;
}

}  // namespace

std::string SelectList(sql::Dialect d, std::span<const ColumnRead> columns) {
  std::string list;
  for (const ColumnRead& c : columns) {
    if (!list.empty()) list += ", ";
    list += SelectItem(d, c);
  }
  return list;
}

std::vector<ColumnRead> InPlaceOrder(std::span<const PlacedColumn> table, int which) {
  std::vector<const PlacedColumn*> placed;
  for (const PlacedColumn& c : table) {
    if (c.place[which] > 0) placed.push_back(&c);
  }
  // std::sort does not keep equal elements in order, so the places within one statement must
  // differ. Places 3, 0, 1 give the third column, then the first.
  std::sort(placed.begin(), placed.end(),
            [which](const PlacedColumn* a, const PlacedColumn* b) { return a->place[which] < b->place[which]; });
  std::vector<ColumnRead> reads;
  for (const PlacedColumn* c : placed) reads.push_back(c->read);
  return reads;
}

// The filter is appended unconditionally, so it must not be empty. One with a top-level OR needs
// its own parentheses, because "and" binds tighter.
std::string FromClause::Where(const std::string& filter) const {
  if (join_conditions.empty()) return " WHERE " + filter;
  return " WHERE " + join_conditions + " and " + filter;
}

FromClause OuterJoined(sql::Dialect d, const std::string& table, std::string_view alias,
                       std::span<const OuterJoin> joins) {
  FromClause out;
  auto named = [](const std::string& t, std::string_view a, const char* as) {
    return a.empty() ? t : t + as + std::string(a);
  };
  if (d == sql::Dialect::kOracle) {
    out.from = "FROM " + named(table, alias, " ");
    for (const OuterJoin& j : joins) {
      out.from += ", " + named(j.table, j.alias, " ");
      if (!out.join_conditions.empty()) out.join_conditions += " and ";
      out.join_conditions += std::string(j.oracle_where);
    }
    return out;
  }
  out.from = "FROM " + named(table, alias, " AS ");
  for (const OuterJoin& j : joins)
    out.from += " LEFT OUTER JOIN " + named(j.table, j.alias, " AS ") + " ON " + std::string(j.sql_server_on);
  return out;
}

}  // namespace nw
