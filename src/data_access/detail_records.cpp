// The detail records: the row of one file part, document or box with the texts its codes
// stand for, joined so that a missing code, department, series or officer row never hides
// the item (its joined columns are then Null). Oracle meets a code row through the raw form
// of its class letter and the item's code.
#include "calvexinary/buslogic.h"
#include "data_access/item_columns.h"
#include "data_access/lookup.h"

namespace nw {

namespace {

// The prefixed code table is joined three times, so each alias has its own class letter: F for the
// file type, S for retention, D for disposition. A disposition key is D plus the first three
// characters of file_key2, so "ABC..." looks up "DABC". Oracle adds seven blanks, since 1 + 3 + 7
// makes the eleven characters that SQL Server gets from char(11). The (+) has to stay on the
// looked-up table's side; dropping it from one join would lose every file without a match there.
constexpr Lookup kFileDetailRecord{
    .label = " GetFileDetailRecord:",
    .table = Prefixed("file", "F"),
    .columns = {.placed = kFileColumns, .place = kDetailPlace},
    .joins = {{Prefixed("code", "FileType"), "('F' + F.file_type) = CONVERT(char(11),FileType.code_key)", {},
               {.text = "'F' || HEXTOCHAR(RAWTOHEX(F.file_type)) || '       '", .after = " = FileType.code_key (+)"}},
              {Prefixed("code", "Retention"), "('S' + F.file_disposal) = CONVERT(char(11),Retention.code_key)", {},
               {.text = "'S'", .after = " || F.file_disposal = Retention.code_key (+)"}},
              {Prefixed("code", "Disposition"),
               "('D' + SUBSTRING(CONVERT(char(64),F.file_key2),1,3)) = CONVERT(char(11),Disposition.code_key)", {},
               {.text = "'D' || SUBSTR(HEXTOCHAR(RAWTOHEX(F.file_key2)),1,3) || '       '",
                .after = " = Disposition.code_key (+)",
                .blanks = {.inside = true}}},
              {Shared("std_sers"), "F.file_series = CONVERT(char(10),sers_code)", "F.file_series = sers_code (+)"},
              {Prefixed("dept"), "F.file_dept = CONVERT(char(4),dept_no)", "F.file_dept = dept_no (+)"},
              {Prefixed("locn"), "F.file_loc = CONVERT(char(4),locn_no)", "F.file_loc = locn_no (+)"}},
    .keys = {Key("file", "F.file_internal_no")},
};

// The codes themselves (doc_type, doc_author_tp, doc_del_no, doc_ao_no) are selected beside their
// texts, so an item whose code row is missing still shows its code. ao_name is read twice, through
// two aliases, and needs a different output name each time. The qualifiers used here must match
// the join aliases in kDocDetailRecord. DocType is written out for both dialects and cut to 70
// characters in each.
const ColumnRead kDocDetailColumns[] = {
    CharColumn("doc", "doc_registration"),
    CharColumn("doc", "doc_file_no"),
    CharColumn("doc", "doc_file_part_no"),
    CharColumn("doc", "doc_no"),
    CharColumn("doc", "doc_barcode_no"),
    CharColumn("doc", "doc_internal_no"),
    {"doc_author", kBare, 0, kHex},
    {"doc_del_no", kBare, 0, kHex},
    {"doc_major", kBare, 0, kHex},
    {"doc_ao_no", kBare, 0, kHex},
    {"doc_loc", kBare, 0, kHex},
    {"doc_lfile_no", kBare, 0, kHex},
    {"doc_folio", kBare, 0, kHex},
    {"doc_in_out", kBare, 0, kHex},
    {"doc_senders_ref", kBare, 0, kHex},
    {"doc_date"},
    {"doc_received"},
    {"doc_reply_by"},
    {"doc_reply_sent"},
    {"doc_disposal", kBare, 0, kHex},
    {"doc_event1_d"},
    {"doc_event2_d"},
    CharColumn("doc", "doc_sec", kTrim),
    {"doc_ipages", kBare, 0, kHex},
    {"doc_on_file", kBare, 0, kHex},
    {"doc_type", kBare, 0, kHex},
    {"doc_author_tp", kBare, 0, kHex},
    {"doc_abstract1", kBare, 0, kHex},
    {"doc_abstract2", kBare, 0, kHex},
    {"AuthorType.code_part1", kBare, 0, kHex, "AuthorType", "convert(char(70), AuthorType.code_part1) as AuthorType"},
    {"DelegatorName.ao_name", kChar, 0, kHex, "DelegatorName"},
    {"AOName.ao_name", kChar, 0, kHex, "AOName"},
    {"DocType", kBare, 0, kBare, {}, "convert(char(70), DocType.code_part1) as DocType",
     "SUBSTR(HEXTOCHAR(RAWTOHEX(DocType.code_part1)),1,70) as DocType"},
};

// Two tables are each joined twice: code for the document type (G) and the author type (A), ao for
// the delegator and the officer. For Oracle, an author type "001" becomes "A001" and seven blanks,
// while doc_type follows its letter as stored, with no blanks added.
constexpr Lookup kDocDetailRecord{
    .label = " GetDocDetailRecord:",
    .table = Prefixed("doc", "D"),
    .columns = {.list = kDocDetailColumns},
    .joins = {{Prefixed("code", "DocType"), "('G' + D.doc_type) = convert(char(11),DocType.code_key)", {},
               {.text = "'G'", .after = " || D.doc_type = DocType.code_key (+)"}},
              {Prefixed("code", "AuthorType"), "('A' + D.doc_author_tp) = convert(char(11),AuthorType.code_key)", {},
               {.text = "'A' || HEXTOCHAR(RAWTOHEX(D.doc_author_tp)) || '       '",
                .after = " = AuthorType.code_key (+)"}},
              {Prefixed("ao", "DelegatorName"), "D.doc_del_no = convert(char(10),DelegatorName.ao_no)",
               "D.doc_del_no = DelegatorName.ao_no (+)"},
              {Prefixed("ao", "AOName"), "D.doc_ao_no = convert(char(10),AOName.ao_no)",
               "D.doc_ao_no = AOName.ao_no (+)"}},
    .keys = {Key("doc", "D.doc_internal_no")},
};

// A box and its joined tables are all shared ones, so this lookup works without a database prefix.
// Oracle's conditions stand in parentheses with the (+) inside; in the code join, .before opens
// the parenthesis that .after closes.
constexpr Lookup kBoxDetailRecord{
    .label = " GetBoxDetailRecord ",
    .table = Shared("std_box", "B"),
    .columns = {.placed = kBoxColumns, .place = kDetailPlace},
    .joins = {{Shared("std_boxt", "T"), "(B.box_type_code = T.boxt_type)", "(B.box_type_code = T.boxt_type (+))"},
              {Shared("std_dept", "D"), "(B.box_dept_code = D.dept_no)", "(B.box_dept_code = D.dept_no (+))"},
              {Shared("std_ao", "A"), "(B.box_key_contact = A.ao_no)", "(B.box_key_contact = A.ao_no (+))"},
              {Shared("std_sers", "S"), "(B.box_series_code = S.sers_code)", "(B.box_series_code = S.sers_code (+))"},
              {Shared("std_code", "C"), "('S' + B.box_disposal_code = convert(char(11),C.code_key))", {},
               {.before = "(", .text = "'S'", .after = " || B.box_disposal_code = C.code_key (+))"}}},
    .keys = {Key("std_box", "box_number")},
};

}  // namespace

// The prefix selects the database whose file, code, dept and locn tables are read; the series
// names come from the shared std_sers whatever the prefix.
RecordsetPtr BusLogic::GetFileDetailRecord(std::string strDBPrefix, std::string strInternalNumber,
                                           ConnectionPtr conConnection, Variant* strError) {
  // Keys are matched by position, so strInternalNumber, the only one given, meets the lookup's
  // single key, F.file_internal_no.
  return RunLookup<RecordsetPtr>(*this, kFileDetailRecord, {strDBPrefix, {strInternalNumber}, conConnection, strError});
}

// All five tables of this lookup take strDBPrefix, so a document's codes and officers are resolved
// within its own database.
RecordsetPtr BusLogic::GetDocDetailRecord(std::string strDBPrefix, std::string strInternalNumber,
                                          ConnectionPtr conConnection, Variant* strError) {
  return RunLookup<RecordsetPtr>(*this, kDocDetailRecord, {strDBPrefix, {strInternalNumber}, conConnection, strError});
}

RecordsetPtr BusLogic::GetBoxDetailRecord(std::string strBoxNumber, ConnectionPtr conConnection,
                                          Variant* strError) {
  // The empty first member stands for the prefix, which no table of kBoxDetailRecord needs. A
  // prefixed table added to that lookup would need a prefix passed here.
  return RunLookup<RecordsetPtr>(*this, kBoxDetailRecord, {{}, {strBoxNumber}, conConnection, strError});
}

}  // namespace nw
