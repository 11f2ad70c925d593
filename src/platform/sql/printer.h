#pragma once
// Writes a rewritten statement as SQLite text. Binary operations are fully parenthesised,
// so the dialect's operator precedence survives whatever SQLite's is.
#include <string>

#include "platform/sql/ast.h"

namespace nw::sql {

std::string Print(const Statement& statement);

}  // namespace nw::sql
