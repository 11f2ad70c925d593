// The document lookups: retention with its schedule's name, the workflow record, the
// sender, the summary by registration number or by file, part and document number, and the
// number of documents on a file part.
#include "automation/convert.h"
#include "calvexinary/buslogic.h"
#include "data_access/lookup.h"

namespace nw {

namespace {

// RetentionName is Null when the schedule is missing, while doc_disposal still gives the code that
// was looked up. The name is cut to 70 characters by the SQL Server text only; Oracle reads
// R.code_part1 in the same way as the document's other texts. The R qualifier has to match the
// join alias in kDocRetention.
const ColumnRead kRetentionColumns[] = {
    {"doc_registration", kChar, 0, kHex},
    {"doc_file_no", kChar, 0, kHex},
    {"doc_file_part_no", kChar, 0, kHex},
    CharColumn("doc", "doc_no"),
    {"doc_status", kBare, 0, kHex},
    {"doc_disposal", kBare, 0, kHex},
    {"doc_archive_d"},
    {"doc_active_until"},
    {"doc_on_file", kBare, 0, kHex},
    {"R.code_part1", kBare, 0, kHex, "RetentionName", "convert(char(70), R.code_part1) as RetentionName"},
};

// Documents whose retention schedule is missing stay in the result.
constexpr Lookup kDocRetention{
    .label = " GetDocRetention:",
    .table = Prefixed("doc", "D"),
    .columns = {.list = kRetentionColumns},
    .joins = {{Prefixed("code", "R"), "('S' + D.doc_disposal) = convert(char(11),R.code_key)", {},
               {.text = "'S'", .after = " || D.doc_disposal = R.code_key (+)"}}},
    .keys = {Key("doc", "D.doc_internal_no")},
};

// After the number and the two statuses come three groups of four: old due date, new due date,
// authority and reason, fifteen columns in all. The due dates are named without a conversion,
// unlike the texts and codes around them.
const ColumnRead kWorkflowRecordColumns[] = {
    {"dwfl_internal_no", kChar, 0, kHex},   {"dwfl_status1", kBare, 0, kHex},    {"dwfl_status2", kBare, 0, kHex},
    {"dwfl_old_duedate_1"},                 {"dwfl_new_duedate_1"},              {"dwfl_authority_1", kBare, 0, kHex},
    {"dwfl_reason_1", kBare, 0, kHex},      {"dwfl_old_duedate_2"},              {"dwfl_new_duedate_2"},
    {"dwfl_authority_2", kBare, 0, kHex},   {"dwfl_reason_2", kBare, 0, kHex},   {"dwfl_old_duedate_3"},
    {"dwfl_new_duedate_3"},                 {"dwfl_authority_3", kBare, 0, kHex}, {"dwfl_reason_3", kBare, 0, kHex},
};

// One table without joins, so neither the columns nor the key carry an alias.
constexpr Lookup kDocWorkflowRecord{
    .label = " GetDocWorkflowRecord:",
    .table = Prefixed("dwfl"),
    .columns = {.list = kWorkflowRecordColumns},
    .keys = {Key("dwfl", "dwfl_internal_no")},
};

// SQL Server reads the sender's texts at the server's default char length of 30.
const ColumnRead kSenderColumns[] = {
    {"sndr_internal_no", kChar, 0, kHex}, {"sndr_senders_name", kChar, 0, kHex}, CharColumn("sndr", "sndr_address"),
    {"sndr_salutation", kChar, 0, kHex},  {"sndr_title", kChar, 0, kHex},        {"sndr_organisation", kChar, 0, kHex},
    {"sndr_phone", kChar, 0, kHex},       {"sndr_fax", kChar, 0, kHex},          {"sndr_email", kChar, 0, kHex},
    {"sndr_mobile", kChar, 0, kHex},      {"sndr_portfolio", kChar, 0, kHex},
};

// The key is the sender row's own sndr_internal_no; no document table takes part, so the caller
// must already hold that number.
constexpr Lookup kSenderRecord{
    .label = " GetSenderRecord:",
    .table = Prefixed("sndr"),
    .columns = {.list = kSenderColumns},
    .keys = {Key("sndr", "sndr_internal_no")},
};

// Index into each column's pair of places in kSummaryColumns: the first number is its place in the
// summary by registration number. The two constants must keep the order in which the pairs are
// written.
constexpr int kByRegistration = 0;
// The second number of the pair. Places count from 1, and 0 leaves the column out: doc_secure {28,
// 0} appears only by registration number, so doc_sec is 29th there and 28th here, and every later
// column stands one place earlier. The lists end at 35 and 34 columns. A column added in the
// middle shifts all later places in its list.
constexpr int kByFile = 1;

// The summary's columns and their places when found by registration number and by file;
// doc_author_tp stands twice in both.
constexpr PlacedColumn kSummaryColumns[] = {
    {CharColumn("doc", "doc_registration"), {1, 1}},
    {CharColumn("doc", "doc_file_no"), {2, 2}},
    {CharColumn("doc", "doc_file_part_no"), {3, 3}},
    {CharColumn("doc", "doc_no"), {4, 4}},
    {CharColumn("doc", "doc_barcode_no"), {5, 5}},
    {CharColumn("doc", "doc_internal_no"), {6, 6}},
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

// This form includes doc_secure and reads doc_sec with kHex for Oracle, where the summary by file
// leaves out the first and reads the second with kTrim.
constexpr Lookup kDocSummaryFromReg{
    .label = " GetDocSummaryFromReg:",
    .table = Prefixed("doc"),
    .columns = {.placed = kSummaryColumns, .place = kByRegistration},
    .keys = {Key("doc", "doc_registration")},
};

// The documents of one file part, or one of them.
constexpr Lookup kDocSummaryFromFile{
    .label = " GetDocSummaryFromFile:",
    .table = Prefixed("doc"),
    .columns = {.placed = kSummaryColumns, .place = kByFile},
    .keys = {Key("doc", "doc_file_no"), Key("doc", "doc_file_part_no"), Key("doc", "doc_no")},
    .spelling = {.and_keys = " And "},
};

// Both count lookups select this one column and find it again by name, so the alias fileCount and
// their .fields entry must stay the same.
const ColumnRead kCountColumns[] = {{"count(*)", kBare, 0, kBare, "fileCount"}};

// The documents of one file part; the document number is not used.
constexpr Lookup kDocCountFromFile{
    .label = " GetDocCountFromFile:",
    .table = Prefixed("doc"),
    .columns = {.list = kCountColumns},
    .keys = {Key("doc", "doc_file_no"), Key("doc", "doc_file_part_no")},
    .spelling = {.select = "Select ", .and_keys = " And "},
    .answer = Answer::kCount,
    .fields = {"fileCount"},
};

// The same, and the documents whose linked file is that file.
constexpr Lookup kDocCountFromFile2{
    .label = " GetDocCountFromFile2:",
    .table = Prefixed("doc"),
    .columns = {.list = kCountColumns},
    .keys = {Key("doc", "doc_file_no", {.before = "("}), Key("doc", "doc_file_part_no"),
             Key("doc", "doc_lfile_no", {.key = 0, .before = ") or ("})},
    .end = ")",
    .spelling = {.select = "Select ", .and_keys = " And "},
    .answer = Answer::kCount,
    .fields = {"fileCount"},
};

}  // namespace

// The prefix applies to both the document and its code row, so the schedule's name comes from the
// same database as the document.
RecordsetPtr BusLogic::GetDocRetention(std::string strDBPrefix, std::string strInternalNumber,
                                       ConnectionPtr conConnection, Variant* strError) {
  return RunLookup<RecordsetPtr>(*this, kDocRetention, {strDBPrefix, {strInternalNumber}, conConnection, strError});
}

// The number is compared with dwfl_internal_no in the workflow table alone; the doc table is not
// consulted, so this does not show whether the document exists.
RecordsetPtr BusLogic::GetDocWorkflowRecord(std::string strDBPrefix, std::string strInternalNumber,
                                            ConnectionPtr conConnection, Variant* strError) {
  return RunLookup<RecordsetPtr>(*this, kDocWorkflowRecord,
                                 {strDBPrefix, {strInternalNumber}, conConnection, strError});
}

RecordsetPtr BusLogic::GetSenderRecord(std::string strDBPrefix, std::string strInternalNumber,
                                       ConnectionPtr conConnection, Variant* strError) {
  return RunLookup<RecordsetPtr>(*this, kSenderRecord, {strDBPrefix, {strInternalNumber}, conConnection, strError});
}

// Takes the registration number, not the internal number that the retention lookup expects; the
// row returned supplies the internal number as its sixth column.
RecordsetPtr BusLogic::GetDocSummaryFromReg(std::string strDBPrefix, std::string strRegNumber,
                                            ConnectionPtr conConnection, Variant* strError) {
  return RunLookup<RecordsetPtr>(*this, kDocSummaryFromReg, {strDBPrefix, {strRegNumber}, conConnection, strError});
}

// The file and part numbers are always part of the condition, and the document number only when it
// is not blank. The result can therefore hold many rows or one, and callers have to be ready for
// both.
RecordsetPtr BusLogic::GetDocSummaryFromFile(std::string strDBPrefix, std::string strFileNumber,
                                             std::string strPartNumber, std::string strDocNumber,
                                             ConnectionPtr conConnection, Variant* strError) {
  // The call is built as a variable because its third key depends on the input. Keys are
  // positional: 0 is the file, 1 the part and 2 the document number, in the order of the lookup's
  // conditions. A number of blanks only counts as absent, but one that is present is stored
  // untrimmed.
  LookupCall call{strDBPrefix, {strFileNumber, strPartNumber}, conConnection, strError};
  // Without a document number: every document of the part.
  if (!Trim(strDocNumber).empty()) call.keys[2] = strDocNumber;
  return RunLookup<RecordsetPtr>(*this, kDocSummaryFromFile, call);
}

// The answer is an int16_t, so it can express at most 32767 documents.
int16_t BusLogic::GetDocCountFromFile(std::string strDBPrefix, std::string strFileNumber, std::string strPartNumber,
                                      std::string strDocNumber, ConnectionPtr conConnection, Variant* strError) {
  // A count(*) without grouping yields one row even when nothing matches, so an empty part counts
  // as 0.
  return RunLookup<int16_t>(*this, kDocCountFromFile,
                            {strDBPrefix, {strFileNumber, strPartNumber}, conConnection, strError});
}

// The condition has the form (file and part) or (linked file). The linked side ignores the part
// number: with three documents on part 2 and two others linked to the file, the answer for part 2
// is 5, and those two are counted again for every other part. A document that meets both sides is
// one row and counts once.
int16_t BusLogic::GetDocCountFromFile2(std::string strDBPrefix, std::string strFileNumber,
                                       std::string strPartNumber, std::string strDocNumber,
                                       ConnectionPtr conConnection, Variant* strError) {
  // Two values serve three conditions, because the doc_lfile_no key takes value 0, the file
  // number, a second time. Reordering the values here would change the linked-file test too.
  return RunLookup<int16_t>(*this, kDocCountFromFile2,
                            {strDBPrefix, {strFileNumber, strPartNumber}, conConnection, strError});
}

}  // namespace nw
