// What a user may do: the flags of a user level, the module-access text, the user's action
// officers, and the access details over a caller's query of the user's std_udb rows.
#include "automation/convert.h"
#include "calvexinary/buslogic.h"
#include "component/engine_switch.h"
#include "component/failure.h"
#include "component/globals.h"
#include "component/host_services.h"
#include "component/literals.h"
#include "component/own_connection.h"
#include "component/prefix.h"
#include "component/sql_frame.h"
#include "platform/host/event_log.h"
#include "security/security_sql.h"
#include "security/user_ao.h"

namespace nw {

namespace {

// A code-table key: the class letter and the code.
constexpr int kCodeKeyWidth = ColumnWidth("code", "code_key");
// On Oracle the officer number is compared as raw bytes, so the counting methods encode a blank
// number at this full width.
constexpr int kAoNumberWidth = ColumnWidth("std_udb", "udb_aono");

// A field read into a text; Null (a code row too short on Oracle, an officer number never
// set) cannot be, and fails the method.
std::string NonNullText(const Variant& value) {
  if (value.isNull()) RaiseError(kErrInvalidUseOfNull, kComponentSource);
  return FieldText(value);
}

// Blanks removed at both ends; Null stays Null, as a Variant trim leaves it.
Variant TrimmedField(const Variant& value) {
  if (value.isNull()) return value;
  return Variant(Trim(FieldText(value)));
}

}  // namespace

// Answers three letters: the search flag, the to-do flag and the admin flag. A level without a row
// in the code table gives "NNN", while a failure gives an empty text and fills errorMessage, so
// the two can be told apart.
std::string BusLogic::GetSearchPrivileges(std::string Userlevel, std::string dbPrefix, Variant& errorMessage) {
  std::string result;
  try {
    std::string search = "N", todo = "N", admin = "N";
    SqlFrame frame(*this);
    OwnConnection own;
    const std::string table = BareTable(dbPrefix, "code");
    // The class letter comes first, so level "a" is looked up as "LA".
    const std::string key = "L" + UCase(Userlevel);
    std::string sql;
    if (frame.oracle()) {
      const std::string flags = RawAsText("code_part1");
      sql = "select SUBSTR(" + flags + ", 71, 1) as rsSearch, SUBSTR(" + flags + ", 99, 1) as rsToDo, SUBSTR(" + flags +
            ", 87, 11) as rsIsAdmin From " + table + " where code_key = " + RawKey(frame.dialect(), key, kCodeKeyWidth);
    } else {
      // The length 250 is needed: convert(char, ...) without one stops at 30 characters, well
      // short of position 71. Positions count from 1, so the admin text covers 87 to 97.
      sql = "select SUBSTRING(convert(char(250),code_part1), 71, 1) as rsSearch, "
            "SUBSTRING(convert(char(250),code_part1), 99, 1) as rsToDo, "
            "SUBSTRING(convert(char(250),code_part1), 87, 11) as rsIsAdmin From " +
            table + " where convert(char, code_key) = " + QuotedText(key);
    }
    RecordsetPtr rs = OpenStandardRecordset(sql, own.get());
    if (!rs->Eof()) {
      rs->MoveFirst();
      search = NonNullText(rs->Collect(Variant("rsSearch")));
      todo = NonNullText(rs->Collect(Variant("rsToDo")));
      const std::string flags = NonNullText(rs->Collect(Variant("rsIsAdmin")));
      // One "Y" among the 11 characters is enough to make the user an administrator, whichever
      // position it stands in.
      for (char c : flags) {
        if (CBool(IsSameText(Variant(std::string(1, c)), Variant("Y")))) {
          admin = "Y";
          break;
        }
      }
    }
    // Assigned only after all reads have succeeded, so a failure halfway cannot return a partial
    // set of flags.
    result = search + todo + admin;
  } catch (...) {
    ComError e = AsComError(std::current_exception());
    std::string text = "Error in GetSearchPrivileges: " + std::to_string(e.number()) + " " + e.source() +
                       " GetSearchPrivileges:" + e.description();
    errorMessage = Variant(text);
    host::LogEvent(host::EventType::kError, text);
  }
  return result;
}

// Returns up to 100 characters of code_part1 from position 71, without trailing blanks. Its first
// character is thus the search flag of GetSearchPrivileges, the 17th begins the admin flags (87)
// and the 29th is the to-do flag (99), as far as the trimmed text reaches.
std::string BusLogic::GetModuleAccess(Variant& strDBPrefix, Variant& objConnection, Variant& sPrivCode) {
  std::string result;
  // Declared outside the try so that the handler can still close it. The connection is the
  // caller's and stays open, so an open recordset would otherwise be left on it.
  RecordsetPtr rs;
  try {
    SqlFrame frame(*this);
    // This statement spells its functions in lower case.
    std::string sql = frame.oracle() ? "select rtrim(substr(hextochar(rawtohex(code_part1)), 71, 100)) "
                                     : "select rtrim(substring(convert(char(250), code_part1), 71, 100)) ";
    sql += "from " + PrefixedTable(CStr(strDBPrefix), "code") + " where code_key = " +
           KeyLiteral(frame.dialect(), "L" + UCase(Trim(CStr(sPrivCode))), kCodeKeyWidth);
    auto conn = VariantConv<ConnectionPtr>::from(objConnection);
    rs = OpenStandardRecordset(sql, conn);
    // Read by position because the selected expression has no column name.
    if (!rs->Bof() && !rs->Eof()) result = FieldText(rs->FieldValue(0));
    rs->Close();
  } catch (...) {
    ComError e = AsComError(std::current_exception());
    // The first error is already held in e, so a second one raised while closing is dropped and
    // does not replace it in the log.
    try {
      if (rs && rs->State() == ado::kStateOpen) rs->Close();
    } catch (...) {
    }
    host::LogEvent(host::EventType::kError, e.description());
  }
  return result;
}

// Counts the user's rows with an officer across all databases; isAOAssigned does the same for one
// database.
int16_t BusLogic::userAOCount(std::string UserID, Variant& errorMessage) {
  int16_t count = 0;
  try {
    TraceMsg("userAOCount->Enter");
    SqlFrame frame(*this);
    OwnConnection own;
    std::string sql;
    if (frame.oracle()) {
      const sql::Dialect d = frame.dialect();
      // Rows with a blank officer number are left out, and so are those with Null, since a
      // comparison with Null is not true. Raw bytes must match exactly, hence the padded blank;
      // SQL Server ignores trailing blanks and can compare with ''.
      sql = "select count(*) as counter From std_udb where udb_uid = " + RawKey(d, UserID, kUserIdWidth) +
            " and udb_aono <> " + RawKey(d, "", kAoNumberWidth);
    } else {
      sql = "select count(*) as counter From std_udb where udb_uid = " + QuotedText(UserID) + " and udb_aono <> ''";
    }
    RecordsetPtr rs = OpenStandardRecordset(sql, own.get());
    // A count without grouping gives one row even when nothing matches, so no test for an empty
    // result is needed.
    count = CInt(rs->Collect(Variant("counter")));
    // Closing the connection also closes the recordset that is open on it.
    own.get()->Close();
    TraceMsg("userAOCount->Exit = " + std::to_string(count));
  } catch (...) {
    // Reset because the failure may come after the count was read, and an error should not be
    // returned with a number other than 0.
    count = 0;
    std::string text = "Error in userAOCount: " + AsComError(std::current_exception()).description();
    errorMessage = Variant(text);
    TraceMsg("userAOCount->ERROR: " + text);
  }
  return count;
}

// The answer is a count, not a flag: 0 means no officer in that database, or a failure, in which
// case errorMessage is filled as well.
int16_t BusLogic::isAOAssigned(std::string UserID, std::string dbPrefix, Variant& errorMessage) {
  int16_t count = 0;
  try {
    TraceMsg("isAOAssigned->Enter");
    SqlFrame frame(*this);
    OwnConnection own;
    std::string sql;
    if (frame.oracle()) {
      const sql::Dialect d = frame.dialect();
      // The stored id is trimmed and compared as text with UserID as given, whereas userAOCount
      // pads the id to kUserIdWidth and compares raw keys.
      sql = "select count(*) as counter From std_udb where " + TrimmedRawAsText("udb_uid") + " = " +
            QuotedText(UserID) + " and udb_aono <> " + RawKey(d, "", kAoNumberWidth) +
            " and udb_dbname in (select db_name as db_name From std_db where db_prefix = " +
            RawKey(d, BoundedPrefix(dbPrefix), 0, Fit::kAsIs) + ")";
    } else {
      sql = "select count(*) as counter From std_udb where udb_uid = " + QuotedText(UserID) +
            " and udb_aono <> '' and udb_dbname in (select convert(char, db_name) as db_name From std_db "
            "where db_prefix = " +
            QuotedText(BoundedPrefix(dbPrefix)) + ")";
    }
    RecordsetPtr rs = OpenStandardRecordset(sql, own.get());
    count = CInt(rs->Collect(Variant("counter")));
    own.get()->Close();
    TraceMsg("isAOAssigned->Exit");
  } catch (...) {
    count = 0;
    ComError e = AsComError(std::current_exception());
    std::string text = "Error in isAOAssigned: " + std::to_string(e.number()) + " " + e.source() + " isAOAssigned:" +
                       e.description();
    errorMessage = Variant(text);
    host::LogEvent(host::EventType::kError, text);
  }
  return count;
}

namespace {

// Runs the user's std_udb query for the database on a connection of its own and hands the
// open recordset to read.
template <class F>
auto WithUserAORow(BusLogic& self, std::string_view dbPrefix, std::string_view UserID, F read) {
  // The check comes first, so an overlong prefix fails before the engine switch and the
  // connection.
  BoundedPrefix(dbPrefix);
  SqlFrame frame(self);
  OwnConnection own;
  std::string sql;
  if (frame.oracle()) {
    const sql::Dialect d = frame.dialect();
    sql = "select " + RawAsText("udb_aono") + " as udb_aono  From std_udb where udb_uid = " +
          RawKey(d, UserID, kUserIdWidth) + " and udb_dbname in (select db_name From std_db where db_prefix = " +
          RawKey(d, dbPrefix, 0, Fit::kAsIs) + ")";
  } else {
    sql = "select udb_aono From std_udb where udb_uid = " + QuotedText(UserID) +
          " and udb_dbname in (select db_name From std_db where db_prefix = " + QuotedText(dbPrefix) + ")";
  }
  RecordsetPtr rs = own.OpenStatic(sql);
  // The reader gets the recordset as it was opened, possibly without a row, and has to test for
  // that itself. It must return a value of its own, because the recordset is closed right
  // afterwards.
  auto result = read(*rs);
  rs->Close();
  return result;
}

}  // namespace

std::string BusLogic::GetUserAO(std::string dbPrefix, std::string UserID) {
  // No row, or a Null number, fails the call.
  return WithUserAORow(*this, dbPrefix, UserID,
                       [](ado::Recordset& rs) { return NonNullText(rs.Collect(Variant("udb_aono"))); });
}

// The tolerant form of GetUserAO: a missing row or a Null number gives nullopt instead of an
// error. Other failures, such as an overlong prefix, still reach the caller.
std::optional<std::string> UserAONumber(BusLogic& self, std::string_view bare_prefix, std::string_view user) {
  return WithUserAORow(self, bare_prefix, user, [](ado::Recordset& rs) -> std::optional<std::string> {
    if (rs.Eof()) return std::nullopt;
    const Variant number = rs.Collect(Variant("udb_aono"));
    if (number.isNull()) return std::nullopt;
    return FieldText(number);
  });
}

void BusLogic::GetUserAccessDetails1(Variant& vntUserID, std::string& strSQL, Variant& vntDBSecurityCodes,
                                     Variant& vntDBNames, Variant& vntDBSecurityLevels, Variant& vntDBCount,
                                     Variant& vntAOID, Variant& vntSuccess, Variant& vntMessage) {
  vntSuccess = Variant(true);
  // While this text stands, a failure message starts with "Begin ", which shows that the engine
  // set-up or the connection failed. It is cleared once both are done.
  vntMessage = Variant("Begin ");
  try {
    SetUpSqlEngine(*this);
    OwnConnection own;
    vntMessage = Variant("");
    // Both the caller's query and the per-database query are SQL Server statements.
    if (Globals().gintDBType != 0)
      RaiseError(kErrActionNotSupported, kComponentSource, "GetUserAccessDetails1 runs on SQL Server only");
    // The caller's own query of the user's std_udb rows runs as it stands: that is the job.
    RecordsetPtr rows = own.OpenStatic(strSQL);
    const int16_t n = CInt(Variant(rows->RecordCount()));
    // The bounds 0 to n give one slot more than there are rows: two rows fill slots 0 and 1, and
    // slot 2 stays unfilled. Callers should go by vntDBCount, not by the upper bound.
    vntDBNames = Variant(SafeArray::Vector(0, n));
    vntDBSecurityLevels = Variant(SafeArray::Vector(0, n));
    vntDBCount = Variant(int16_t{0});
    // Moving to the first row of an empty result is an error, so a query without rows ends in the
    // handler with vntSuccess false.
    rows->MoveFirst();
    for (int16_t i = 0; i < n; ++i) {
      // The count doubles as the index of the next free slot and is raised only after the row is
      // stored, so after a failure it still tells how many rows are complete.
      const int32_t at = vntDBCount.integer();
      vntDBNames.array().at({at}) = TrimmedField(rows->Collect(Variant("udb_dbname")));
      vntDBSecurityLevels.array().at({at}) = TrimmedField(rows->Collect(Variant("udb_dblevel")));
      // Overwritten on each pass, so the caller receives the officer of the last row.
      vntAOID = TrimmedField(rows->Collect(Variant("udb_aono")));
      rows->MoveNext();
      vntDBCount = Variant(static_cast<int16_t>(at + 1));
    }
    rows->Close();
    vntDBSecurityCodes = Variant(SafeArray::Vector(0, n));
    for (int32_t j = 0; j < n; ++j) {
      // Trims the caller's own variable, so the user id comes back changed if it had blanks around
      // it.
      vntUserID = TrimmedField(vntUserID);
      Variant& name = vntDBNames.array().at({j});
      name = TrimmedField(name);
      RecordsetPtr rs = own.OpenStatic(
          "SELECT convert(char, asec_id) as asec_id FROM std_asec WHERE asec_orgao in (SELECT udb_aono From std_udb "
          "WHERE udb_uid = " +
          QuotedText(nw::nullToString(vntUserID)) + " AND udb_dbname = " + QuotedText(nw::nullToString(name)) + ")");
      // Only the first asec id of each database is kept, and a database without one gets an empty
      // text.
      vntDBSecurityCodes.array().at({j}) =
          Variant(rs->RecordCount() != 0 ? FieldText(rs->Collect(Variant("asec_id"))) : std::string());
      rs->Close();
    }
  } catch (...) {
    ComError e = AsComError(std::current_exception());
    std::string message = vntMessage.isString() ? vntMessage.str() : CStr(vntMessage);
    host::LogEvent(host::EventType::kError, message + "*Error");
    // Keeps the stage text in front of the error description. Outputs filled before the failure
    // are not cleared, so vntSuccess has to be checked before they are used.
    vntMessage = Variant(message + e.description());
    // A failure is reported as one: the message alone was easy to miss.
    vntSuccess = Variant(false);
  }
}

}  // namespace nw
