/*
 * Offers the RDO query, connection and result set on top of the ADO classes. An RdoQuery collects
 * a connection, SQL text and a row maximum; OpenResultset then runs them through OpenOn into a new
 * RdoResultset. Changes to the query afterwards do not touch result sets already opened.
 */
#include "calvexinary/rdo.h"

#include "platform/ado/errors.h"

namespace nw::ado {

const MethodTable& RdoConnection::methods() const {
  static const MethodTable table("rdoConnection", {{"Close", &MethodThunk<&RdoConnection::Close>}});
  return table;
}

const MethodTable& RdoResultset::methods() const {
  static const MethodTable table(
      "rdoResultset", {
                          {"Close", &MethodThunk<&RdoResultset::Close>},
                          {"MoveFirst", &MethodThunk<&RdoResultset::MoveFirst>},
                          {"MoveNext", &MethodThunk<&RdoResultset::MoveNext>},
                          {"EOF", &MethodThunk<&RdoResultset::Eof>, InvokeKind::kPropertyGet},
                          {"BOF", &MethodThunk<&RdoResultset::Bof>, InvokeKind::kPropertyGet},
                          {"RowCount", &MethodThunk<&RdoResultset::RowCount>, InvokeKind::kPropertyGet},
                          {"rdoColumns", &MethodThunk<&RdoResultset::Fields>, InvokeKind::kPropertyGet},
                          {"Collect", &MethodThunk<&RdoResultset::Collect>, InvokeKind::kPropertyGet},
                      });
  return table;
}

// Takes effect at the next OpenResultset. Zero also means no limit, since OpenOn applies only a
// positive maximum; Recordset::SetMaxRecords, by contrast, raises an error on a negative number.
void RdoQuery::SetMaxRows(int32_t max_rows) {
  if (max_rows < 0) max_rows = 0;  // RDO reads a negative maximum as no limit
  max_rows_ = max_rows;
}

std::shared_ptr<RdoResultset> RdoQuery::OpenResultset(int32_t type, int32_t lock_type) {
  CheckApartment();
  // No RDO connection, no ADO connection inside it and a closed one all raise the same error. The
  // order matters, because each test dereferences the pointer checked before it.
  if (!connection_ || !connection_->connection() || !connection_->connection()->is_open()) {
    RaiseAdo(kErrConnectionInvalid, "rdoQuery");
  }
  auto rs = std::make_shared<RdoResultset>();
  // Keyset and static result sets know their row count; forward-only ones do not.
  const int32_t location = type == kRdoOpenForwardOnly ? kUseServer : kUseClient;
  // Cursor type and location are chosen together: forward-only goes with the server cursor, and
  // any other type, keyset included, becomes a static client cursor. A maximum of 50 with 80
  // matching rows leaves 50 in the result set.
  rs->OpenOn(*connection_->connection(), sql_, type == kRdoOpenForwardOnly ? kCursorForwardOnly : kCursorStatic,
             lock_type, location, max_rows_);
  return rs;
}

// Without arguments a late-bound caller gets a forward-only, read-only result set.
std::shared_ptr<RdoResultset> RdoQuery::OpenDispatch(std::optional<int32_t> type, std::optional<int32_t> lock_type) {
  return OpenResultset(type.value_or(kRdoOpenForwardOnly), lock_type.value_or(kRdoConcurReadOnly));
}

const MethodTable& RdoQuery::methods() const {
  static const MethodTable table(
      "rdoQuery", {
                      {"ActiveConnection", &MethodThunk<&RdoQuery::ActiveConnection>, InvokeKind::kPropertyGet},
                      {"ActiveConnection", &MethodThunk<&RdoQuery::SetActiveConnection>, InvokeKind::kPropertyPut},
                      {"SQL", &MethodThunk<&RdoQuery::SQL>, InvokeKind::kPropertyGet},
                      {"SQL", &MethodThunk<&RdoQuery::SetSQL>, InvokeKind::kPropertyPut},
                      {"MaxRows", &MethodThunk<&RdoQuery::MaxRows>, InvokeKind::kPropertyGet},
                      {"MaxRows", &MethodThunk<&RdoQuery::SetMaxRows>, InvokeKind::kPropertyPut},
                      {"OpenResultset", &MethodThunk<&RdoQuery::OpenDispatch>},
                  });
  return table;
}

}  // namespace nw::ado
