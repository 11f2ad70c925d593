#pragma once
// The steps a new attachment and a new version share around their rows: the upload folder
// and the checked name of the client's file in it, the image-store root and FTP store of the
// database, the staging of the upload under a temporary name for the next free stored name
// (the counter reserved as it is copied), the send to the FTP store or secure folder, and the
// sweep of what killed adds left behind. Each statement is traced and recorded in last_sql,
// for the callers' error texts. A call whose read a stop cancelled stages and sends nothing.
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "attachments/copy_owner.h"
#include "attachments/counter_file.h"
#include "attachments/secure_setting.h"
#include "attachments/send_step.h"
#include "attachments/store_settings.h"
#include "calvexinary/connection.h"
#include "calvexinary/variant.h"
#include "platform/sql/dialect.h"

namespace nw {

class BusLogic;

// The folder the client puts its file into before the call: AppPath & "VestrolaNW\Tmp\".
std::string UploadFolder();

// The name of the client's file in the upload folder: the text after the last "\" or "/" of
// its path on the client, trimmed. An empty name, "." or "..", or one holding a NUL, CR or LF
// raises error 52, as does a name whose path would not lie in the upload folder.
std::string UploadName(std::string_view client_path);

// The image-store root of the database (engine switch first; client cursor), its prefix read
// as `form` says.
std::string ReadStoreRoot(BusLogic& self, std::string_view short_prefix, const ConnectionPtr& conn,
                          std::string& last_sql, PrefixRead form = PrefixRead::kPadded);

// The FTP store settings of the database (engine switch first).
FtpStoreSettings ReadFtpSettings(BusLogic& self, std::string_view short_prefix, const ConnectionPtr& conn,
                                 std::string& last_sql);

struct StagedUpload {
  ReservedFile file;     // its names; the counter already holds number + 1
  int64_t size = 0;      // bytes
  Date written;          // the staged file's last-write time (the upload's own: the copy keeps it)
  SentFile sent;         // where the send put it (road kNone until sent, or when it was not)
  CopyOwner owner;       // this process's, from before the staging copy was made
};

// What the callers raise when the upload could not be copied: there is no current error, so
// their error texts show number 0 with an empty source and description.
struct UploadNotCopied {};

// number & " " & source & " " & description of a caught failure; "0  " for UploadNotCopied.
std::string NumberSourceDescription(std::exception_ptr failure);

// Whether a stored name is in use outside the image store, as far as can be told without a
// network step: named by a row of comp_table, or, with an FTP path and the secure setting on,
// its number held, whatever the extension, in the secure folder.
bool StoredNameTaken(BusLogic& self, const ConnectionPtr& conn, const std::string& comp_table,
                     const StoredFileName& name, const FtpStoreSettings& ftp, const SecureSetting& secure);

// The names a folder of the FTP store holds (db_ftp_path\folder), listed through handles
// (connected first when they are not); none without an FTP store (an empty path, or the secure
// setting on) or while the folder is not there (refused, and missing from the listing of
// db_ftp_path). A listing that fails otherwise (no connection, no answer, refused for a folder
// that is there or cannot be shown missing, too long) is said in the trace and by an event-log
// warning, and answers none.
std::vector<std::string> FtpStoreNames(const FtpStoreSettings& ftp, const SecureSetting& secure,
                                       const std::string& folder, TransferHandles& handles);

// How a reservation tells the names in use outside the image store: StoredNameTaken under the
// counter's lock, FtpStoreNames before it.
struct NameChecks {
  std::function<bool(const StoredFileName&)> taken;
  ListedNames listed;
};
NameChecks StoreNameChecks(BusLogic& self, const ConnectionPtr& conn, const std::string& comp_table,
                           const FtpStoreSettings& ftp, const SecureSetting& secure, TransferHandles& handles);

// Reserves the next free stored file of the store at root (passing over the names in use that
// checks tell), named for type_name's extension, and copies the upload to its staging name with
// self.stdFileCopy (its error text into strError), the copies owned by this process from before
// the copy, whose owner file names the stored file before the copy is made. nullopt, with the
// counter untouched, when the copy answers False.
std::optional<StagedUpload> StageUpload(BusLogic& self, const std::string& root, std::string_view type_name,
                                        const std::string& upload_name, Variant* strError, const NameChecks& checks);

// Sends the staged file; the handles stay open for the caller.
void SendUpload(BusLogic& self, StagedUpload& upload, const FtpStoreSettings& ftp, const SecureSetting& secure,
                TransferHandles& handles);

// After a failure before the commit: removes the upload's copies (DiscardStoredFile) and lets
// its owner go; when the FTP store did not remove its copy, the owner file stays for the sweep.
void DiscardUpload(StagedUpload& upload, const FtpStoreSettings& ftp, TransferHandles& handles);

// Staging copies are not looked at before their name is this old.
inline constexpr int64_t kStaleCopySeconds = 600;

// Removes the leftovers of adds and check-ins that died before their commit, found from their
// owner files (root\owners): an owner whose suffix is older than kStaleCopySeconds, that is gone
// (CopyOwner::Take succeeds) and whose suffix no pending row names, asked after that
// (pending(suffix); nothing goes when that raises), has the copies of the stored name its file
// records removed, in the image store and in the secure folder or on the FTP store; its file
// goes once nothing can be left (a store that cannot be asked keeps it for a later sweep).
// Never raises.
void SweepStaleCopies(const std::string& root, const FtpStoreSettings& ftp, const SecureSetting& secure,
                      TransferHandles& handles, const std::function<bool(const std::string& suffix)>& pending);

}  // namespace nw
