// The attachments of a document with their stored files, one attachment, one version of one
// attachment, and every version of an attachment newest first with its check-out state.
#include "automation/convert.h"
#include "calvexinary/buslogic.h"
#include "calvexinary/error.h"
#include "component/failure.h"
#include "component/literals.h"
#include "component/prefix.h"
#include "component/sql_frame.h"
#include "component/statement_parts.h"

namespace nw {

namespace {

// Both dialects read these as stored.
const ColumnRead kAttachmentColumns[] = {
    {"atts_docintno"},      {"atts_no"},       {"atts_description"}, {"atts_num_versions"}, {"comp_orig_filename"},
    {"comp_filename"},      {"comp_att_no"},   {"comp_docintno"},    {"comp_ver_no"},
};

const ColumnRead kVersionColumns[] = {
    {"vers_docintno", kBare, 0, kHex},   {"vers_att_no", kBare, 0, kHex},        {"vers_no", kBare, 0, kHex},
    {"vers_description", kBare, 0, kHex}, {"vers_date"},                          {"vers_time", kBare, 0, kHex},
    {"vers_filesize", kBare, 0, kHex},   {"comp_filename", kBare, 0, kHex},      {"comp_filetype", kBare, 0, kHex},
    {"comp_orig_filename", kBare, 0, kHex}, {"vers_checkout", kBare, 0, kHex},   {"vers_checkoutby", kBare, 0, kHex},
    {"vers_checkoutdate"},
};

// An attachment key: the caller's number written with the pattern's count of digits
// ("00000000" or "0000") as a text literal. A text that is not a number is a type mismatch.
std::string NumberKey(sql::Dialect d, const std::string& number, std::string_view digits) {
  if (!ParseNumber(number)) RaiseError(kErrTypeMismatch, kComponentSource);
  return StringLiteral(d, Format(Variant(number), digits));
}

// atts joined to comp, filtered by the conditions given.
std::string AttachmentsOf(sql::Dialect d, const std::string& prefix, const std::string& filter) {
  std::string atts = PrefixedTable(prefix, "atts"), comp = PrefixedTable(prefix, "comp");
  std::string sql = "SELECT DISTINCT " + SelectList(d, kAttachmentColumns);
  if (d == sql::Dialect::kOracle)
    return sql + " FROM " + atts + " A, " + comp +
           " C WHERE (A.atts_docintno = C.comp_docintno) and (A.atts_no = C.comp_att_no) and " + filter;
  return sql + " FROM " + atts + " as A inner join " + comp +
         " as C on A.atts_docintno = C.comp_docintno and A.atts_no = C.comp_att_no WHERE " + filter;
}

}  // namespace

RecordsetPtr BusLogic::GetDocAttachment(std::string strDBPrefix, std::string strInternalNumber,
                                        ConnectionPtr conConnection, Variant* strError) {
  return WithFailureHandler(" GetDocAttachment:", strError, [&] {
    SqlFrame frame(*this);
    auto d = frame.dialect();
    std::string sql =
        AttachmentsOf(d, strDBPrefix, "atts_docintno = " + NumberKey(d, strInternalNumber, "00000000"));
    return OpenStandardRecordset(sql, conConnection);
  });
}

RecordsetPtr BusLogic::GetSingleDocAttachment(std::string strDBPrefix, std::string strInternalNumber,
                                              std::string strAttsNo, ConnectionPtr conConnection,
                                              Variant* strError) {
  return WithFailureHandler(" GetSingleDocAttachment:", strError, [&] {
    SqlFrame frame(*this);
    auto d = frame.dialect();
    std::string sql = AttachmentsOf(d, strDBPrefix,
                                    "atts_docintno = " + NumberKey(d, strInternalNumber, "00000000") +
                                        "AND atts_no = " + NumberKey(d, strAttsNo, "0000"));
    return OpenStandardRecordset(sql, conConnection);
  });
}

RecordsetPtr BusLogic::GetSingleAttachment(std::string strDBPrefix, std::string strInternalNumber,
                                           std::string strAttsNo, ConnectionPtr conConnection, std::string strVersNo,
                                           Variant* strError) {
  return WithFailureHandler(" GetSingleAttachment:", strError, [&] {
    SqlFrame frame(*this);
    auto d = frame.dialect();
    std::string sql = AttachmentsOf(d, strDBPrefix,
                                    "atts_docintno = " + NumberKey(d, strInternalNumber, "00000000") +
                                        "AND atts_no = " + NumberKey(d, strAttsNo, "0000") +
                                        "AND comp_ver_no = " + NumberKey(d, strVersNo, "0000"));
    return OpenStandardRecordset(sql, conConnection);
  });
}

RecordsetPtr BusLogic::GetDocVersionRecord(std::string strDBPrefix, std::string strInternalNumber,
                                           std::string strAttachNumber, ConnectionPtr conConnection,
                                           Variant* strError) {
  return WithFailureHandler(" GetDocVersionRecord:", strError, [&] {
    SqlFrame frame(*this);
    auto d = frame.dialect();
    // These keys are used as the caller gives them, only their quotes doubled.
    auto text = [&](const std::string& v) {
      std::string quoted = "'" + SQLQuote(Variant(v)) + "'";
      return frame.oracle() ? "HEXTORAW(RAWTOHEX(" + quoted + "))" : quoted;
    };
    std::string vers = PrefixedTable(strDBPrefix, "vers"), comp = PrefixedTable(strDBPrefix, "comp");
    std::string filter =
        "V.vers_docintno = " + text(strInternalNumber) + " and V.vers_att_no = " + text(strAttachNumber);
    std::string sql = "SELECT " + SelectList(d, kVersionColumns);
    if (frame.oracle()) {
      sql += " FROM " + vers + " V, " + comp +
             " C WHERE (V.vers_docintno = C.comp_docintno) and (V.vers_att_no = C.comp_att_no) and (V.vers_no = "
             "C.comp_ver_no) and " +
             filter;
    } else {
      sql += " FROM " + vers + " as V inner join " + comp +
             " as C on V.vers_docintno = C.comp_docintno and V.vers_att_no = C.comp_att_no and V.vers_no = "
             "C.comp_ver_no WHERE " +
             filter;
    }
    sql += " ORDER by vers_no desc";
    return OpenStandardRecordset(sql, conConnection);
  });
}

}  // namespace nw
