// The generic query methods: they run the caller's own SQL text, unchanged; that is their job.
#include "automation/convert.h"
#include "calvexinary/buslogic.h"
#include "component/failure.h"
#include "component/host_services.h"
#include "component/sql_frame.h"
#include "component/statement.h"
#include "data_access/generic_queries.h"
#include "platform/host/event_log.h"

namespace nw {

// Runs SQL text supplied by the caller and hands back the result in the shape each method
// promises: a standard recordset, a Variant holding one, the connection's own Execute result, or
// an RDO resultset. GetRecords goes through QueryRecords, which sets up the SqlFrame first because
// the dialect decides whether page_size alters the statement. The other methods take no row limit
// from a page size and set up no frame.
RecordsetPtr QueryRecords(BusLogic& self, const std::string& sql, const ConnectionPtr& conn, int16_t page_size) {
  SqlFrame frame(self);
  return OpenStandardRecordset(LimitRows(frame.dialect(), sql, page_size), conn);
}

RecordsetPtr BusLogic::GetRecords(std::string strSQL, ConnectionPtr conConnection, int16_t intPageSize,
                                  Variant* strError) {
  return WithFailureHandler(" GetRecords:", strError,
                            [&] { return QueryRecords(*this, strSQL, conConnection, intPageSize); });
}

Variant BusLogic::GetRecordVariant(std::string strSQL, ConnectionPtr conConnection, Variant* strError) {
  return WithFailureHandler(" GetRecordVariant:", strError, [&] {
    // The recordset is wrapped as an object so the Variant carries a reference to it and the
    // caller works on the open recordset itself.
    return Variant(ObjectPtr(OpenStandardRecordset(strSQL, conConnection)));
  });
}

RecordsetPtr BusLogic::GetRecordClient(std::string strSQL, ConnectionPtr conConnection, Variant* strError) {
  return WithFailureHandler(" GetRecordClient:", strError, [&] {
    // An Enter line without its Exit line in the trace means that the opening raised an error.
    TraceMsg("GetRecordClient->Enter");
    RecordsetPtr rs = OpenStandardRecordset(strSQL, conConnection);
    TraceMsg("GetRecordClient->Exit");
    return rs;
  });
}

RecordsetPtr BusLogic::GetRecordServer(std::string strSQL, ConnectionPtr conConnection, Variant* strError) {
  return WithFailureHandler(" GetRecordServer:", strError, [&] {
    // Execute leaves the choice of cursor to ADO, which by default gives a forward-only, read-only
    // recordset. The nullptr means that no count of affected rows is wanted.
    return ConnectionObject(conConnection).Execute(strSQL, nullptr, -1);
  });
}

RecordsetPtr BusLogic::ADOGetRecords(std::string strSQL, int32_t lngMaxRecords, ConnectionPtr conConnection,
                                     Variant* strError) {
  return WithFailureHandler(" adoGetRecord ", strError, [&] {
    // Cursor location and row limit must be set before Open, as ADO applies them when the
    // recordset is opened. A limit of 0 means no limit. The statement is traced before Open so
    // that a failing one can still be read there.
    auto rs = std::make_shared<ado::Recordset>();
    rs->SetCursorLocation(ado::kUseClient);
    rs->SetMaxRecords(lngMaxRecords);
    TraceMsg(strSQL);
    rs->Open(strSQL, conConnection, ado::kCursorStatic, ado::kLockReadOnly, -1);
    return rs;
  });
}

std::shared_ptr<ado::RdoResultset> BusLogic::rdoGetRecords(std::string& SQLStmt, int32_t& MaxRecords,
                                                           std::shared_ptr<ado::RdoConnection>& connection) {
  // No strError here: the error text goes to the event log only.
  return WithFailureHandler(" rdoGetRecords:", nullptr, [&] {
    // The connection, the text and the row limit all have to be in place before OpenResultset runs
    // the query. The arguments are references but are only read.
    auto query = std::make_shared<ado::RdoQuery>();
    query->SetActiveConnection(connection);
    query->SetSQL(SQLStmt);
    query->SetMaxRows(MaxRecords);
    return query->OpenResultset(ado::kRdoOpenKeyset, ado::kRdoConcurReadOnly);
  });
}

}  // namespace nw
