// The detail records: the row of one file part, document or box with the texts its codes
// stand for, joined so that a missing code, department, series or officer row never hides
// the item (its joined columns are then Null).
#include "calvexinary/buslogic.h"
#include "component/failure.h"
#include "component/prefix.h"
#include "component/sql_frame.h"
#include "component/statement_parts.h"
#include "data_access/item_columns.h"

namespace nw {

namespace {

const ColumnRead kDocDetailColumns[] = {
    {"doc_registration", kChar, 10, kHex},
    {"doc_file_no", kChar, 20, kHex},
    {"doc_file_part_no", kChar, 4, kHex},
    {"doc_no", kChar, 4, kHex},
    {"doc_barcode_no", kChar, 10, kHex},
    {"doc_internal_no", kChar, 8, kHex},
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
    {"doc_sec", kChar, 6, kTrim},
    {"doc_ipages", kBare, 0, kHex},
    {"doc_on_file", kBare, 0, kHex},
    {"doc_type", kBare, 0, kHex},
    {"doc_author_tp", kBare, 0, kHex},
    {"doc_abstract1", kBare, 0, kHex},
    {"doc_abstract2", kBare, 0, kHex},
    {"AuthorType", kBare, 0, kBare, {}, "convert(char(70), AuthorType.code_part1) as AuthorType",
     "HEXTOCHAR(RAWTOHEX(AuthorType.code_part1)) as AuthorType"},
    {"DelegatorName.ao_name", kChar, 0, kHex, "DelegatorName"},
    {"AOName.ao_name", kChar, 0, kHex, "AOName"},
    {"DocType", kBare, 0, kBare, {}, "convert(char(70), DocType.code_part1) as DocType",
     "SUBSTR(HEXTOCHAR(RAWTOHEX(DocType.code_part1)),1,70) as DocType"},
};

}  // namespace

RecordsetPtr BusLogic::GetFileDetailRecord(std::string strDBPrefix, std::string strInternalNumber,
                                           ConnectionPtr conConnection, Variant* strError) {
  return WithFailureHandler(" GetFileDetailRecord:", strError, [&] {
    SqlFrame frame(*this);
    auto d = frame.dialect();
    const std::string code = PrefixedTable(strDBPrefix, "code");
    const OuterJoin joins[] = {
        {code, "FileType", "('F' + F.file_type) = CONVERT(char(11),FileType.code_key)",
         "HEXTORAW(RAWTOHEX('F' || HEXTOCHAR(RAWTOHEX(F.file_type)) || '       ')) = FileType.code_key (+)"},
        {code, "Retention", "('S' + F.file_disposal) = CONVERT(char(11),Retention.code_key)",
         "HEXTORAW(RAWTOHEX('S')) || F.file_disposal = Retention.code_key (+)"},
        {code, "Disposition",
         "('D' + SUBSTRING(CONVERT(char(64),F.file_key2),1,3)) = CONVERT(char(11),Disposition.code_key)",
         "HEXTORAW(RAWTOHEX( 'D' || SUBSTR(HEXTOCHAR(RAWTOHEX(F.file_key2)),1,3) || '       ' )) = "
         "Disposition.code_key (+)"},
        {"std_sers", "", "F.file_series = CONVERT(char(10),sers_code)", "F.file_series = sers_code (+)"},
        {PrefixedTable(strDBPrefix, "dept"), "", "F.file_dept = CONVERT(char(4),dept_no)",
         "F.file_dept = dept_no (+)"},
        {PrefixedTable(strDBPrefix, "locn"), "", "F.file_loc = CONVERT(char(4),locn_no)",
         "F.file_loc = locn_no (+)"},
    };
    FromClause from = OuterJoined(d, PrefixedTable(strDBPrefix, "file"), "F", joins);
    std::string sql = "SELECT " + SelectList(d, InPlaceOrder(FileColumns(), kDetailPlace)) + " " + from.from +
                      from.Where(KeyEquals(d, "F.file_internal_no", strInternalNumber, 8));
    return OpenStandardRecordset(sql, conConnection);
  });
}

RecordsetPtr BusLogic::GetDocDetailRecord(std::string strDBPrefix, std::string strInternalNumber,
                                          ConnectionPtr conConnection, Variant* strError) {
  return WithFailureHandler(" GetDocDetailRecord:", strError, [&] {
    SqlFrame frame(*this);
    auto d = frame.dialect();
    const std::string code = PrefixedTable(strDBPrefix, "code");
    const std::string ao = PrefixedTable(strDBPrefix, "ao");
    const OuterJoin joins[] = {
        {code, "DocType", "('G' + D.doc_type) = convert(char(11),DocType.code_key)",
         "HEXTORAW(RAWTOHEX('G')) || D.doc_type = DocType.code_key (+)"},
        {code, "AuthorType", "('A' + D.doc_author_tp) = convert(char(11),AuthorType.code_key)",
         "HEXTORAW(RAWTOHEX('A' || HEXTOCHAR(RAWTOHEX(D.doc_author_tp)) || '       ')) = AuthorType.code_key (+)"},
        {ao, "DelegatorName", "D.doc_del_no = convert(char(10),DelegatorName.ao_no)",
         "D.doc_del_no = DelegatorName.ao_no (+)"},
        {ao, "AOName", "D.doc_ao_no = convert(char(10),AOName.ao_no)", "D.doc_ao_no = AOName.ao_no (+)"},
    };
    FromClause from = OuterJoined(d, PrefixedTable(strDBPrefix, "doc"), "D", joins);
    std::string sql = "SELECT " + SelectList(d, kDocDetailColumns) + " " + from.from +
                      from.Where(KeyEquals(d, "D.doc_internal_no", strInternalNumber, 8));
    return OpenStandardRecordset(sql, conConnection);
  });
}

RecordsetPtr BusLogic::GetBoxDetailRecord(std::string strBoxNumber, ConnectionPtr conConnection,
                                          Variant* strError) {
  return WithFailureHandler(" GetBoxDetailRecord ", strError, [&] {
    SqlFrame frame(*this);
    auto d = frame.dialect();
    const OuterJoin joins[] = {
        {"std_boxt", "T", "(B.box_type_code = T.boxt_type)", "(B.box_type_code = T.boxt_type (+))"},
        {"std_dept", "D", "(B.box_dept_code = D.dept_no)", "(B.box_dept_code = D.dept_no (+))"},
        {"std_ao", "A", "(B.box_key_contact = A.ao_no)", "(B.box_key_contact = A.ao_no (+))"},
        {"std_sers", "S", "(B.box_series_code = S.sers_code)", "(B.box_series_code = S.sers_code (+))"},
        {"std_code", "C", "('S' + B.box_disposal_code = convert(char(11),C.code_key))",
         "(HEXTORAW(RAWTOHEX('S')) || B.box_disposal_code = C.code_key (+))"},
    };
    FromClause from = OuterJoined(d, "std_box", "B", joins);
    std::string sql = "SELECT " + SelectList(d, InPlaceOrder(BoxColumns(), kDetailPlace)) + " " + from.from +
                      from.Where(KeyEquals(d, "box_number", strBoxNumber, 20));
    return OpenStandardRecordset(sql, conConnection);
  });
}

}  // namespace nw
