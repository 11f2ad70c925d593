/*
 * Prepares the engine for a SQL method, opens its recordset and turns fields into text. A method
 * builds a SqlFrame first, since the dialect that shapes its statement is known only after that.
 */
#include "component/sql_frame.h"

#include "automation/convert.h"
#include "calvexinary/buslogic.h"
#include "component/engine_switch.h"
#include "component/failure.h"
#include "component/host_services.h"
#include "component/literals.h"

namespace nw {

SqlFrame::SqlFrame(BusLogic& self) {
  // The switch has to run before the engine flag is read from the same object.
  SetUpSqlEngine(self);
  dialect_ = DialectOf(self.getDatabaseType());
}

ado::Connection& ConnectionObject(const ConnectionPtr& conn) {
  if (!conn) RaiseError(kErrObjectVariableNotSet, kComponentSource);
  return *conn;
}

RecordsetPtr OpenStandardRecordset(const std::string& sql, const ConnectionPtr& conn) {
  return OpenStandardRecordset(sql, conn, sql);
}

RecordsetPtr OpenStandardRecordset(const std::string& sql, const ConnectionPtr& conn, const std::string& trace_line) {
  auto rs = std::make_shared<ado::Recordset>();
  // Set before Open, because ADO applies the cursor location when it opens.
  rs->SetCursorLocation(ado::kUseClient);
  TraceMsg(trace_line);
  rs->Open(sql, conn, ado::kCursorStatic, ado::kLockReadOnly, -1);
  return rs;
}

std::string FieldText(const Variant& value) {
  if (value.isNull() || value.isEmpty()) return "";
  if (value.isBytes()) return BinaryToString(value);
  return CStr(value);
}

std::string FirstRowText(ado::Recordset& rs, std::string_view field, bool trim, std::string fallback) {
  // MoveFirst needs a row, so the empty recordset is answered first.
  if (rs.Eof()) return fallback;
  rs.MoveFirst();
  std::string text = FieldText(rs.Collect(Variant(std::string(field))));
  return trim ? Trim(text) : text;
}

}  // namespace nw
