#pragma once
// Pieces of SQL the security methods share: the literal forms of a user id, a database
// prefix and a raw key, and the user's std_udb rows of one database. Every caller value
// goes in quote-doubled or with every byte hex-encoded, so no caller text changes what a
// statement does.
#include <string>
#include <string_view>

#include "component/column_catalogue.h"
#include "component/literals.h"
#include "platform/sql/dialect.h"

namespace nw {

// text with its single quotes doubled, for the inside of a quoted literal.
std::string Quoted(std::string_view text);

// The user id padded to 30 characters: "'...' " on SQL Server, "HEXTORAW('...') " on Oracle.
std::string UserLiteral(sql::Dialect d, std::string_view user);

// The prefix as a hexadecimal literal of the dialect, unpadded, followed by a blank.
std::string PrefixLiteral(sql::Dialect d, std::string_view prefix);

// "HEXTORAW(RAWTOHEX('text'))" with text made exactly width characters long (padded or cut;
// 0: as it is) before its quotes are doubled.
std::string RawOf(std::string_view text, int width = 0);

// The user's rows of the database with that prefix, from "From std_udb " on. SQL Server
// compares convert(char, ...) forms when converted is set and the bare columns otherwise;
// Oracle compares the raw columns with RawOf literals.
std::string UserRowsOfDatabase(sql::Dialect d, std::string_view user, std::string_view prefix, bool converted);

}  // namespace nw
