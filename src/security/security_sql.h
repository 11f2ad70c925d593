#pragma once
// Pieces of SQL the security methods share: the literal forms of a user id and a database
// prefix, and the user's std_udb rows of one database. Every caller value goes in
// quote-doubled or with every byte hex-encoded, so no caller text changes what a statement
// does.
#include <string>
#include <string_view>

#include "component/column_catalogue.h"
#include "component/statement.h"
#include "platform/sql/dialect.h"

namespace nw {

// The user id padded to 30 characters: "'...' " on SQL Server, "HEXTORAW('...') " on Oracle.
std::string UserLiteral(sql::Dialect d, std::string_view user);

// The prefix as a hexadecimal literal of the dialect, unpadded, followed by a blank; error 5
// for a prefix longer than any database's (BoundedPrefix), as in UserRowsOfDatabase.
std::string PrefixLiteral(sql::Dialect d, std::string_view prefix);

// The user's rows of the database with that prefix, from "From std_udb " on. SQL Server
// compares convert(char, ...) forms when converted is set and the bare columns otherwise;
// Oracle compares the raw columns with raw key literals.
std::string UserRowsOfDatabase(sql::Dialect d, std::string_view user, std::string_view prefix, bool converted);

}  // namespace nw
