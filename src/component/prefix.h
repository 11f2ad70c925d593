#pragma once
// Database prefixes become parts of table and index names; before that they are checked to
// hold only letters, digits and "_" and not to start with a digit, so that no caller text can
// change what a statement does. A leading "_" is kept for the registries that use one: SQL
// Server takes it as a plain identifier, Oracle refuses the table name with its own error,
// which changes nothing either.
#include <cstddef>
#include <string>
#include <string_view>

namespace nw {

// The longest prefix, with or without its separator: Oracle names a table with at most 30
// characters, and a registry database's prefix has three.
inline constexpr size_t kMaxPrefixLength = 30;

// Raises error 5 ("Invalid database prefix") unless prefix is non-empty, no longer than
// kMaxPrefixLength, starts with an ASCII letter or "_" and holds only ASCII letters, digits
// and "_".
void CheckPrefix(std::string_view prefix);

// A prefix compared as a value with a database's (std_db.db_prefix), unchanged: error 5
// ("Invalid database prefix") when it is longer than kMaxPrefixLength less its trailing
// blanks, before it enters a statement, since no database has such a prefix. Trailing blanks
// are left to the statement's own bound on a text's length.
std::string_view BoundedPrefix(std::string_view prefix);

// The table-prefix form less its last character ("ABC_" gives "ABC"), the std_db key; both
// forms are checked as CheckPrefix does.
std::string ShortPrefix(std::string_view prefix_with_separator);

// prefix & name, for a prefix that carries its separator ("ABC_" & "file").
std::string PrefixedTable(std::string_view prefix_with_separator, std::string_view name);
// The bare prefix of a prefix with its separator: "ABC_" less its last character. An empty
// prefix raises error 5 (invalid procedure call); the result is checked where it is used.
std::string BarePrefixOf(std::string_view prefix_with_separator);
// prefix & "_" & name, for a bare prefix ("ABC").
std::string BareTable(std::string_view bare_prefix, std::string_view name);

}  // namespace nw
