#pragma once
// Writes a rewritten statement as SQLite text. Binary operations are fully parenthesised,
// so the dialect's operator precedence survives whatever SQLite's is.
#include <string>
#include <unordered_set>

#include "platform/sql/ast.h"

namespace nw::sql {

// hoisted: IN sub-selects to write as common table expressions ahead of the statement
// (flat_subselects.h).
std::string Print(const Statement& statement, const std::unordered_set<const Select*>& hoisted = {});

}  // namespace nw::sql
