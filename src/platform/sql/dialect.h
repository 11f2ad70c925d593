#pragma once
// The two SQL dialects the component writes: SQL Server (provider MSDASQL.1) and Oracle
// (provider MSDAORA.1). A connection carries one dialect and every statement is read in it.
#include <string_view>

namespace nw::sql {

enum class Dialect { kSqlServer, kOracle };

// "SQL Server" or "Oracle", for messages.
std::string_view DialectName(Dialect dialect);

}  // namespace nw::sql
