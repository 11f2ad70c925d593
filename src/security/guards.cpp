// The item guards: whether an item is hidden from a user in a database, the SQL text of the
// user's id list for callers to embed, and the diagnostic guard that shows what it read.
// Guard_ASP fails closed: any failure answers "hidden".
#include <optional>

#include "automation/ascii.h"
#include "automation/convert.h"
#include "calvexinary/buslogic.h"
#include "component/failure.h"
#include "component/literals.h"
#include "component/own_connection.h"
#include "component/prefix.h"
#include "component/sql_frame.h"
#include "security/security_model.h"
#include "security/security_sql.h"

namespace nw {

namespace {

// A text as a 16-bit whole number; blanks around it and leading zeros do not matter.
// Anything else is no number and matches nothing.
std::optional<int16_t> WholeNumber16(std::string_view text) {
  std::string t = Trim(text);
  size_t i = 0;
  bool negative = false;
  if (!t.empty() && (t[0] == '-' || t[0] == '+')) {
    negative = t[0] == '-';
    i = 1;
  }
  if (i == t.size()) return std::nullopt;
  int32_t value = 0;
  for (; i < t.size(); ++i) {
    if (!IsAsciiDigit(t[i])) return std::nullopt;
    value = value * 10 + (t[i] - '0');
    if (value > 32768) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > 32767) return std::nullopt;
  return static_cast<int16_t>(value);
}

// The level of the user in the database, on SQL Server, as both guards read it.
std::string SqlServerLevelSql(std::string_view user, std::string_view prefix) {
  return "select udb_dblevel From std_udb where udb_uid = " + QuotedText(user) +
         " and udb_dbname in (select convert(char, db_name) as db_name From std_db where db_prefix = " +
         QuotedText(BoundedPrefix(prefix)) + ")";
}

// The level of the user in the database, as Guard_ASP reads it.
std::string GuardLevelSql(sql::Dialect d, std::string_view user, std::string_view prefix) {
  if (d == sql::Dialect::kOracle) {
    return "select " + RawAsText("udb_dblevel") + " as udb_dblevel  From std_udb  where udb_uid = " +
           UserLiteral(d, user) + " and udb_dbname in (select db_name as db_name  From std_db  where db_prefix = " +
           PrefixLiteral(d, prefix) + ")";
  }
  return SqlServerLevelSql(user, prefix);
}

}  // namespace

Variant BusLogic::Guard_ASP(std::string itemSec, std::string dbPrefix, std::string UserID) {
  bool hidden = true;
  try {
    SqlFrame frame(*this);
    OwnConnection own;
    RecordsetPtr rs = OpenStandardRecordset(UserAsecIdListSql(frame.dialect(), dbPrefix, UserID), own.get());
    const std::optional<int16_t> item = WholeNumber16(itemSec);
    int ids_read = 0;
    if (!rs->Eof()) {
      for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) {
        ++ids_read;
        std::optional<int16_t> id = WholeNumber16(FieldText(rs->Collect(Variant("asec_id"))));
        if (item && id && *item == *id) {
          hidden = false;
          break;
        }
      }
    }
    rs->Close();
    // Level "9" counts only for a user who holds no ids here.
    if (ids_read == 0) {
      SqlFrame again(*this);
      rs = OpenStandardRecordset(GuardLevelSql(again.dialect(), UserID, dbPrefix), own.get());
      if (!rs->Eof()) {
        rs->MoveFirst();
        if (IsFullAccessLevel(FieldText(rs->Collect(Variant("udb_dblevel"))))) hidden = false;
      }
      rs->Close();
    }
  } catch (...) {
    // Fails closed: whatever went wrong, the item stays hidden.
    hidden = true;
  }
  return Variant(hidden);
}

std::string BusLogic::Guard_ASP2SQL(std::string dbPrefix, std::string UserID) {
  return WithFailureHandler(" Guard_ASP2SQL:", nullptr, [&] {
    SqlFrame frame(*this);
    return UserAsecIdListSql(frame.dialect(), Left(dbPrefix, 3), UserID);
  });
}

Variant BusLogic::Guard_ASP_TEST(std::string itemSec, std::string dbPrefix, std::string UserID, Variant& strRet) {
  bool hidden = true;
  try {
    SqlFrame frame(*this);
    OwnConnection own;
    const std::string table = BareTable(dbPrefix, "asec");
    std::string ids;
    std::string level;
    const sql::Dialect d = frame.dialect();
    if (frame.oracle()) {
      const std::string user = RawKey(d, UserID, kUserIdWidth),
                        prefix = RawKey(d, BoundedPrefix(dbPrefix), 0, Fit::kAsIs);
      ids = "select " + TrimmedRawAsText("asec_id") + " as asec_id From " + table +
            " where asec_orgao in (select udb_aono From std_udb where udb_uid = " + user +
            " and udb_dbname in (select db_name as db_name From std_db where db_prefix = " + prefix + "))";
      level = "select " + RawAsText("udb_dblevel") + " as udb_dblevel  From std_udb  where udb_uid = " + user +
              " and udb_dbname in (select db_name as db_name  From std_db  where db_prefix = " + prefix + ")";
    } else {
      ids = "select convert(char(6), asec_id) as asec_id From " + table +
            " where asec_orgao in (select udb_aono From std_udb where convert(char, udb_uid) = convert(char, " +
            QuotedText(UserID) + ") and udb_dbname in (select convert(char, db_name) as db_name From std_db " +
            "where db_prefix = " + QuotedText(BoundedPrefix(dbPrefix)) + "))";
      level = SqlServerLevelSql(UserID, dbPrefix);
    }
    std::string ret = ids;
    strRet = Variant(ret);
    RecordsetPtr rs = own.OpenStatic(ids);
    bool granted = false;
    // A diagnostic: it reads on after a match and compares the ids as text.
    while (!rs->Eof()) {
      std::string id = FieldText(rs->Collect(Variant("asec_id")));
      ret += "\rrecordcount : " + std::to_string(rs->RecordCount()) + "\r" + id;
      strRet = Variant(ret);
      if (id == itemSec) granted = true;
      rs->MoveNext();
    }
    rs->Close();
    // Unlike Guard_ASP, level "9" counts even for a user who holds ids.
    rs = own.OpenStatic(level);
    if (rs->RecordCount() > 0) {
      rs->MoveFirst();
      if (IsFullAccessLevel(FieldText(rs->Collect(Variant("udb_dblevel"))))) granted = true;
    }
    rs->Close();
    ret += "\r" + level;
    strRet = Variant(ret);
    hidden = !granted;
  } catch (...) {
    hidden = true;
  }
  return Variant(hidden);
}

}  // namespace nw
