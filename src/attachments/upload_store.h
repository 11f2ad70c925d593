#pragma once
// The steps a new attachment and a new version share around their rows: the upload folder
// and the checked name of the client's file in it, the image-store root and FTP store of the
// database, the staging of the upload under a temporary name for the next free stored name
// (the counter reserved as it is copied), the send to the FTP store or secure folder, and the
// sweep of what killed adds left behind. Each statement is traced and recorded in last_sql,
// for the callers' error texts.
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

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

// Whether a stored name is in use outside the image store: named by a row of comp_table, or
// its number held, whatever the extension, where the send would put it (the secure folder,
// or the FTP store, connected to through handles and listed).
bool StoredNameTaken(BusLogic& self, const ConnectionPtr& conn, const std::string& comp_table,
                     const StoredFileName& name, const FtpStoreSettings& ftp, const SecureSetting& secure,
                     TransferHandles& handles);

// Reserves the next free stored file of the store at root (passing over names in use, see
// StoredNameTaken), named for type_name's extension, and copies the upload to its staging
// name with self.stdFileCopy (its error text into strError), the copies owned by this process
// from before the copy. nullopt, with the counter untouched, when the copy answers False.
std::optional<StagedUpload> StageUpload(BusLogic& self, const std::string& root, std::string_view type_name,
                                        const std::string& upload_name, Variant* strError,
                                        const std::function<bool(const StoredFileName&)>& taken);

// Sends the staged file; the handles stay open for the caller.
void SendUpload(BusLogic& self, StagedUpload& upload, const FtpStoreSettings& ftp, const SecureSetting& secure,
                TransferHandles& handles);

// Staging copies are not looked at before their name is this old.
inline constexpr int64_t kStaleCopySeconds = 600;

// Removes the leftovers of adds and check-ins that died before their commit, in the folders
// the next stored names of the store at root lie in (the counter's folder and the one before
// it): in the image store, and in the secure folder or on the FTP store. A staging copy goes
// only when its name is older than kStaleCopySeconds, its owner is gone (CopyOwner::Take
// succeeds) and, asked after that, no pending row names its suffix (pending(suffix); a copy
// stays when that raises). Other copies in the image store or the secure folder (a file
// copy's own temporary names) go once older than kStaleCopySeconds. Never raises.
void SweepStaleCopies(const std::string& root, const FtpStoreSettings& ftp, const SecureSetting& secure,
                      TransferHandles& handles, const std::function<bool(const std::string& suffix)>& pending);

}  // namespace nw
