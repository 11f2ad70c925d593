#include "attachments/pending_adds.h"

#include "attachments/module_sign_on.h"
#include "attachments/secure_setting.h"
#include "attachments/upload_store.h"
#include "attachments/write_transaction.h"
#include "automation/convert.h"
#include "calvexinary/buslogic.h"
#include "component/column_catalogue.h"
#include "component/failure.h"
#include "component/host_services.h"
#include "component/literals.h"
#include "component/sql_frame.h"
#include "component/statement.h"
#include "platform/host/event_log.h"
#include "record_files/audit_trail.h"
#include "record_files/layer.h"
#include "security/user_ao.h"

namespace nw {

namespace {

constexpr ColumnRead kPendColumns[] = {{"pend_docintno", kBare, 0, kHex},
                                       {"pend_user", kBare, 0, kHex},
                                       {"pend_name", kBare, 0, kHex},
                                       {"pend_suffix", kBare, 0, kHex}};

std::string Table(const std::string& table_prefix) { return table_prefix + "pend"; }

std::string SelectSql(sql::Dialect d, const std::string& table_prefix) {
  return "select " + SelectList(d, kPendColumns) + " from " + Table(table_prefix);
}

std::string KeyCondition(sql::Dialect d, const PendingAdd& add) {
  return " where " + TextEquals(d, "pend_name", PadRight(add.stored_name, ColumnWidth("pend", "pend_name"))) +
         " and " + TextEquals(d, "pend_suffix", PadRight(add.suffix, ColumnWidth("pend", "pend_suffix")));
}

std::vector<PendingAdd> ReadPending(BusLogic& self, const ConnectionPtr& conn, const std::string& table_prefix,
                                    const std::string& condition = "") {
  SqlFrame frame(self);
  const std::string sql = SelectSql(frame.dialect(), table_prefix) + condition;
  RecordsetPtr rs = OpenStandardRecordset(sql, conn);
  std::vector<PendingAdd> adds;
  for (; !rs->Eof(); rs->MoveNext()) {
    auto text = [&](const char* column) { return Trim(FieldText(rs->Collect(Variant(column)))); };
    adds.push_back({text("pend_docintno"), text("pend_user"), text("pend_name"), text("pend_suffix")});
  }
  rs->Close();
  return adds;
}

// The reservation a pending row stands for, rebuilt from its stored name.
ReservedFile ReservedOf(const StoreContext& store, const PendingAdd& add) {
  ReservedFile file;
  const size_t sep = add.stored_name.find('\\');
  const size_t dot = add.stored_name.rfind('.');
  file.name.folder = add.stored_name.substr(0, sep);
  file.name.file = add.stored_name.substr(sep + 1, dot == std::string::npos ? std::string::npos : dot - sep - 1);
  file.name.extension = dot == std::string::npos ? "" : add.stored_name.substr(dot + 1);
  file.final_path = file.name.PathUnder(store.root);
  file.staging_path = file.final_path + add.suffix;
  return file;
}

}  // namespace

std::string PendingInsertSql(sql::Dialect d, const std::string& table_prefix, const PendingAdd& add) {
  return "insert into " + Table(table_prefix) + " (pend_docintno, pend_user, pend_name, pend_suffix) values (" +
         TextValue(d, add.docintno, ColumnWidth("pend", "pend_docintno")) + ", " +
         TextValue(d, add.user, ColumnWidth("pend", "pend_user")) + ", " +
         TextValue(d, add.stored_name, ColumnWidth("pend", "pend_name")) + ", " +
         TextValue(d, add.suffix, ColumnWidth("pend", "pend_suffix")) + ")";
}

bool HasPendingTable(BusLogic& self, const ConnectionPtr& conn, const std::string& table_prefix) {
  try {
    SqlFrame frame(self);
    OpenStandardRecordset("select count(*) as waiting from " + Table(table_prefix), conn)->Close();
    return true;
  } catch (...) {
    return false;
  }
}

void WriteAuditEntry(BusLogic& self, ObjectPtr& member, const ConnectionPtr& conn, const StoreContext& store,
                     const std::string& docintno, std::string user) {
  using namespace recordfiles;
  SqlFrame frame(self);
  ModuleCopy().vb_io_initTrace();
  TraceMsg("About to add audit trail entry.");
  ModuleSignOn sign_on(member, frame.dialect(), conn, store.table_prefix);
  Layer& io = sign_on.layer();
  sign_on.Open({kCONF, kAUD, kDOCS}, {kDOCS, kAUD, kCONF});
  io.vb_io_setfield(Field::DOCS_24_8, Variant(docintno));
  io.vb_io_read(kDOCS, 1, 0);
  if (io.vb_io_erc() != 0) {
    TraceMsg("ERROR: Cannot read document profile. vb_io_erc = " + std::to_string(io.vb_io_erc()));
    return;
  }
  std::string detail = UserAONumber(self, store.short_prefix, user).value_or("");
  Variant action("4R"), extra("");
  AuditTrail_DoD5015(action, extra, user, detail);
}

void FinishAdd(BusLogic& self, ObjectPtr& member, const ConnectionPtr& conn, const StoreContext& store,
               const PendingAdd& add, const SentFile* sent, TransferHandles& handles, bool use_row) {
  const ReservedFile file = ReservedOf(store, add);
  const SentFile target = sent ? *sent : SendTarget(file, store.ftp, store.secure);
  if (!use_row) {
    PublishStoredFile(file, target, handles);
    if (!add.docintno.empty()) WriteAuditEntry(self, member, conn, store, add.docintno, add.user);
    return;
  }
  // The lock keeps a second finisher of the same row waiting until this one has deleted it.
  WriteTransaction transaction(conn);
  SqlFrame frame(self);
  if (ReadPending(self, conn, store.table_prefix, KeyCondition(frame.dialect(), add)).empty()) return;
  PublishStoredFile(file, target, handles);
  if (!add.docintno.empty()) WriteAuditEntry(self, member, conn, store, add.docintno, add.user);
  const std::string sql = "delete from " + Table(store.table_prefix) + KeyCondition(frame.dialect(), add);
  TraceMsg(sql);
  ConnectionObject(conn).Execute(sql, nullptr, -1);
  transaction.Commit();
}

void FinishPendingAdds(BusLogic& self, ObjectPtr& member, const ConnectionPtr& conn, const StoreContext& store,
                       TransferHandles& handles) {
  std::vector<PendingAdd> adds;
  try {
    adds = ReadPending(self, conn, store.table_prefix);
  } catch (...) {
    return;  // no table: nothing is pending
  }
  for (const PendingAdd& add : adds) {
    try {
      FinishAdd(self, member, conn, store, add, nullptr, handles, true);
    } catch (...) {
      host::LogEvent(host::EventType::kWarning, "Pending add of " + add.stored_name + " not finished: " +
                                                    AsComError(std::current_exception()).description());
    }
  }
}

StoreContext OpenStore(BusLogic& self, ObjectPtr& member, const ConnectionPtr& conn, const std::string& table_prefix,
                       const std::string& short_prefix, TransferHandles& handles, std::string& last_sql,
                       bool& pending_row) {
  const SecureSetting secure = GetLocalFTPSecuritysettings(self, table_prefix);
  StoreContext store{table_prefix, short_prefix, ReadStoreRoot(self, short_prefix, conn, last_sql), {}, secure};
  store.ftp = ReadFtpSettings(self, short_prefix, conn, last_sql);
  // Inside the caller's transaction nothing can be made durable before the caller commits.
  const bool own_transaction = !ConnectionObject(conn).in_transaction();
  pending_row = own_transaction && HasPendingTable(self, conn, table_prefix);
  if (own_transaction) {
    FinishPendingAdds(self, member, conn, store, handles);
    SweepStaleCopies(store.root, store.ftp, store.secure, handles);
  }
  return store;
}

}  // namespace nw
