#pragma once
// What a committed add (or check-in) still has to do outside its SQL transaction, made durable inside it:
// one row of the database's table "pend" (<prefix>pend) per add, written with the attachment's
// rows, naming the stored file (stored name and staging suffix), the document and the user.
// Once the rows are committed the stored file is published and the "4R" audit entry written
// with the write lock released (an FTP server's slowness costs only its own add), then the
// row is deleted in a short transaction. The add owns its copies (CopyOwner) from before its
// staging until the row is gone, so nobody else finishes or removes what it still works on.
// An add killed before that leaves the row; the next add on the database takes it over once
// its owner is gone and finishes it, its entry written once: the owner file holds the entry's
// number before the entry is written, and marks it written before the record files are
// closed. A database without the table (made before it existed) takes no add or check-in
// until nwregistry upgrade gives it one: a crash after its commit could not be finished.
#include <string>
#include <string_view>
#include <vector>

#include "attachments/copy_owner.h"
#include "attachments/send_step.h"
#include "calvexinary/connection.h"
#include "calvexinary/object.h"
#include "calvexinary/variant.h"
#include "platform/sql/dialect.h"

namespace nw {

class BusLogic;

// An add's, or a check-in's (no document: no audit entry).
struct PendingAdd {
  std::string docintno;     // 8 digits; "" for a check-in
  std::string user;         // for the audit entry
  std::string stored_name;  // folder\file.EXT (comp_filename)
  std::string suffix;       // the staging suffix of its copies (StagingSuffix)
};

// Where a database's stored files lie, and the work's own handles: what publishing needs.
struct StoreContext {
  std::string table_prefix;  // "ABC_"
  std::string short_prefix;  // "ABC"
  std::string root;          // the image-store root
  FtpStoreSettings ftp;
  SecureSetting secure;
};

// The insert of an add's pending row.
std::string PendingInsertSql(sql::Dialect d, const std::string& table_prefix, const PendingAdd& add);

// Whether a pending row of the database names a staging suffix (raises when it cannot be read).
bool PendingRowNames(BusLogic& self, const ConnectionPtr& conn, const std::string& table_prefix,
                     const std::string& suffix);

// The staging suffixes of the pending rows of the database that name stored_name (folder\file.EXT);
// none when the rows cannot be read (a database without the table).
std::vector<std::string> PendingSuffixes(BusLogic& self, const ConnectionPtr& conn, const std::string& table_prefix,
                                         const std::string& stored_name);

// Raises, naming the upgrade step, when the database's table cannot be read (a database made
// before it existed); a stop's cancel passes through as it is.
void RequirePendingTable(BusLogic& self, const ConnectionPtr& conn, const std::string& table_prefix);

// The "4R" entry of an attachment of docintno, on the module copy of the record-file layer
// signed on through member. Its number goes into the owner file before the entry is written
// (AuditNumbering); when the file holds one already, the entry of that number is looked for
// first. The owner is marked once the entry is written, before the record files close. The
// officer number of the detail is looked up with the user's first 30 characters, as the pending
// row keeps them. A document without a DOCS record gets none (a trace line says so).
void WriteAuditEntry(BusLogic& self, ObjectPtr& member, const ConnectionPtr& conn, const StoreContext& store,
                     const std::string& docintno, std::string user, CopyOwner& owner);

// As owner of the add's copies: publishes its stored file (sent: where its send put it;
// nullptr for an add taken over from a dead owner, whose row is first read again and whose
// file must then lie somewhere: an event-log error names an attachment whose copies are gone)
// and writes its audit entry unless the owner file says it is written; with its row (use_row),
// deletes the row in a transaction of its own. The write lock is held only for that delete.
// Then the owner lets go. What a step raises passes through, the row staying; step (when
// given) names the step under way ("naming the stored file", "the audit entry", "the
// pending row's delete").
void FinishAdd(BusLogic& self, ObjectPtr& member, const ConnectionPtr& conn, const StoreContext& store,
               const PendingAdd& add, const SentFile* sent, TransferHandles& handles, CopyOwner& owner,
               bool use_row, std::string* step = nullptr);

// FinishAdd for an add's or check-in's own rows, just committed: the member answers as
// committed whatever happens here. A failure goes to the trace, the event log and strError
// as error_lead & number, source and description & the step it failed at; the row stays
// for the next add's finisher. Never raises.
void FinishCommittedAdd(BusLogic& self, ObjectPtr& member, const ConnectionPtr& conn, const StoreContext& store,
                        const PendingAdd& add, const SentFile& sent, TransferHandles& handles, CopyOwner& owner,
                        bool use_row, std::string_view error_lead, Variant* strError);

// Finishes every pending add of the database whose owner is gone (each on its own); a failure
// is logged as a warning and leaves its row. Raises only when a stop cancelled a read.
void FinishPendingAdds(BusLogic& self, ObjectPtr& member, const ConnectionPtr& conn, const StoreContext& store,
                       TransferHandles& handles);

// The store of an add or check-in on the database of table_prefix: where its files lie, read
// on conn (last_sql the last statement built). Outside a caller's transaction it first
// finishes what dead adds left pending and sweeps their leftovers (SweepStaleCopies, sparing
// every copy a pending row names). A secure setting that cannot be read fails the call only
// where the database has an FTP path, the only store the setting chooses between; a read a
// stop cancelled fails it always. Raises, before anything is staged, on a database without
// the table (RequirePendingTable). pending_row answers whether this add writes a pending row:
// only in a transaction of its own.
StoreContext OpenStore(BusLogic& self, ObjectPtr& member, const ConnectionPtr& conn, const std::string& table_prefix,
                       const std::string& short_prefix, TransferHandles& handles, std::string& last_sql,
                       bool& pending_row);

}  // namespace nw
