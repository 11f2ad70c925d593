// The document lookups: retention with its schedule's name, the workflow record, the
// sender, the summary by registration number or by file, part and document number, and the
// number of documents on a file part.
#include "automation/convert.h"
#include "calvexinary/buslogic.h"
#include "component/failure.h"
#include "component/prefix.h"
#include "component/sql_frame.h"
#include "component/statement_parts.h"

namespace nw {

namespace {

const ColumnRead kRetentionColumns[] = {
    {"doc_registration", kChar, 0, kHex},
    {"doc_file_no", kChar, 0, kHex},
    {"doc_file_part_no", kChar, 0, kHex},
    {"doc_no", kChar, 4, kHex},
    {"doc_status", kBare, 0, kHex},
    {"doc_disposal", kBare, 0, kHex},
    {"doc_archive_d"},
    {"doc_active_until"},
    {"doc_on_file", kBare, 0, kHex},
    {"RetentionName", kBare, 0, kBare, {}, "convert(char(70), R.code_part1) as RetentionName",
     "HEXTOCHAR(RAWTOHEX(R.code_part1)) as RetentionName"},
};

const ColumnRead kWorkflowRecordColumns[] = {
    {"dwfl_internal_no", kChar, 0, kHex},   {"dwfl_status1", kBare, 0, kHex},    {"dwfl_status2", kBare, 0, kHex},
    {"dwfl_old_duedate_1"},                 {"dwfl_new_duedate_1"},              {"dwfl_authority_1", kBare, 0, kHex},
    {"dwfl_reason_1", kBare, 0, kHex},      {"dwfl_old_duedate_2"},              {"dwfl_new_duedate_2"},
    {"dwfl_authority_2", kBare, 0, kHex},   {"dwfl_reason_2", kBare, 0, kHex},   {"dwfl_old_duedate_3"},
    {"dwfl_new_duedate_3"},                 {"dwfl_authority_3", kBare, 0, kHex}, {"dwfl_reason_3", kBare, 0, kHex},
};

// SQL Server reads the sender's texts at the server's default char length of 30.
const ColumnRead kSenderColumns[] = {
    {"sndr_internal_no", kChar, 0, kHex}, {"sndr_senders_name", kChar, 0, kHex}, {"sndr_address", kChar, 200, kHex},
    {"sndr_salutation", kChar, 0, kHex},  {"sndr_title", kChar, 0, kHex},        {"sndr_organisation", kChar, 0, kHex},
    {"sndr_phone", kChar, 0, kHex},       {"sndr_fax", kChar, 0, kHex},          {"sndr_email", kChar, 0, kHex},
    {"sndr_mobile", kChar, 0, kHex},      {"sndr_portfolio", kChar, 0, kHex},
};

constexpr int kByRegistration = 0;
constexpr int kByFile = 1;

// The summary's columns and their places when found by registration number and by file;
// doc_author_tp stands twice in both.
const PlacedColumn kSummaryColumns[] = {
    {{"doc_registration", kChar, 10, kHex}, {1, 1}},
    {{"doc_file_no", kChar, 20, kHex}, {2, 2}},
    {{"doc_file_part_no", kChar, 4, kHex}, {3, 3}},
    {{"doc_no", kChar, 4, kHex}, {4, 4}},
    {{"doc_barcode_no", kChar, 10, kHex}, {5, 5}},
    {{"doc_internal_no", kChar, 8, kHex}, {6, 6}},
    {{"doc_author", kBare, 0, kHex}, {7, 7}},
    {{"doc_author_tp", kBare, 0, kHex}, {8, 8}},
    {{"doc_del_no", kBare, 0, kHex}, {9, 9}},
    {{"doc_status", kBare, 0, kHex}, {10, 10}},
    {{"doc_major", kBare, 0, kHex}, {11, 11}},
    {{"doc_ao_no", kBare, 0, kHex}, {12, 12}},
    {{"doc_loc", kBare, 0, kHex}, {13, 13}},
    {{"doc_lfile_no", kBare, 0, kHex}, {14, 14}},
    {{"doc_folio", kBare, 0, kHex}, {15, 15}},
    {{"doc_in_out", kBare, 0, kHex}, {16, 16}},
    {{"doc_senders_ref", kBare, 0, kHex}, {17, 17}},
    {{"doc_archive_d"}, {18, 18}},
    {{"doc_itype", kBare, 0, kHex}, {19, 19}},
    {{"doc_img_no", kBare, 0, kHex}, {20, 20}},
    {{"doc_date"}, {21, 21}},
    {{"doc_received"}, {22, 22}},
    {{"doc_reply_by"}, {23, 23}},
    {{"doc_reply_sent"}, {24, 24}},
    {{"doc_disposal", kBare, 0, kHex}, {25, 25}},
    {{"doc_event1_d"}, {26, 26}},
    {{"doc_event2_d"}, {27, 27}},
    {{"doc_secure", kBare, 0, kHex}, {28, 0}},
    {{"doc_sec", kChar, 0, kHex}, {29, 0}},
    {{"doc_sec", kChar, 0, kTrim}, {0, 28}},
    {{"doc_ipages", kBare, 0, kHex}, {30, 29}},
    {{"doc_on_file", kBare, 0, kHex}, {31, 30}},
    {{"doc_type", kBare, 0, kHex}, {32, 31}},
    {{"doc_author_tp", kBare, 0, kHex}, {33, 32}},
    {{"doc_abstract1", kBare, 0, kHex}, {34, 33}},
    {{"doc_abstract2", kBare, 0, kHex}, {35, 34}},
};

// The documents of one file part.
std::string OnFilePart(sql::Dialect d, const std::string& file, const std::string& part) {
  return KeyEquals(d, "doc_file_no", file, 20) + " And " + KeyEquals(d, "doc_file_part_no", part, 4);
}

}  // namespace

RecordsetPtr BusLogic::GetDocRetention(std::string strDBPrefix, std::string strInternalNumber,
                                       ConnectionPtr conConnection, Variant* strError) {
  return WithFailureHandler(" GetDocRetention:", strError, [&] {
    SqlFrame frame(*this);
    auto d = frame.dialect();
    const OuterJoin schedule[] = {{PrefixedTable(strDBPrefix, "code"), "R",
                                   "('S' + D.doc_disposal) = convert(char(11),R.code_key)",
                                   "HEXTORAW(RAWTOHEX('S')) || D.doc_disposal = R.code_key (+)"}};
    FromClause from = OuterJoined(d, PrefixedTable(strDBPrefix, "doc"), "D", schedule);
    std::string sql = "SELECT " + SelectList(d, kRetentionColumns) + " " + from.from +
                      from.Where(KeyEquals(d, "D.doc_internal_no", strInternalNumber, 8));
    return OpenStandardRecordset(sql, conConnection);
  });
}

RecordsetPtr BusLogic::GetDocWorkflowRecord(std::string strDBPrefix, std::string strInternalNumber,
                                            ConnectionPtr conConnection, Variant* strError) {
  return WithFailureHandler(" GetDocWorkflowRecord:", strError, [&] {
    SqlFrame frame(*this);
    auto d = frame.dialect();
    std::string sql = "SELECT " + SelectList(d, kWorkflowRecordColumns) + " FROM " +
                      PrefixedTable(strDBPrefix, "dwfl") + " WHERE " +
                      KeyEquals(d, "dwfl_internal_no", strInternalNumber, 8);
    return OpenStandardRecordset(sql, conConnection);
  });
}

RecordsetPtr BusLogic::GetSenderRecord(std::string strDBPrefix, std::string strInternalNumber,
                                       ConnectionPtr conConnection, Variant* strError) {
  return WithFailureHandler(" GetSenderRecord:", strError, [&] {
    SqlFrame frame(*this);
    auto d = frame.dialect();
    std::string sql = "SELECT " + SelectList(d, kSenderColumns) + " FROM " + PrefixedTable(strDBPrefix, "sndr") +
                      " WHERE " + KeyEquals(d, "sndr_internal_no", strInternalNumber, 8);
    return OpenStandardRecordset(sql, conConnection);
  });
}

RecordsetPtr BusLogic::GetDocSummaryFromReg(std::string strDBPrefix, std::string strRegNumber,
                                            ConnectionPtr conConnection, Variant* strError) {
  return WithFailureHandler(" GetDocSummaryFromReg:", strError, [&] {
    SqlFrame frame(*this);
    auto d = frame.dialect();
    std::string sql = "SELECT " + SelectList(d, InPlaceOrder(kSummaryColumns, kByRegistration)) + " FROM " +
                      PrefixedTable(strDBPrefix, "doc") + " WHERE " +
                      KeyEquals(d, "doc_registration", strRegNumber, 10);
    return OpenStandardRecordset(sql, conConnection);
  });
}

RecordsetPtr BusLogic::GetDocSummaryFromFile(std::string strDBPrefix, std::string strFileNumber,
                                             std::string strPartNumber, std::string strDocNumber,
                                             ConnectionPtr conConnection, Variant* strError) {
  return WithFailureHandler(" GetDocSummaryFromFile:", strError, [&] {
    SqlFrame frame(*this);
    auto d = frame.dialect();
    std::string sql = "SELECT " + SelectList(d, InPlaceOrder(kSummaryColumns, kByFile)) + " FROM " +
                      PrefixedTable(strDBPrefix, "doc") + " WHERE " + OnFilePart(d, strFileNumber, strPartNumber);
    // Without a document number: every document of the part.
    if (!Trim(strDocNumber).empty()) sql += " And " + KeyEquals(d, "doc_no", strDocNumber, 4);
    return OpenStandardRecordset(sql, conConnection);
  });
}

int16_t BusLogic::GetDocCountFromFile(std::string strDBPrefix, std::string strFileNumber, std::string strPartNumber,
                                      std::string strDocNumber, ConnectionPtr conConnection, Variant* strError) {
  return WithFailureHandler(" GetDocCountFromFile:", strError, [&] {
    SqlFrame frame(*this);
    auto d = frame.dialect();
    std::string sql = "Select count(*) as fileCount FROM " + PrefixedTable(strDBPrefix, "doc") + " WHERE " +
                      OnFilePart(d, strFileNumber, strPartNumber);
    RecordsetPtr rs = OpenStandardRecordset(sql, conConnection);
    // A count always has its row; above 32767 the conversion overflows.
    int16_t count = CInt(rs->Collect(Variant("fileCount")));
    rs->Close();
    return count;
  });
}

int16_t BusLogic::GetDocCountFromFile2(std::string strDBPrefix, std::string strFileNumber,
                                       std::string strPartNumber, std::string strDocNumber,
                                       ConnectionPtr conConnection, Variant* strError) {
  return WithFailureHandler(" GetDocCountFromFile2:", strError, [&] {
    SqlFrame frame(*this);
    auto d = frame.dialect();
    std::string sql = "Select count(*) as fileCount FROM " + PrefixedTable(strDBPrefix, "doc") + " WHERE (" +
                      OnFilePart(d, strFileNumber, strPartNumber) + ") or (" +
                      KeyEquals(d, "doc_lfile_no", strFileNumber, 20) + ")";
    RecordsetPtr rs = OpenStandardRecordset(sql, conConnection);
    int16_t count = CInt(rs->Collect(Variant("fileCount")));
    rs->Close();
    return count;
  });
}

}  // namespace nw
