#include "attachments/pending_adds.h"

#include <algorithm>
#include <exception>

#include "attachments/module_sign_on.h"
#include "attachments/row_write_hook.h"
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
#include "platform/host/files.h"
#include "platform/transfer/ftp.h"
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

std::string CountSql(const std::string& table_prefix) {
  return "select count(*) as waiting from " + Table(table_prefix);
}

std::string SelectSql(sql::Dialect d, const std::string& table_prefix) {
  return "select " + SelectList(d, kPendColumns) + " from " + Table(table_prefix);
}

std::string SuffixEquals(sql::Dialect d, const std::string& suffix) {
  return TextEquals(d, "pend_suffix", PadRight(suffix, ColumnWidth("pend", "pend_suffix")));
}

std::string KeyCondition(sql::Dialect d, const PendingAdd& add) {
  return " where " + TextEquals(d, "pend_name", PadRight(add.stored_name, ColumnWidth("pend", "pend_name"))) +
         " and " + SuffixEquals(d, add.suffix);
}

std::vector<PendingAdd> ReadPending(BusLogic& self, const ConnectionPtr& conn, const std::string& table_prefix,
                                    const std::string& condition = "") {
  SqlFrame frame(self);
  const std::string sql = SelectSql(frame.dialect(), table_prefix) + condition;
  RecordsetPtr rs = OpenStandardRecordset(sql, conn);
  std::vector<PendingAdd> adds;
  for (; !rs->Eof(); rs->MoveNext()) {
    auto text = [&](const char* column) { return FieldText(rs->Collect(Variant(column))); };
    // The user as the add had it: only the column's padding goes.
    adds.push_back({Trim(text("pend_docintno")), RTrim(text("pend_user")), Trim(text("pend_name")),
                    Trim(text("pend_suffix"))});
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
  file.staging_path = StagingName(file.final_path, add.suffix);
  return file;
}

// The user id as std_udb holds and compares it, its first 30 characters: the form the pending
// row keeps, so that an add and the finisher of its row look the officer number up alike.
std::string StoredUserId(std::string_view user) { return Left(user, kUserIdWidth); }

}  // namespace

std::string PendingInsertSql(sql::Dialect d, const std::string& table_prefix, const PendingAdd& add) {
  return "insert into " + Table(table_prefix) + " (pend_docintno, pend_user, pend_name, pend_suffix) values (" +
         TextValue(d, add.docintno, ColumnWidth("pend", "pend_docintno")) + ", " +
         // Cut as the audit entry cuts it: a longer user id is refused by a fixed-width column.
         TextValue(d, StoredUserId(add.user), ColumnWidth("pend", "pend_user")) + ", " +
         TextValue(d, add.stored_name, ColumnWidth("pend", "pend_name")) + ", " +
         TextValue(d, add.suffix, ColumnWidth("pend", "pend_suffix")) + ")";
}

bool PendingRowNames(BusLogic& self, const ConnectionPtr& conn, const std::string& table_prefix,
                     const std::string& suffix) {
  SqlFrame frame(self);
  return !ReadPending(self, conn, table_prefix, " where " + SuffixEquals(frame.dialect(), suffix)).empty();
}

std::vector<std::string> PendingSuffixes(BusLogic& self, const ConnectionPtr& conn, const std::string& table_prefix,
                                         const std::string& stored_name) {
  std::vector<std::string> suffixes;
  try {
    SqlFrame frame(self);
    const std::string condition =
        " where " + TextEquals(frame.dialect(), "pend_name", PadRight(stored_name, ColumnWidth("pend", "pend_name")));
    for (const PendingAdd& add : ReadPending(self, conn, table_prefix, condition)) suffixes.push_back(add.suffix);
  } catch (...) {
    if (CallCanceled()) throw;  // not read is not none pending: the fetch would answer "False"
  }
  return suffixes;
}

void RequirePendingTable(BusLogic& self, const ConnectionPtr& conn, const std::string& table_prefix) {
  try {
    SqlFrame frame(self);
    OpenStandardRecordset(CountSql(table_prefix), conn)->Close();
  } catch (...) {
    if (CallCanceled()) throw;  // not read is not missing
    const ComError e = AsComError(std::current_exception());
    RaiseError(e.number(), e.source(),
               e.description() + " (" + Table(table_prefix) +
                   " keeps what a committed add must still finish; a registry made before it gets it from "
                   "nwregistry upgrade DIR)");
  }
}

void WriteAuditEntry(BusLogic& self, ObjectPtr& member, const ConnectionPtr& conn, const StoreContext& store,
                     const std::string& docintno, std::string user, CopyOwner& owner) {
  using namespace recordfiles;
  SqlFrame frame(self);
  ModuleCopy().vb_io_initTrace();
  TraceMsg("About to add audit trail entry.");
  RunRowWriteHook("auditing");
  ModuleSignOn sign_on(member, frame.dialect(), conn, store.table_prefix);
  Layer& io = sign_on.layer();
  sign_on.Open({kCONF, kAUD, kDOCS}, {kDOCS, kAUD, kCONF});
  io.vb_io_setfield(Field::DOCS_24_8, Variant(docintno));
  io.vb_io_read(kDOCS, 1, 0);
  if (io.vb_io_erc() != 0) {
    TraceMsg("ERROR: Cannot read document profile. vb_io_erc = " + std::to_string(io.vb_io_erc()));
    return;
  }
  std::string detail = UserAONumber(self, store.short_prefix, StoredUserId(user)).value_or("");
  Variant action("4R"), extra("");
  // The entry's number is in the owner file before the entry is written: a taker looks for that
  // entry instead of writing a second one.
  const AuditNumbering numbering{owner.AuditNumber(), [&](int32_t sequence) {
                                   RunRowWriteHook("numbering");
                                   owner.RecordAuditNumber(sequence);
                                   RunRowWriteHook("numbered");
                                 }};
  AuditTrail_DoD5015(action, extra, user, detail, numbering);
  RunRowWriteHook("entered");
  owner.MarkAudited();
  RunRowWriteHook("audited");
}

namespace {

constexpr char kNamingStep[] = "naming the stored file";
constexpr char kAuditStep[] = "the audit entry";
constexpr char kRowDeleteStep[] = "the pending row's delete";

enum class Found { kYes, kNo, kUnknown };

// Whether a published file lies under its stored name in the image store or where its send
// put it; kUnknown while the FTP store cannot be asked.
Found StoredFileFound(const ReservedFile& file, const SentFile& target, TransferHandles& handles) {
  if (host::FileExists(file.final_path)) return Found::kYes;
  switch (target.road) {
    case SentFile::Road::kNone:
      return Found::kNo;
    case SentFile::Road::kSecureFolder:
      return host::FileExists(target.final_name) ? Found::kYes : Found::kNo;
    case SentFile::Road::kFtpStore:
      break;
  }
  if (handles.connection() == 0) return Found::kUnknown;
  if (handles.FileSize(target.final_name) >= 0) return Found::kYes;
  // A missing file, a server without SIZE and one that stopped answering look alike to SIZE;
  // a listing tells.
  std::vector<std::string> names;
  const std::string folder = target.final_name.substr(0, target.final_name.rfind('\\'));
  if (!transfer::FtpListNames(handles.connection(), folder, &names)) return Found::kUnknown;
  const auto listed = [&](const std::string& path) {
    return std::find(names.begin(), names.end(), path.substr(folder.size() + 1)) != names.end();
  };
  if (listed(target.final_name)) return Found::kYes;
  return listed(target.temporary) ? Found::kUnknown : Found::kNo;
}

}  // namespace

void FinishAdd(BusLogic& self, ObjectPtr& member, const ConnectionPtr& conn, const StoreContext& store,
               const PendingAdd& add, const SentFile* sent, TransferHandles& handles, CopyOwner& owner,
               bool use_row, std::string* step) {
  std::string ignored;
  std::string& at = step ? *step : ignored;
  at = kNamingStep;
  const ReservedFile file = ReservedOf(store, add);
  const SentFile target = sent ? *sent : SendTarget(file, store.ftp, store.secure);
  SqlFrame frame(self);
  if (!sent) {
    // Taken over: a finisher before may have deleted the row just before it let go.
    if (ReadPending(self, conn, store.table_prefix, KeyCondition(frame.dialect(), add)).empty()) {
      owner.Release();
      return;
    }
    if (target.road == SentFile::Road::kFtpStore && handles.connection() == 0) handles.Connect(store.ftp);
  }
  const bool clean = PublishStoredFile(file, target, handles);
  if (!sent) {
    const Found found = StoredFileFound(file, target, handles);
    if (found == Found::kUnknown)
      RaiseError(kErrPathNotFound, "", "The FTP store cannot tell whether it holds " + add.stored_name);
    if (found == Found::kNo)
      host::LogEvent(host::EventType::kError,
                     "Stored file lost: the attachment " + add.stored_name +
                         (add.docintno.empty() ? std::string(" (a checked-in version)")
                                               : " of document " + add.docintno) +
                         " is committed but no store holds its file or a copy of it");
  }
  at = kAuditStep;
  if (!add.docintno.empty() && !owner.Audited())
    WriteAuditEntry(self, member, conn, store, add.docintno, add.user, owner);
  at = kRowDeleteStep;
  if (use_row) {
    WriteTransaction transaction(conn);
    const std::string sql = "delete from " + Table(store.table_prefix) + KeyCondition(frame.dialect(), add);
    TraceMsg(sql);
    ConnectionObject(conn).Execute(sql, nullptr, -1);
    transaction.Commit();
  }
  if (clean) owner.Release();  // else its file stays for the sweep, which removes what the FTP store kept
}

void FinishCommittedAdd(BusLogic& self, ObjectPtr& member, const ConnectionPtr& conn, const StoreContext& store,
                        const PendingAdd& add, const SentFile& sent, TransferHandles& handles, CopyOwner& owner,
                        bool use_row, std::string_view error_lead, Variant* strError) {
  std::string step;
  try {
    FinishAdd(self, member, conn, store, add, &sent, handles, owner, use_row, &step);
  } catch (...) {
    const std::string text = std::string(error_lead) + NumberSourceDescription(std::current_exception()) +
                             " (the rows are written; " + step + " failed" +
                             (use_row ? ", left to the next add on the database)" : ")");
    TraceMsg("ERROR: " + ReportFailureText(text, strError));
  }
}

void FinishPendingAdds(BusLogic& self, ObjectPtr& member, const ConnectionPtr& conn, const StoreContext& store,
                       TransferHandles& handles) {
  std::vector<PendingAdd> adds;
  try {
    adds = ReadPending(self, conn, store.table_prefix);
  } catch (...) {
    if (CallCanceled()) throw;
    return;  // unread: left to the next add
  }
  for (const PendingAdd& add : adds) {
    std::string step;
    try {
      std::optional<CopyOwner> owner = CopyOwner::Take(store.root, add.suffix);
      if (owner) FinishAdd(self, member, conn, store, add, nullptr, handles, *owner, true, &step);
    } catch (...) {
      if (CallCanceled()) throw;
      host::LogEvent(host::EventType::kWarning, "Pending add of " + add.stored_name + " not finished at " + step +
                                                    ": " + AsComError(std::current_exception()).description());
    }
  }
}

StoreContext OpenStore(BusLogic& self, ObjectPtr& member, const ConnectionPtr& conn, const std::string& table_prefix,
                       const std::string& short_prefix, TransferHandles& handles, std::string& last_sql,
                       bool& pending_row) {
  // Inside the caller's transaction nothing can be made durable before the caller commits. No
  // connection at all fails here, before a setting is read.
  const bool own_transaction = !ConnectionObject(conn).in_transaction();
  // The secure setting only chooses where a file is sent, and nothing is sent without an FTP
  // path: there a setting that cannot be read (no conf table) is logged and taken for off. A
  // read a stop cancelled ends the call wherever.
  std::exception_ptr unread;
  SecureSetting secure;
  try {
    secure = GetLocalFTPSecuritysettings(self, table_prefix);
  } catch (...) {
    if (CallCanceled()) throw;
    unread = std::current_exception();
  }
  StoreContext store{table_prefix, short_prefix, ReadStoreRoot(self, short_prefix, conn, last_sql), {}, secure};
  store.ftp = ReadFtpSettings(self, short_prefix, conn, last_sql);
  if (unread && !store.ftp.path.empty()) std::rethrow_exception(unread);
  // An add without its pending row could never be finished after a crash.
  last_sql = CountSql(table_prefix);
  RequirePendingTable(self, conn, table_prefix);
  pending_row = own_transaction;
  if (own_transaction) {
    FinishPendingAdds(self, member, conn, store, handles);
    SweepStaleCopies(store.root, store.ftp, store.secure, handles, [&](const std::string& suffix) {
      return pending_row && PendingRowNames(self, conn, table_prefix, suffix);
    });
  }
  return store;
}

}  // namespace nw
