// GetUserAccessDetails: the user's record in UID at the standard location, then the user's
// databases and security codes from the product database on the method's own connection, in
// the dialect of the thread's engine flag.
#include "automation/convert.h"
#include <optional>

#include "calvexinary/connection.h"
#include "calvexinary/recordset.h"
#include "calvexinary/zelole.h"
#include "component/failure.h"
#include "component/globals.h"
#include "component/literals.h"
#include "component/on_exit.h"
#include "component/own_connection.h"
#include "component/sql_frame.h"
#include "component/statement.h"
#include "native_search/text_rules.h"
#include "platform/host/event_log.h"
#include "platform/recfile/io.h"
#include "platform/recfile/status.h"
#include "record_files/layer.h"

namespace nw {

namespace {

using recordfiles::Field;
using recordfiles::kUID;

// The error number set on the layer together with the text the caller gets in vntMessage.
constexpr int16_t kCannotOpenUid = 2;
constexpr int kDbNameWidth = ColumnWidth("std_udb", "udb_dbname");

// A field as the query hands it over: raw bytes become text, Null stays Null.
Variant Value(const Variant& field) {
  if (field.isBytes()) return Variant(BinaryToString(field));
  return field;
}

// Trim of a Variant: Null stays Null.
Variant Trimmed(const Variant& v) {
  if (v.isNull()) return v;
  return Variant(Trim(CStr(v)));
}

// a & b of Variants: Null reads as "" unless both are Null.
Variant Joined(const Variant& a, const Variant& b) {
  if (a.isNull() && b.isNull()) return Variant::Null();
  return Variant((a.isNull() ? "" : CStr(a)) + (b.isNull() ? "" : CStr(b)));
}

// Both dialects return the same four column names, with udb_filler renamed to udb_dblevel2, so one
// loop reads either result. The Oracle statement reads std_udb alone; the other also needs the
// user's row in std_uid.
std::string DatabasesSql(bool oracle, const Variant& user) {
  if (oracle) {
    const ColumnRead rows[] = {{"udb_dbname", kBare, 0, kHex},
                               {"udb_dblevel", kBare, 0, kHex},
                               {"udb_filler", kBare, 0, kHex, "udb_dblevel2"},
                               {"udb_aono", kBare, 0, kHex}};
    return "SELECT " + SelectList(sql::Dialect::kOracle, rows) + " FROM std_udb WHERE " +
           KeyEquals(sql::Dialect::kOracle, "udb_uid", CStr(user), kUserIdWidth);
  }
  return "SELECT convert(char, udb_dbname) as udb_dbname, convert(char, udb_dblevel) as udb_dblevel, "
         "convert(char, udb_filler) as udb_dblevel2, convert(char, udb_aono) as udb_aono "
         "FROM std_uid INNER JOIN std_udb ON uid_id = udb_uid WHERE convert(char(30), uid_id) = " +
         QuotedText(CStr(user));
}

// Finds the codes whose asec_orgao equals the udb_aono of the user's row for one database. Oracle
// joins the two tables and the other dialect uses a subquery; the caller takes only the first row.
std::string SecuritySql(bool oracle, const Variant& user, const Variant& db_name) {
  if (oracle) {
    return "SELECT LTRIM(RTRIM(" + RawAsText("asec_id") + ")) as asec_id FROM std_asec, std_udb "
           "WHERE asec_orgao = udb_aono AND " +
           KeyEquals(sql::Dialect::kOracle, "udb_uid", CStr(user), kUserIdWidth) + " AND " +
           KeyEquals(sql::Dialect::kOracle, "udb_dbname", CStr(db_name), kDbNameWidth);
  }
  return "SELECT convert(char, asec_id) as asec_id FROM std_asec WHERE asec_orgao in "
         "(SELECT udb_aono FROM std_udb WHERE udb_uid = " +
         QuotedText(CStr(user)) + " AND udb_dbname = " + QuotedText(CStr(db_name)) + ")";
}

// The static cursor matters: GetUserAccessDetails sizes its arrays from RecordCount, which ADO
// gives as -1 for a forward-only cursor.
RecordsetPtr OpenStatic(const std::string& sql, const ConnectionPtr& conn, bool oracle) {
  auto rs = std::make_shared<ado::Recordset>();
  if (oracle) rs->SetCursorLocation(ado::kUseClient);
  rs->Open(sql, conn, ado::kCursorStatic, ado::kLockReadOnly, -1);
  return rs;
}

}  // namespace

// Works in two stages: the UID record gives the password and a first vntAOID, then the product
// database gives one name, level and code per database. The three arrays run in parallel by index,
// and vntDBCount tells how many elements are filled.
void clsZELOLE::GetUserAccessDetails(Variant& vntUserID, Variant& vntPassword, Variant& vntDBSecurityCodes,
                                     Variant& vntDBNames, Variant& vntDBSecurityLevels, Variant& vntDBCount,
                                     Variant& vntAOID, Variant& vntSuccess, Variant& vntMessage) {
  vntSuccess = Variant(true);
  vntMessage = Variant("");
  // UID lies at the standard location; the slots go back to the selected database after.
  OnExit back([this] { BackToDatabase(); });
  // Declared after back and so run before it: UID is closed while the slots still point at the
  // standard location.
  OnExit close_uid([this] { layer_->vb_io_close(kUID); });
  // Stays empty until the user has been found, so an unknown user or an unreadable UID opens no
  // connection.
  std::optional<OwnConnection> own;  // closed on every way out
  try {
    ToStandardLocation();
    layer_->vb_io_open(kUID, "");
    if (layer_->vb_io_erc() != 0) {
      // The store file and what the system refuses about it: a registry read-only to this user,
      // a file it may not read.
      std::string why = recfile::io_storeProblem(layer_->block(kUID));
      // The reason follows a full stop, so a leading lower-case ASCII letter is raised; other
      // first characters stay as they are.
      if (!why.empty() && why[0] >= 'a' && why[0] <= 'z') why[0] = static_cast<char>(why[0] - 'a' + 'A');
      const std::string text = "Cannot open UID file." + (why.empty() ? "" : " " + why);
      layer_->SetError(kCannotOpenUid, text);
      vntMessage = Variant("Error in property GetUserAccessDetails: " + text);
      vntSuccess = Variant(false);
      return;
    }
    // Set before the read, so that an unknown user comes back with a count of 0.
    vntDBCount = Variant(int16_t{0});
    layer_->vb_io_setfield(Field::UID_0_30, vntUserID);
    layer_->vb_io_read(kUID, 0, 0);
    if (int16_t status = layer_->vb_io_erc(); status != 0) {
      vntSuccess = Variant(false);
      // An unknown user is an answer, not a failure: success is true, the message says so, and the
      // arrays are left as they came in. Other statuses stay failures.
      if (status == recfile::kNotFound) {
        vntMessage = Variant("User not found.");
        vntSuccess = Variant(true);
      } else {
        vntMessage = Variant("Error in GetUserAccessDetails: Error reading UID file:  " + std::to_string(status) +
                             " - " + LibraryError());
      }
      return;
    }
    layer_->vb_io_getfield(Field::UID_60_10, vntPassword);
    layer_->vb_io_getfield(Field::UID_155_10, vntAOID);

    // Must come before the flag is read. When the set-up fails it sets the flag to 0, which
    // selects the non-Oracle statements.
    setupDBType();
    const bool oracle = Globals().gintDBType != 0;
    const ConnectionPtr& conn = own.emplace().get();
    // Lifts any row limit on the connection, which would otherwise shorten the list. The statement
    // is Transact-SQL, so Oracle is left out.
    if (!oracle) conn->Execute("set rowcount 0");
    RecordsetPtr rows = OpenStatic(DatabasesSql(oracle, vntUserID), conn, oracle);
    const int32_t n = rows->RecordCount();
    // The upper bound is n, not n - 1, so each array has one unfilled element at the end. Two
    // databases fill elements 0 and 1, and no databases still give one element.
    vntDBNames = Variant(SafeArray::Vector(0, n));
    vntDBSecurityLevels = Variant(SafeArray::Vector(0, n));
    vntDBCount = Variant(int16_t{0});
    for (int32_t row = 0; row < n; ++row) {
      const int32_t at = CInt(vntDBCount);
      vntDBNames.array().at({at}) = Value(rows->Collect(Variant("udb_dbname")));
      // Only the first part is trimmed, so "ABC   " and "DEF" give "ABCDEF". If one part is Null
      // the other stands alone; if both are, the level is Null.
      vntDBSecurityLevels.array().at({at}) =
          Joined(Trimmed(Value(rows->Collect(Variant("udb_dblevel")))), Value(rows->Collect(Variant("udb_dblevel2"))));
      // Each row replaces the value from UID, so the last row's stands; a user without databases
      // keeps the one from UID.
      vntAOID = Value(rows->Collect(Variant("udb_aono")));
      rows->MoveNext();
      vntDBCount = Variant(static_cast<int16_t>(at + 1));
    }
    rows->Close();

    vntDBSecurityCodes = Variant(SafeArray::Vector(0, n));
    for (int32_t i = 0; i < n; ++i) {
      // Changes the caller's argument, but only when the user has at least one database.
      vntUserID = Trimmed(vntUserID);
      Variant& name = vntDBNames.array().at({i});
      // In Transact-SQL, convert(char, ...) pads to 30 characters. The trimmed name is used in the
      // next query and is also what the caller receives.
      name = Trimmed(name);
      RecordsetPtr codes = OpenStatic(SecuritySql(oracle, vntUserID, name), conn, oracle);
      // A database without a matching code gets an empty text, which keeps this array in step with
      // the names.
      vntDBSecurityCodes.array().at({i}) =
          codes->Eof() ? Variant("") : Value(codes->Collect(Variant("asec_id")));
      codes->Close();
    }
  } catch (...) {
    ComError e = AsComError(std::current_exception());
    // Outputs filled before the fault keep their values, so the caller must look at vntSuccess
    // first.
    vntSuccess = Variant(false);
    vntMessage = Variant("Error in GetUserAccessDetails: Error: " + std::to_string(e.number()) + " - " +
                         e.description());
    // Only faults caught here reach the event log; the earlier returns report through vntMessage
    // alone.
    host::LogEvent(host::EventType::kError, CStr(vntMessage) + "*Error");
  }
}

}  // namespace nw
