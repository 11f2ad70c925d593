#pragma once
// Reads one statement of a dialect into the shared syntax tree. It accepts the statements
// the component builds (SELECT with joins, sub-selects and UNION, INSERT, UPDATE, DELETE,
// and the SQL Server "set rowcount 0" prefix) and fails with a syntax error otherwise.
#include <string_view>

#include "platform/sql/ast.h"
#include "platform/sql/dialect.h"

namespace nw::sql {

// How deep a statement may nest; deeper ones fail with a syntax error, as the servers refuse
// them, and no walk over a parsed statement (rewrites, printing, freeing) goes deeper than a
// worker thread's stack allows. Nesting counts expressions within parentheses and function
// calls, and sub-selects (two levels each, a select and its condition), so that the 32
// levels of nested sub-selects SQL Server takes fit below the outermost select; height counts
// every level of the parsed tree, runs of NOT or signs and the terms of an arithmetic chain
// included. A chain of AND or OR is one level, however long.
constexpr int kMaxSubselects = 32;
constexpr int kMaxNesting = 2 * kMaxSubselects + 2;
constexpr int kMaxHeight = 100;

// Throws sql::Error (kSyntax or kUnsupported).
Statement Parse(Dialect dialect, std::string_view statement);

}  // namespace nw::sql
