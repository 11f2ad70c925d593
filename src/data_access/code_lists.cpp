// The pick lists of the pages: codes of one class of the code table, departments, action
// officers and box types, filled into a caller's out-parameter through GetRecords; the
// disposition codes as a recordset; the e-mail attachment formats as an array.
#include <span>

#include "automation/convert.h"
#include "calvexinary/buslogic.h"
#include "component/failure.h"
#include "component/prefix.h"
#include "component/sql_frame.h"
#include "component/statement_parts.h"
#include "data_access/generic_queries.h"
#include "platform/host/event_log.h"

namespace nw {

namespace {

const ColumnRead kCodeColumns[] = {
    {"code_key", kChar, 11, kHex, "rs_code_key"},
    {"code_part1", kChar, 250, kHex, "rs_code_part1"},
};
const ColumnRead kDepartmentColumns[] = {
    {"dept_no", kChar, 4, kTrim, "rs_dept_no"},
    {"dept_name", kChar, 30, kTrim, "rs_dept_name"},
};
const ColumnRead kOfficerColumns[] = {
    {"ao_name", kChar, 30, kHex, "rs_ao_name"},
    {"ao_no", kChar, 10, kHex, "rs_ao_no"},
};
const ColumnRead kBoxTypeColumns[] = {
    {"boxt_type", kChar, 10, kTrim, "rs_boxt_type"},
    {"boxt_type_descr", kChar, 50, kTrim, "rs_boxt_type_descr"},
};

struct CodeList {
  std::string_view table;
  std::span<const ColumnRead> columns;
  char code_class = '\0';  // the class letter of the code table's rows; none for other tables
  bool officers = false;   // in name order, through the officers' index on SQL Server
};

// The rows of one class: keys above the class letter and below the next, as one-byte bounds.
std::string ClassFilter(sql::Dialect d, char code_class) {
  std::string low(1, code_class), high(1, static_cast<char>(code_class + 1));
  if (d == sql::Dialect::kOracle)
    return "WHERE code_key > HEXTORAW(RAWTOHEX('" + low + "')) AND code_key < HEXTORAW(RAWTOHEX('" + high + "'))";
  return "WHERE code_key > CONVERT(BINARY(1),'" + low + "') AND code_key < CONVERT(BINARY(1),'" + high + "')";
}

// Every failure gives blnSuccess False and the error description alone. A failed query is
// logged in full, as GetRecords logs it, and leaves the list without a recordset; a failure
// of the list's own steps is logged as its description and leaves the list unassigned.
void FillCodeList(BusLogic& self, const CodeList& list, Variant& strDBPrefix, Variant& objConnection, Variant& out,
                  Variant& blnSuccess, Variant& strErrDesc) {
  blnSuccess = Variant(true);
  auto fail = [&](const std::string& description) {
    blnSuccess = Variant(false);
    strErrDesc = Variant(description);
  };
  try {
    SqlFrame frame(self);
    auto d = frame.dialect();
    const std::string prefix = CStr(strDBPrefix);
    std::string sql = "SELECT " + SelectList(d, list.columns) + " FROM " + PrefixedTable(prefix, list.table);
    if (list.officers && !frame.oracle()) sql += " WITH (INDEX (" + PrefixedTable(prefix, "ao_ind1") + "))";
    if (list.code_class) sql += " " + ClassFilter(d, list.code_class);
    if (list.officers) sql += " ORDER BY ao_name";
    ConnectionPtr conn = VariantConv<ConnectionPtr>::from(objConnection);
    RecordsetPtr rs;
    try {
      rs = QueryRecords(self, sql, conn, 0);
    } catch (...) {
      const ComError e = AsComError(std::current_exception());
      ReportFailure(e, " GetRecords:", nullptr);
      fail(e.description());
    }
    out = Variant(ObjectPtr(rs));
  } catch (...) {
    const std::string description = AsComError(std::current_exception()).description();
    fail(description);
    host::LogEvent(host::EventType::kError, description);
  }
}

}  // namespace

void BusLogic::GetDisposition(Variant& strDBPrefix, Variant& objConnection, Variant& recDisp, Variant& blnSuccess,
                              Variant& strErrDesc) {
  FillCodeList(*this, {"code", kCodeColumns, 'D'}, strDBPrefix, objConnection, recDisp, blnSuccess, strErrDesc);
}

void BusLogic::GetDepartment(Variant& strDBPrefix, Variant& objConnection, Variant& recDept, Variant& blnSuccess,
                             Variant& strErrDesc) {
  FillCodeList(*this, {"dept", kDepartmentColumns}, strDBPrefix, objConnection, recDept, blnSuccess, strErrDesc);
}

void BusLogic::GetActionOfficer(Variant& strDBPrefix, Variant& objConnection, Variant& recAO, Variant& blnSuccess,
                                Variant& strErrDesc) {
  FillCodeList(*this, {"ao", kOfficerColumns, '\0', true}, strDBPrefix, objConnection, recAO, blnSuccess,
               strErrDesc);
}

void BusLogic::GetAuthor(Variant& strDBPrefix, Variant& objConnection, Variant& recAuthorType, Variant& blnSuccess,
                         Variant& strErrDesc) {
  FillCodeList(*this, {"code", kCodeColumns, 'A'}, strDBPrefix, objConnection, recAuthorType, blnSuccess,
               strErrDesc);
}

void BusLogic::GetDocType(Variant& strDBPrefix, Variant& objConnection, Variant& recDocType, Variant& blnSuccess,
                          Variant& strErrDesc) {
  FillCodeList(*this, {"code", kCodeColumns, 'G'}, strDBPrefix, objConnection, recDocType, blnSuccess, strErrDesc);
}

void BusLogic::GetBoxStatus(Variant& strDBPrefix, Variant& objConnection, Variant& recBoxStatus,
                            Variant& blnSuccess, Variant& strErrDesc) {
  FillCodeList(*this, {"code", std::span(kCodeColumns, 1), 'T'}, strDBPrefix, objConnection, recBoxStatus,
               blnSuccess, strErrDesc);
}

void BusLogic::GetBoxType(Variant& strDBPrefix, Variant& objConnection, Variant& recBoxType, Variant& blnSuccess,
                          Variant& strErrDesc) {
  FillCodeList(*this, {"boxt", kBoxTypeColumns}, strDBPrefix, objConnection, recBoxType, blnSuccess, strErrDesc);
}

RecordsetPtr BusLogic::GetCodeDispositionRecord(std::string strDBPrefix, ConnectionPtr conConnection,
                                                Variant* strError) {
  return WithFailureHandler(" GetCodeDispositionRecord:", strError, [&] {
    SqlFrame frame(*this);
    std::string sql;
    const std::string table = PrefixedTable(strDBPrefix, "code");
    // Class D from "D" and ten blanks up to "D" and ten letters Z, as eleven-byte keys.
    if (frame.oracle()) {
      sql = "select HEXTOCHAR(RAWTOHEX(code_key)) as code, SUBSTR(HEXTOCHAR(RAWTOHEX(code_part1)), 1, 70) As "
            "description from " +
            table + " where code_key between HEXTORAW(RAWTOHEX('D          ')) and HEXTORAW(RAWTOHEX('DZZZZZZZZZZ'))";
    } else {
      sql = "select convert(char(11),code_key) as code, convert(Char(70), code_part1) As description from " + table +
            " where code_key between convert(binary(11),'D          ') and convert(binary(11),'DZZZZZZZZZZ')";
    }
    return OpenStandardRecordset(sql, conConnection);
  });
}

Variant BusLogic::GetEmailAttachmentFormats(std::string strDBPrefix, std::string ConnStr, Variant* sErr) {
  try {
    SqlFrame frame(*this);
    const std::string table = BareTable(strDBPrefix, "code");
    std::string sql;
    if (frame.oracle()) {
      sql = "SELECT bookmark, SUBSTR( HEXTOCHAR( RAWTOHEX(code_key) ), 2) AS code_key FROM " + table +
            " WHERE SUBSTR( HEXTOCHAR( RAWTOHEX(code_key) ), 1, 1) = 'E' order by code_key asc";
    } else {
      sql = "SELECT bookmark, CAST( RIGHT(code_key, 10) AS VarChar(10) ) AS code_key FROM " + table +
            " WHERE CAST( LEFT(code_key, 1) AS Char(1) ) = 'E' order by code_key asc";
    }
    auto conn = std::make_shared<ado::Connection>();
    conn->Open(ConnStr, "", "", -1);
    auto rs = std::make_shared<ado::Recordset>();
    rs->SetCursorLocation(ado::kUseClient);
    rs->Open(sql, conn, ado::kCursorForwardOnly, ado::kLockReadOnly, -1);
    Variant result;
    if (!rs->Eof()) result = rs->GetRows();
    conn->Close();
    return result;
  } catch (...) {
    ComError e = AsComError(std::current_exception());
    // The page gets the description alone; the event log the full text.
    ReportFailure(e, " GetEmailAttachmentFormats:", nullptr);
    if (sErr) *sErr = Variant(e.description());
    return Variant();
  }
}

}  // namespace nw
