#pragma once
// The steps a new attachment and a new version share before their rows: the upload folder
// and the checked name of the client's file in it, the image-store root of the database,
// the staging of the upload under the next stored name (the counter reserved as it is
// copied), and the send to the FTP store or secure folder. Each statement is traced and
// recorded in last_sql, for the callers' error texts.
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "attachments/counter_file.h"
#include "attachments/secure_setting.h"
#include "attachments/send_step.h"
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

// The image-store root of the database (engine switch first; client cursor).
std::string ReadStoreRoot(BusLogic& self, std::string_view short_prefix, const ConnectionPtr& conn,
                          std::string& last_sql);

struct StagedUpload {
  ReservedFile file;     // its name and staging path; the counter already holds number + 1
  int64_t size = 0;      // bytes
  Date written;          // the staged file's last-write time (the upload's own: the copy keeps it)
};

// What the callers raise when the upload could not be copied: there is no current error, so
// their error texts show number 0 with an empty source and description.
struct UploadNotCopied {};

// number & " " & source & " " & description of a caught failure; "0  " for UploadNotCopied.
std::string NumberSourceDescription(std::exception_ptr failure);

// Reserves the next stored file of the store at root, named for type_name's extension, and
// copies the upload there with self.stdFileCopy (its error text into strError). nullopt,
// with the counter untouched, when the copy answers False.
std::optional<StagedUpload> StageUpload(BusLogic& self, const std::string& root, std::string_view type_name,
                                        const std::string& upload_name, Variant* strError);

// Reads the FTP store settings (engine switch first) and sends the staged file; the handles
// stay open for the caller.
void SendUpload(BusLogic& self, std::string_view short_prefix, const ConnectionPtr& conn, const StagedUpload& upload,
                const SecureSetting& secure, TransferHandles& handles, std::string& last_sql);

}  // namespace nw
