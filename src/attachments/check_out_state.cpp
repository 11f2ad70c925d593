// The check-out state of a version (vers_checkout, vers_checkoutby, vers_checkoutdate,
// vers_checkoutpath): the check-out that sets it, the three readers, and the two lookups of the
// check-in pages, the registration number and the next version number.
#include "attachments/write_transaction.h"
#include "attachments/digit_key.h"
#include "automation/convert.h"
#include "calvexinary/buslogic.h"
#include "component/failure.h"
#include "component/host_services.h"
#include "component/prefix.h"
#include "component/sql_frame.h"

namespace nw {

namespace {

// The version named by its three keys, each compared with the caller's text as it stands.
std::string VersionKey(sql::Dialect d, const std::string& docintno, const std::string& att_no,
                       const std::string& vers_no) {
  return "where " + TextEquals(d, "vers_docintno", docintno) + " and " + TextEquals(d, "vers_att_no", att_no) +
         " and " + TextEquals(d, "vers_no", vers_no);
}

// Runs a write as the standard recordset does and answers the rows it changed.
int32_t RunWrite(const std::string& sql, const ConnectionPtr& conn) {
  TraceMsg(sql);
  ado::Recordset rs;
  rs.SetCursorLocation(ado::kUseClient);
  return rs.OpenOn(ConnectionObject(conn), sql, ado::kCursorStatic, ado::kLockReadOnly, ado::kUseClient, 0);
}

// A version as the readers name it: the table prefix and the three keys, as the caller gives them.
struct Version {
  const std::string& prefix;
  const std::string& docintno;
  const std::string& att_no;
  const std::string& vers_no;
};

// One check-out column of the version, read from the first row without a row test: a missing
// version fails (no current record). oracle_tail ends Oracle's select list.
Variant CheckOutColumn(BusLogic& self, std::string_view column, std::string_view oracle_tail, const Version& v,
                       const ConnectionPtr& conn) {
  SqlFrame frame(self);
  const std::string col(column);
  const std::string select = frame.oracle() ? "select " + RawAsText(col) + " as " + col + std::string(oracle_tail) +
                                                  " From "
                                            : "select " + col + " From ";
  auto rs = OpenStandardRecordset(select + PrefixedTable(v.prefix, "vers") + " " +
                                      VersionKey(frame.dialect(), v.docintno, v.att_no, v.vers_no),
                                  conn);
  return rs->Collect(Variant(col));
}

// A text column of the check-out state, unchanged; a Null is a failure, as with no version.
std::string CheckOutText(BusLogic& self, std::string_view label, std::string_view column,
                         std::string_view oracle_tail, const Version& v, const ConnectionPtr& conn,
                         Variant* strError) {
  return WithFailureHandler(label, strError, [&] {
    const Variant value = CheckOutColumn(self, column, oracle_tail, v, conn);
    if (value.isNull()) RaiseError(kErrInvalidUseOfNull, kComponentSource);
    return FieldText(value);
  });
}

}  // namespace

bool BusLogic::checkOutUpdateVers(std::string dbPrefix, std::string vers_docintno, std::string vers_att_no,
                                  std::string vers_no, std::string vers_checkoutby, std::string vers_checkoutpath,
                                  ConnectionPtr conConnection) {
  const std::string table = PrefixedTable(dbPrefix, "vers");
  // The four columns change together or not at all; a caller's own transaction groups them
  // already.
  WriteTransaction tx(conConnection);
  // The engine switch runs before the first, third and fourth statement, as it always has.
  sql::Dialect d = SqlFrame(*this).dialect();
  auto run = [&](const std::string& set_clause) {
    return RunWrite("update " + table + " " + set_clause + VersionKey(d, vers_docintno, vers_att_no, vers_no),
                    conConnection);
  };
  if (run("set " + TextEquals(d, "vers_checkout", "Y") + " ") == 0) return false;
  run("set " + TextEquals(d, "vers_checkoutby", vers_checkoutby) + " ");
  d = SqlFrame(*this).dialect();
  run(d == sql::Dialect::kOracle ? "set vers_checkoutdate = sysdate " : "set vers_checkoutdate = (select getdate())");
  d = SqlFrame(*this).dialect();
  run("set " + TextEquals(d, "vers_checkoutpath", vers_checkoutpath) + " ");
  tx.Commit();
  return true;
}

bool BusLogic::GetAttsCheckedOut(std::string dbPrefix, std::string vers_docintno, std::string vers_att_no,
                                 std::string vers_no, ConnectionPtr conConnection, Variant* strError) {
  return WithFailureHandler(" GetAttsCheckedOut:", strError, [&] {
    const Variant value =
        CheckOutColumn(*this, "vers_checkout", "", {dbPrefix, vers_docintno, vers_att_no, vers_no}, conConnection);
    return !value.isNull() && FieldText(value) == "Y";
  });
}

std::string BusLogic::GetAttsCheckedOutByUserName(std::string dbPrefix, std::string vers_docintno,
                                                  std::string vers_att_no, std::string vers_no,
                                                  ConnectionPtr conConnection, Variant* strError) {
  return CheckOutText(*this, " GetAttsCheckedOutByUserName:", "vers_checkoutby", "",
                      {dbPrefix, vers_docintno, vers_att_no, vers_no}, conConnection, strError);
}

std::string BusLogic::GetAttsCheckedOutPathAndNameOnClient(std::string dbPrefix, std::string vers_docintno,
                                                           std::string vers_att_no, std::string vers_no,
                                                           ConnectionPtr conConnection, Variant* strError) {
  // This select list ends in a blank of its own on Oracle.
  return CheckOutText(*this, " GetAttsCheckedOutPathAndNameOnClient:", "vers_checkoutpath", " ",
                      {dbPrefix, vers_docintno, vers_att_no, vers_no}, conConnection, strError);
}

std::string BusLogic::getDocRegNo(std::string dbPrefix, std::string vers_docintno, ConnectionPtr conConnection,
                                  Variant* strError) {
  return WithFailureHandler(" getDocRegNo:", strError, [&] {
    SqlFrame frame(*this);
    const std::string key = DigitKey(Variant(vers_docintno), 8, "vers_docintno");
    // SQL Server's char without a length pads the registration to 30; Oracle's trims it.
    const std::string select =
        frame.oracle() ? "select " + TrimmedRawAsText("doc_registration") + " as doc_registration  From "
                       : "select convert(char, doc_registration) as doc_registration From ";
    auto rs = OpenStandardRecordset(select + PrefixedTable(dbPrefix, "doc") + " where doc_internal_no = " +
                                        KeyLiteral(frame.dialect(), key),
                                    conConnection);
    const Variant registration = rs->Collect(Variant("doc_registration"));
    if (registration.isNull()) RaiseError(kErrInvalidUseOfNull, kComponentSource);
    return FieldText(registration);
  });
}

std::string BusLogic::getNewVersNo(std::string dbPrefix, std::string vers_docintno, std::string vers_att_no,
                                   ConnectionPtr conConnection, Variant* strError) {
  return WithFailureHandler(" getNewVersNo:", strError, [&] {
    SqlFrame frame(*this);
    const sql::Dialect d = frame.dialect();
    const std::string table = PrefixedTable(dbPrefix, "vers");
    const std::string sql =
        frame.oracle()
            ? "select " + RawAsText("max(vers_no)") + " as maxVersNo  From " + table + " where " +
                  TextEquals(d, "vers_docintno", vers_docintno) + " and " + TextEquals(d, "vers_att_no", vers_att_no)
            : "select max(vers_no) as maxVersNo From " + table + " where " +
                  TextEquals(d, "convert(char, vers_docintno)", vers_docintno) + " and " +
                  TextEquals(d, "convert(char, vers_att_no)", vers_att_no);
    auto rs = OpenStandardRecordset(sql, conConnection);
    // A 16-bit Integer: no versions (Null) and 32767 fail.
    const int16_t highest = CInt(rs->Collect(Variant("maxVersNo")));
    if (highest == INT16_MAX) RaiseError(kErrOverflow, kComponentSource);
    return std::to_string(highest + 1);
  });
}

}  // namespace nw
