#pragma once
// Reads one statement of a dialect into the shared syntax tree. It accepts the statements
// the component builds (SELECT with joins, sub-selects and UNION, INSERT, UPDATE, DELETE,
// and the SQL Server "set rowcount 0" prefix) and fails with a syntax error otherwise.
#include <string_view>

#include "platform/sql/ast.h"
#include "platform/sql/dialect.h"

namespace nw::sql {

// Throws sql::Error (kSyntax or kUnsupported).
Statement Parse(Dialect dialect, std::string_view statement);

}  // namespace nw::sql
