#pragma once
// SQLite's parser holds about a dozen nested sub-selects, the servers 32. Past a few levels
// the printer writes each IN sub-select that refers to nothing outside itself as a common
// table expression ahead of the statement and the IN as "x IN name", so the text nests no
// deeper than the statement's other parts. A sub-select that names a column of an enclosing
// query stays where it is.
#include <unordered_set>

#include "platform/sql/ast.h"
#include "platform/sql/schema.h"

namespace nw::sql {

// The IN sub-selects of a rewritten statement to write ahead of it; none when the statement
// nests few enough sub-selects for SQLite to read as they stand.
std::unordered_set<const Select*> SubselectsToHoist(const Statement& statement, const Schema& schema);

}  // namespace nw::sql
