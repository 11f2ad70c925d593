/*
 * Turns a dialect value into the server name that messages show.
 */
#include "platform/sql/dialect.h"

namespace nw::sql {

std::string_view DialectName(Dialect dialect) {
  return dialect == Dialect::kSqlServer ? "SQL Server" : "Oracle";
}

}  // namespace nw::sql
