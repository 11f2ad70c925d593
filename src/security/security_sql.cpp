#include "security/security_sql.h"

#include "automation/convert.h"
#include "component/literals.h"

namespace nw {

std::string Quoted(std::string_view text) { return SQLQuote(Variant(std::string(text))); }

std::string UserLiteral(sql::Dialect d, std::string_view user) {
  std::string padded = PadRight(user, kUserIdWidth);
  if (d == sql::Dialect::kOracle) return KeyLiteral(d, padded);
  return "'" + Quoted(padded) + "' ";
}

std::string PrefixLiteral(sql::Dialect d, std::string_view prefix) { return KeyLiteral(d, prefix); }

std::string RawOf(std::string_view text, int width) {
  std::string exact = width > 0 ? Left(PadRight(text, width), width) : std::string(text);
  return "HEXTORAW(RAWTOHEX('" + Quoted(exact) + "'))";
}

std::string UserRowsOfDatabase(sql::Dialect d, std::string_view user, std::string_view prefix, bool converted) {
  if (d == sql::Dialect::kOracle) {
    return "From std_udb where udb_uid = " + RawOf(user, kUserIdWidth) +
           " and udb_dbname in (select db_name as db_name From std_db where db_prefix = " + RawOf(prefix) + ")";
  }
  if (converted) {
    return "From std_udb where convert(char, udb_uid) = convert(char, '" + Quoted(user) +
           "') and udb_dbname in (select convert(char, db_name) as db_name From std_db where db_prefix = '" +
           Quoted(prefix) + "')";
  }
  return "From std_udb where udb_uid = '" + Quoted(user) +
         "' and udb_dbname in (select db_name From std_db where db_prefix = '" + Quoted(prefix) + "')";
}

}  // namespace nw
