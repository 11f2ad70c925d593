// The pick lists of the pages: codes of one class of the code table, departments, action
// officers and box types, filled into a caller's out-parameter through GetRecords; the
// disposition codes as a recordset; the e-mail attachment formats as an array.
#include <span>

#include "automation/convert.h"
#include "calvexinary/buslogic.h"
#include "component/failure.h"
#include "component/prefix.h"
#include "component/sql_frame.h"
#include "data_access/generic_queries.h"
#include "data_access/lookup.h"
#include "platform/host/event_log.h"

namespace nw {

namespace {

const ColumnRead kCodeColumns[] = {
    CharColumn("code", "code_key", kHex, "rs_code_key"),
    CharColumn("code", "code_part1", kHex, "rs_code_part1"),
};
const ColumnRead kDepartmentColumns[] = {
    CharColumn("dept", "dept_no", kTrim, "rs_dept_no"),
    CharColumn("dept", "dept_name", kTrim, "rs_dept_name"),
};
const ColumnRead kOfficerColumns[] = {
    CharColumn("ao", "ao_name", kHex, "rs_ao_name"),
    CharColumn("ao", "ao_no", kHex, "rs_ao_no"),
};
const ColumnRead kBoxTypeColumns[] = {
    CharColumn("boxt", "boxt_type", kTrim, "rs_boxt_type"),
    CharColumn("boxt", "boxt_type_descr", kTrim, "rs_boxt_type_descr"),
};

// The rows of one class of the code table: keys above the class letter and below the next,
// as one-byte bounds.
constexpr Blanks kCapitals = {.capitals = true};

constexpr Lookup CodeClass(std::string_view letter, std::string_view next, std::span<const ColumnRead> columns) {
  return Lookup{
      .table = Prefixed("code"),
      .columns = {.list = columns},
      .keys = {{.column = "code_key", .width = 1, .form = KeyForm::kAbove, .fixed = letter, .blanks = kCapitals},
               {.column = "code_key", .width = 1, .form = KeyForm::kBelow, .fixed = next, .blanks = kCapitals}},
  };
}

// The lists have no failure label of their own: GetRecords runs their statements.
constexpr Lookup kDispositions = CodeClass("D", "E", kCodeColumns);
constexpr Lookup kAuthorTypes = CodeClass("A", "B", kCodeColumns);
constexpr Lookup kDocTypes = CodeClass("G", "H", kCodeColumns);
constexpr Lookup kBoxStatuses = CodeClass("T", "U", std::span(kCodeColumns, 1));
constexpr Lookup kDepartments = {.table = Prefixed("dept"), .columns = {.list = kDepartmentColumns}};
// In name order, through the officers' index on SQL Server.
constexpr Lookup kOfficers = {
    .table = Prefixed("ao"),
    .columns = {.list = kOfficerColumns},
    .sql_server_index = "ao_ind1",
    .order = " ORDER BY ao_name",
};
constexpr Lookup kBoxTypes = {.table = Prefixed("boxt"), .columns = {.list = kBoxTypeColumns}};

// Every failure gives blnSuccess False and the error description alone. A failed query is
// logged in full, as GetRecords logs it, and leaves the list without a recordset; a failure
// of the list's own steps is logged as its description and leaves the list unassigned.
void FillCodeList(BusLogic& self, const Lookup& list, Variant& strDBPrefix, Variant& objConnection, Variant& out,
                  Variant& blnSuccess, Variant& strErrDesc) {
  blnSuccess = Variant(true);
  auto fail = [&](const std::string& description) {
    blnSuccess = Variant(false);
    strErrDesc = Variant(description);
  };
  try {
    SqlFrame frame(self);
    const std::string prefix = CStr(strDBPrefix);
    std::string sql = LookupStatement(frame.dialect(), list, {.prefix = prefix});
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

const ColumnRead kCodeDispositionColumns[] = {
    {"code_key", kBare, 0, kHex, "code", "convert(char(11),code_key) as code"},
    {"description", kBare, 0, kBare, {}, "convert(Char(70), code_part1) As description",
     "SUBSTR(HEXTOCHAR(RAWTOHEX(code_part1)), 1, 70) As description"},
};

// Class D from "D" and ten blanks up to "D" and ten letters Z, as eleven-byte keys.
constexpr Lookup kCodeDispositionRecord{
    .label = " GetCodeDispositionRecord:",
    .table = Prefixed("code"),
    .columns = {.list = kCodeDispositionColumns},
    .keys = {Key("code", "code_key", {.form = KeyForm::kBetween, .fixed = "D", .fixed_high = "DZZZZZZZZZZ"})},
    .spelling = {.select = "select ", .join = {.from = "from ", .where = " where "}},
};

}  // namespace

void BusLogic::GetDisposition(Variant& strDBPrefix, Variant& objConnection, Variant& recDisp, Variant& blnSuccess,
                              Variant& strErrDesc) {
  FillCodeList(*this, kDispositions, strDBPrefix, objConnection, recDisp, blnSuccess, strErrDesc);
}

void BusLogic::GetDepartment(Variant& strDBPrefix, Variant& objConnection, Variant& recDept, Variant& blnSuccess,
                             Variant& strErrDesc) {
  FillCodeList(*this, kDepartments, strDBPrefix, objConnection, recDept, blnSuccess, strErrDesc);
}

void BusLogic::GetActionOfficer(Variant& strDBPrefix, Variant& objConnection, Variant& recAO, Variant& blnSuccess,
                                Variant& strErrDesc) {
  FillCodeList(*this, kOfficers, strDBPrefix, objConnection, recAO, blnSuccess, strErrDesc);
}

void BusLogic::GetAuthor(Variant& strDBPrefix, Variant& objConnection, Variant& recAuthorType, Variant& blnSuccess,
                         Variant& strErrDesc) {
  FillCodeList(*this, kAuthorTypes, strDBPrefix, objConnection, recAuthorType, blnSuccess, strErrDesc);
}

void BusLogic::GetDocType(Variant& strDBPrefix, Variant& objConnection, Variant& recDocType, Variant& blnSuccess,
                          Variant& strErrDesc) {
  FillCodeList(*this, kDocTypes, strDBPrefix, objConnection, recDocType, blnSuccess, strErrDesc);
}

void BusLogic::GetBoxStatus(Variant& strDBPrefix, Variant& objConnection, Variant& recBoxStatus,
                            Variant& blnSuccess, Variant& strErrDesc) {
  FillCodeList(*this, kBoxStatuses, strDBPrefix, objConnection, recBoxStatus, blnSuccess, strErrDesc);
}

void BusLogic::GetBoxType(Variant& strDBPrefix, Variant& objConnection, Variant& recBoxType, Variant& blnSuccess,
                          Variant& strErrDesc) {
  FillCodeList(*this, kBoxTypes, strDBPrefix, objConnection, recBoxType, blnSuccess, strErrDesc);
}

RecordsetPtr BusLogic::GetCodeDispositionRecord(std::string strDBPrefix, ConnectionPtr conConnection,
                                                Variant* strError) {
  return RunLookup<RecordsetPtr>(*this, kCodeDispositionRecord, {strDBPrefix, {}, conConnection, strError});
}

Variant BusLogic::GetEmailAttachmentFormats(std::string strDBPrefix, std::string ConnStr, Variant* sErr) {
  try {
    SqlFrame frame(*this);
    const std::string table = BareTable(strDBPrefix, "code");
    std::string sql;
    if (frame.oracle()) {
      const std::string key = RawAsText("code_key", {.inside = true});
      sql = "SELECT bookmark, SUBSTR( " + key + ", 2) AS code_key FROM " + table + " WHERE SUBSTR( " + key +
            ", 1, 1) = 'E' order by code_key asc";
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
