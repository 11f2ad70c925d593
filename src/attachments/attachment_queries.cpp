// Questions about one document's attachments and versions: every checked-out version, the
// next attachment number, the number of attachments, the newest version's components, the
// security id and profile of one attachment, and the recount of an attachment's versions (the
// one write).
#include <optional>

#include "attachments/digit_key.h"
#include "attachments/row_write_hook.h"
#include "attachments/write_transaction.h"
#include "automation/convert.h"
#include "calvexinary/buslogic.h"
#include "component/failure.h"
#include "component/host_services.h"
#include "component/literals.h"
#include "component/own_connection.h"
#include "component/prefix.h"
#include "component/sql_frame.h"

namespace nw {

namespace {

// n + 1 as the 16-bit Integer it is counted in; 32767 overflows.
int16_t NextInteger(int16_t n) {
  // Without this check the cast would wrap 32767 to -32768 and a negative attachment number would
  // be handed out.
  if (n == INT16_MAX) RaiseError(kErrOverflow, kComponentSource);
  return static_cast<int16_t>(n + 1);
}

// Both forms use inner joins: a checked-out version without a component row is left out, and one
// with several components appears once for each. The check-out date, the original file name and
// the version number are selected twice; dropping a repeat would shift the position of the columns
// after it.
std::string CheckedOutSql(sql::Dialect d, const std::string& P) {
  if (d == sql::Dialect::kOracle) {
    return "select doc_registration as doc_registration,  atts_description as atts_description,  vers_no as vers_no, "
           " comp_orig_filename as comp_orig_filename,  vers_checkoutpath as vers_checkoutpath,  vers_checkoutdate, "
           " comp_docintno as comp_docintno,  comp_att_no as comp_att_no,  comp_ver_no as comp_ver_no,  comp_no as "
           "comp_no,  vers_checkout as vers_checkout,  vers_checkoutby as vers_checkoutby,  vers_checkoutdate,  "
           "vers_docintno as vers_docintno,  comp_orig_filename as comp_orig_filename,  vers_no as vers_no,  "
           "vers_date,  vers_filesize as vers_filesize   From " +
           PrefixedTable(P, "doc") + ", " + PrefixedTable(P, "vers") + "," + PrefixedTable(P, "comp") + "," +
           PrefixedTable(P, "atts") +
           "  where (vers_docintno = doc_internal_no)  and (vers_docintno = comp_docintno and vers_att_no = "
           "comp_att_no and vers_no = comp_ver_no)  and (vers_docintno = atts_docintno and vers_att_no = atts_no)  "
           "and vers_checkout = " +
           StringLiteral(d, "Y");
  }
  // The registration is converted to char without a length and so comes back filled with blanks to
  // 30 characters, unlike on Oracle.
  return "select convert(char, doc_registration) as doc_registration, atts_description, vers_no, comp_orig_filename, "
         "vers_checkoutpath, vers_checkoutdate, comp_docintno, comp_att_no, comp_ver_no, comp_no, vers_checkout, "
         "vers_checkoutby, vers_checkoutdate, vers_docintno, comp_orig_filename, vers_no, vers_date, vers_filesize "
         "From " +
         PrefixedTable(P, "vers") + " Join " + PrefixedTable(P, "doc") + " on (vers_docintno = doc_internal_no) Join " +
         PrefixedTable(P, "comp") +
         " on (vers_docintno = comp_docintno and vers_att_no = comp_att_no and vers_no = comp_ver_no) Join " +
         PrefixedTable(P, "atts") + " on (vers_docintno = atts_docintno and vers_att_no = atts_no) where vers_checkout = "
         "'Y'";
}

// A key of GetAttsRecord on Oracle, which cuts it to its column. A cut that drops only blanks
// names the same attachment, so the key is taken cut. Otherwise digits that fill the column
// would name another attachment's key; any other text names none, cut or not, and SQL Server
// compares it whole, so there it just matches nothing.
std::string OracleKey(std::string_view key, size_t width, std::string_view what) {
  // With a width of 4, "0001" passes as it is.
  if (key.size() <= width) return std::string(key);
  const std::string_view kept = key.substr(0, width);
  // Looks just at what lies beyond the width: "0001  " loses its blanks and becomes "0001".
  if (key.find_first_not_of(' ', width) == std::string_view::npos) return std::string(kept);
  // "00012" is refused, as its first four digits would name attachment 0001. "00x12" is returned
  // whole, since "00x1" is no attachment's number either.
  if (kept.find_first_not_of("0123456789") == std::string_view::npos) {
    RaiseError(kErrInvalidProcCall, kComponentSource,
               std::string(what) + " must be at most " + std::to_string(width) + " characters");
  }
  return std::string(key);
}

}  // namespace

RecordsetPtr BusLogic::GetAllAttachCheckedOut(std::string strDBPrefix, ConnectionPtr conConnection,
                                              Variant* strError) {
  try {
    SqlFrame frame(*this);
    // No document is named, so the list covers every document under the prefix. It is read on the
    // caller's connection; a null recordset means failure, an empty one that nothing is checked
    // out.
    const std::string sql = CheckedOutSql(frame.dialect(), strDBPrefix);
    TraceMsg(sql);  // and once more as it opens
    RecordsetPtr rs = OpenStandardRecordset(sql, conConnection);
    TraceMsg("Recordcount: " + std::to_string(rs->RecordCount()));
    return rs;
  } catch (...) {
    ReportFailureText(ErrorText(AsComError(std::current_exception()), " GetAllAttachCheckedOut:",
                                "Test1 VestrolaNW error: "),
                      strError);
    return nullptr;
  }
}

// Reads the number without reserving it, so two callers can be given the same one; addAttachment
// does not use it and takes its number inside its own transaction. There is no failure handler
// here: an error reaches the caller as an exception.
Variant BusLogic::getNextAttachNo(std::string dbPrefix, std::string atts_docintno) {
  SqlFrame frame(*this);
  const std::string table = BareTable(dbPrefix, "atts");
  const std::string key = FormattedKey(atts_docintno, 8, "atts_docintno");
  // Declared before the recordset, so the connection outlives it, also when an exception ends the
  // method.
  OwnConnection own;
  RecordsetPtr rs = OpenStandardRecordset("select max(atts_no) as result From " + table +
                                              " where atts_docintno = " + StringLiteral(frame.dialect(), key),
                                          own.get());
  const Variant highest = rs->Collect(Variant("result"));
  rs->Close();
  // The maximum over no rows is Null, so a document without attachments gets 1. Otherwise the
  // stored text is converted and raised: "0012" gives 13, as an Integer and without leading zeros.
  if (highest.isNull()) return Variant(int16_t{1});
  // Oracle hands the raw number over as bytes.
  return Variant(NextInteger(CInt(frame.oracle() ? Variant(nw::BinaryToString(highest)) : highest)));
}

// A failure returns 0, the same as a document without attachments, so the caller has to look at
// errorMessage to tell them apart.
int16_t BusLogic::countAttachments(std::string doc_internal_no, std::string dbPrefix, Variant& errorMessage) {
  try {
    SqlFrame frame(*this);
    const std::string table = PrefixedTable(dbPrefix, "atts");
    const std::string key = frame.oracle() ? CutFormattedKey(doc_internal_no, 8, "doc_internal_no")
                                           : FormattedKey(doc_internal_no, 8, "doc_internal_no");
    OwnConnection own;
    RecordsetPtr rs = OpenStandardRecordset(
        "select count(*) as counter From " + table + " where atts_docintno = " + StringLiteral(frame.dialect(), key),
        own.get());
    // A count above 32767 does not fit the Integer and ends in the handler below, giving 0 and a
    // message.
    return CInt(rs->Collect(Variant("counter")));
  } catch (...) {
    ReportFailureText(ErrorText(AsComError(std::current_exception()), " countAttachments:",
                                "Error in countAttachments: "),
                      &errorMessage);
    return 0;
  }
}

// Oracle answers with the version number alone, SQL Server with the whole component row, so code
// that serves both engines can rely on just comp_ver_no. The result has one row for each component
// of the newest version.
RecordsetPtr BusLogic::getMostRecentVer(std::string comp_docintno, std::string comp_att_no, std::string dbPrefix,
                                        Variant& errorMessage) {
  try {
    SqlFrame frame(*this);
    const sql::Dialect d = frame.dialect();
    const std::string table = PrefixedTable(dbPrefix, "comp");
    // Used in the outer query and in the subselect. Without it inside, the maximum would be taken
    // over other attachments; without it outside, their components with the same version number
    // would come along. The keys go in as passed, not through FormattedKey as in updateNoVersions.
    const std::string attachment = "where comp_docintno = " + StringLiteral(d, comp_docintno) +
                                   " and comp_att_no = " + StringLiteral(d, comp_att_no);
    OwnConnection own;
    // The rows stay readable after the connection closes.
    return OpenStandardRecordset(std::string(frame.oracle() ? "select COMP_VER_NO as COMP_VER_NO From "
                                                             : "select * From ") +
                                     table + " " + attachment + " and comp_ver_no in (select max(comp_ver_no) From " +
                                     table + " " + attachment + ")",
                                 own.get());
  } catch (...) {
    ReportFailureText(ErrorText(AsComError(std::current_exception()), " GetMostRecentVer:",
                                "Error in getMostRecentVer: "),
                      &errorMessage);
    return nullptr;
  }
}

std::string BusLogic::updateNoVersions(std::string strDBPrefix, std::string versDocintno, std::string versAttNo,
                                       ConnectionPtr conConnection, Variant* strError) {
  return WithFailureHandler(" UpdateNoVersions:", strError, [&] {
    SqlFrame frame(*this);
    const sql::Dialect d = frame.dialect();
    // Both keys become literals once and serve the count and the update alike, so the two
    // statements cannot address different attachments.
    const std::string docintno = StringLiteral(d, FormattedKey(versDocintno, 8, "versDocintno"));
    const std::string att_no = StringLiteral(d, FormattedKey(versAttNo, 4, "versAttNo"));
    const std::string count_sql = "select count(*) as numVersions From " + PrefixedTable(strDBPrefix, "vers") +
                                  " where vers_docintno = " + docintno + " and vers_att_no = " + att_no;
    // No check-in may land between the count and its write: both hold the write lock. A
    // connection that is Nothing or closed fails on the count, as it always has.
    std::optional<WriteTransaction> transaction;
    // The transaction must begin before the count is read. Otherwise a version added in between
    // would be missing from the number written.
    if (conConnection && conConnection->is_open()) transaction.emplace(conConnection);
    RecordsetPtr rs = OpenStandardRecordset(count_sql, conConnection);
    const Variant versions = rs->Collect(Variant("numVersions"));
    RunRowWriteHook("counted");
    // The number is counted afresh, not raised by one, so running this again is harmless. Three
    // versions are stored as "0003", none as "0000". If the attachment does not exist, the update
    // changes no row and the method still returns normally.
    const std::string update_sql = "Update " + PrefixedTable(strDBPrefix, "atts") +
                                   " set atts_num_versions = " + StringLiteral(d, Format(versions, "0000")) +
                                   " where atts_docintno = " + docintno + " and atts_no = " + att_no;
    TraceMsg(update_sql);
    ConnectionObject(conConnection).Execute(update_sql, nullptr, -1);
    // Where no transaction was begun there is nothing to commit. A throw before this line leaves
    // the update uncommitted.
    if (transaction) transaction->Commit();
    // The caller receives the text of both statements, not the number of versions.
    return count_sql + " ---- " + update_sql;
  });
}

// Errors are thrown to the caller, as there is no failure handler or error argument.
std::string BusLogic::GetAttsSec(std::string dbPrefix, std::string atts_docintno, std::string atts_no,
                                 ConnectionPtr conConnection) {
  SqlFrame frame(*this);
  const sql::Dialect d = frame.dialect();
  const std::string table = BareTable(dbPrefix, "atts");
  const std::string docintno = FormattedKey(atts_docintno, 8, "atts_docintno");
  const std::string att_no = FormattedKey(atts_no, 4, "atts_no");
  RecordsetPtr rs = OpenStandardRecordset("select atts_sec from " + table + " where atts_docintno = " +
                                              StringLiteral(d, docintno) + " and atts_no = " + StringLiteral(d, att_no),
                                          conConnection);
  // Stays the answer when no such attachment exists, so "0" does not prove that a row was found.
  std::string sec = "0";
  // An ADO recordset without rows is at its beginning and end at once; reading the field then
  // would fail, so the position is tested first.
  if (!rs->Bof() && !rs->Eof()) sec = nw::BinaryToString(rs->FieldValue(0));
  if (rs->State() == ado::kStateOpen) rs->Close();
  return sec;
}

RecordsetPtr BusLogic::GetAttsRecord(std::string strDBPrefix, std::string strDocInternalNo, std::string strcompno,
                                     ConnectionPtr conConnection, Variant* strError) {
  // Declared outside the try so that the handler can still append it to the message.
  std::string sql;
  try {
    SqlFrame frame(*this);
    const sql::Dialect d = frame.dialect();
    const std::string table = PrefixedTable(strDBPrefix, "atts");
    if (frame.oracle()) {
      // Builds the text from whichever keys it is given, so the statement for the message and the
      // one that is run differ in nothing but the keys.
      auto statement = [&](std::string_view docintno, std::string_view compno) {
        return " SELECT " + RawAsText("atts_format") +
               " AS atts_format,     atts_date_created AS atts_date_created ,     atts_publication_d AS "
               "atts_publication_d,     atts_date_received AS atts_date_received,     " +
               RawAsText("atts_description") + " AS atts_description,     " + RawAsText("atts_author") +
               " AS atts_author,     " + RawAsText("atts_sec") + " AS atts_sec,     " +
               RawAsText("atts_originating_org") + " AS atts_originating_org, bookmark  From " + table +
               " Where atts_docintno = " + RawKey(d, docintno, 8, Fit::kPadded) +
               " and atts_no = " + RawKey(d, compno, 4, Fit::kPadded);
      };
      // A refusal quotes the statement with the caller's keys.
      sql = statement(strDocInternalNo, strcompno);
      // OracleKey runs before the assignment. If it refuses a key, sql keeps the text made from
      // the caller's own keys, and that is what the message shows.
      sql = statement(OracleKey(strDocInternalNo, 8, "strDocInternalNo"), OracleKey(strcompno, 4, "strcompno"));
    } else {
      // The blanks after each key are ignored by the fixed-width comparison.
      sql = " SELECT atts_format,     atts_date_created,     atts_publication_d,     atts_date_received,     "
            "atts_description,     atts_author,     convert(char,atts_sec) as atts_sec,      atts_originating_org, "
            "bookmark  From " +
            table + " Where atts_docintno = " + QuotedText(strDocInternalNo, 11, Fit::kFilled) +
            " and atts_no = " + QuotedText(strcompno, 7, Fit::kFilled);
    }
    return OpenStandardRecordset(sql, conConnection);
  } catch (...) {
    // The statement is missing from the message if the failure came before it was built. The null
    // returned here means failure; an attachment that is not found gives an empty recordset.
    ReportFailureText(ErrorText(AsComError(std::current_exception()), " GetAttsRecord:") + sql, strError);
    return nullptr;
  }
}

}  // namespace nw
