/*
 * Builds the SQL fragments that compare a user id or a database prefix in the form each engine
 * needs. It runs no statement itself; callers join the returned text into their own.
 */
#include "security/security_sql.h"

#include "component/prefix.h"

namespace nw {

std::string UserLiteral(sql::Dialect d, std::string_view user) {
  if (d == sql::Dialect::kOracle) return KeyLiteral(d, user, kUserIdWidth);
  return QuotedText(user, kUserIdWidth, Fit::kPadded) + " ";
}

std::string PrefixLiteral(sql::Dialect d, std::string_view prefix) { return KeyLiteral(d, BoundedPrefix(prefix)); }

std::string UserRowsOfDatabase(sql::Dialect d, std::string_view user, std::string_view prefix, bool converted) {
  // Called only for its check: an overlong prefix raises the error before any text is built, and
  // the branches below use the prefix as passed.
  BoundedPrefix(prefix);
  if (d == sql::Dialect::kOracle) {
    return "From std_udb where udb_uid = " + RawKey(d, user, kUserIdWidth) +
           " and udb_dbname in (select db_name as db_name From std_db where db_prefix = " +
           RawKey(d, prefix, 0, Fit::kAsIs) + ")";
  }
  if (converted) {
    return "From std_udb where convert(char, udb_uid) = convert(char, " + QuotedText(user) +
           ") and udb_dbname in (select convert(char, db_name) as db_name From std_db where db_prefix = " +
           QuotedText(prefix) + ")";
  }
  return "From std_udb where udb_uid = " + QuotedText(user) +
         " and udb_dbname in (select db_name From std_db where db_prefix = " + QuotedText(prefix) + ")";
}

}  // namespace nw
