// The user's id list in a database and the full-access level, shared by the guards and the
// restricted listings, and GetSecurityCodesAndUserAccess built on them.
#include "security/security_model.h"

#include "automation/convert.h"
#include "calvexinary/buslogic.h"
#include "component/host_services.h"
#include "component/prefix.h"
#include "component/sql_frame.h"
#include "security/security_sql.h"

namespace nw {

namespace {

// One half of the id list without its column: the grants of one list (asec or ssec) to the
// user's action officers in the database.
std::string GrantsToUser(sql::Dialect d, std::string_view list, std::string_view prefix, std::string_view user) {
  // The list name serves twice, as the table's name and as the start of its column: "asec" reads
  // asec_orgao. The nested selects go from prefix to database name, from there to the user's
  // officers, and from those to the grants.
  const std::string l(list);
  return " From " + BareTable(prefix, l) + " where " + l + "_orgao in (select udb_aono From std_udb where udb_uid = " +
         UserLiteral(d, user) + " and udb_dbname in (select db_name as db_name From std_db where db_prefix = " +
         PrefixLiteral(d, prefix) + "))";
}

}  // namespace

// The comparison is made on text, so "9 " passes while "09" does not.
bool IsFullAccessLevel(std::string_view level) { return Trim(level) == kFullAccessLevel; }

std::string UserAsecIdListSql(sql::Dialect d, std::string_view prefix, std::string_view user) {
  const bool ora = d == sql::Dialect::kOracle;
  std::string sql = ora ? "select " + UpperRawAsText("asec_id") + " as asec_id " : "select asec_id as asec_id ";
  sql += GrantsToUser(d, "asec", prefix, user);
  sql += " UNION ";
  // The second half may carry another column name on Oracle, because a UNION takes its column
  // names from the first select. UNION also drops an id that both lists grant.
  sql += ora ? "select " + UpperRawAsText("ssec_id") + " as ssec_id " : "select ssec_id as asec_id ";
  sql += GrantsToUser(d, "ssec", prefix, user);
  return sql;
}

// Reads the asec list only, without the ssec half that UserAsecIdListSql adds.
UserSecurity ReadUserSecurity(BusLogic& self, std::string_view bare_prefix, const ConnectionPtr& conn,
                              std::string_view user) {
  UserSecurity result;
  SqlFrame frame(self);
  const sql::Dialect d = frame.dialect();
  std::string sql = frame.oracle() ? "SELECT " + RawAsText("asec_id") + " AS asec_id" : "SELECT asec_id ";
  sql += GrantsToUser(d, "asec", bare_prefix, user);
  RecordsetPtr rs = OpenStandardRecordset(sql, conn);
  const bool holds_ids = !rs->Eof();
  if (holds_ids) {
    // Removes the single "" that a new UserSecurity starts with, so that it does not remain as an
    // extra id in front of the real ones.
    result.asec_ids.clear();
    for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext())
      result.asec_ids.push_back(FieldText(rs->Collect(Variant("asec_id"))));
  }
  rs->Close();
  // full_access can become true only in this branch, so a level "9" has no effect for a user who
  // holds ids.
  if (!holds_ids) {
    std::string level = frame.oracle() ? "SELECT " + RawAsText("udb_dblevel") + " As udb_dblevel "
                                       : std::string("SELECT udb_dblevel ");
    level += "From std_udb where udb_uid = " + UserLiteral(d, user) +
             " and udb_dbname in (select db_name as db_name From std_db where db_prefix = " +
             PrefixLiteral(d, bare_prefix) + ")";
    rs = OpenStandardRecordset(level, conn);
    if (!rs->Eof()) {
      rs->MoveFirst();
      result.full_access = IsFullAccessLevel(FieldText(rs->Collect(Variant("udb_dblevel"))));
    }
    rs->Close();
  }
  TraceMsg("END GetSecurityCodesAndUserAccess");
  return result;
}

// Two ids a and b give "(col = a OR col = b) ", each as a key literal. The list must not be empty,
// or only "() " is left; ReadUserSecurity meets this by leaving one "" when there are no ids.
std::string SecurityFilter(sql::Dialect d, std::string_view col, const std::vector<std::string>& ids) {
  const std::string c(col);
  std::string filter = "(";
  for (size_t i = 0; i < ids.size(); ++i) filter += (i ? " OR " : "") + c + " = " + KeyLiteral(d, ids[i]);
  return filter + ") ";
}

Variant AsecIdArray(const std::vector<std::string>& ids) {
  // The upper bound is inclusive, so three ids give bounds 0 to 2.
  SafeArray a = SafeArray::Vector(0, static_cast<int32_t>(ids.size()) - 1);
  for (size_t i = 0; i < ids.size(); ++i) a.at({static_cast<int32_t>(i)}) = Variant(ids[i]);
  return Variant(std::move(a));
}

void BusLogic::GetSecurityCodesAndUserAccess(std::string strDBPrefix, ConnectionPtr conConnection,
                                             std::string UserID, Variant& arrAsecID, bool& blnUserHasDBAccess) {
  // Both outputs are set before the read, so a failure leaves the caller with one blank id and no
  // full access rather than with old values.
  arrAsecID = AsecIdArray({""});
  blnUserHasDBAccess = false;
  UserSecurity security = ReadUserSecurity(*this, strDBPrefix, conConnection, UserID);
  arrAsecID = AsecIdArray(security.asec_ids);
  blnUserHasDBAccess = security.full_access;
}

}  // namespace nw
