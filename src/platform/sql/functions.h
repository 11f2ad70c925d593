#pragma once
// The engine functions the translated statements call: the functions the product's Oracle
// schema provides (HEXTOCHAR), the servers' built-ins SQLite lacks or reads differently
// (RAWTOHEX, HEXTORAW, decode, to_date, CONVERT, "+" on texts, LEFT, RIGHT, SUBSTRING,
// LIKE...), all working on the 8-bit bytes of the stored texts. Names starting "ss_" follow
// SQL Server, "ora_" Oracle, "nw_" both.
#include <sqlite3.h>

#include <string_view>

namespace nw::sql {

// The collation of SQL Server's text values: letter case (Windows-1252 letters included)
// and trailing blanks do not count. The front end names it where texts are compared,
// sorted or grouped, so answers never depend on the schema; a SQL Server registry declares
// it on its char and varchar columns too, so that their indexes serve those comparisons
// (such a file is then written through a connection that has it registered).
inline constexpr const char* kSsTextCollation = "ss_text";

// Registers every function and the collation on the connection. Throws sql::Error (kEngine)
// on failure.
void RegisterFunctions(sqlite3* db);

// The table behind Oracle sequences (name.nextval): one row per sequence with the last
// value handed out. A schema that uses sequences creates it and its rows.
inline constexpr std::string_view kSequenceTableDdl =
    "CREATE TABLE IF NOT EXISTS nw_sequence (name TEXT PRIMARY KEY COLLATE NOCASE, value INTEGER NOT NULL)";

}  // namespace nw::sql
