#pragma once
// The send step of a new stored file: from the image store, where it was staged, to the
// database's FTP store or, with the secure setting on, to the secure folder. The staging
// copy is deleted only once the put or copy has succeeded; a failed send keeps it, where
// its stored name still finds it, and is made visible by an event-log warning and a trace
// line (staged file, target, reason; never the password). With an empty FTP path nothing is
// sent: the image-store copy is the stored file.
#include <string>

#include "attachments/image_store.h"
#include "attachments/secure_setting.h"
#include "attachments/store_settings.h"
#include "platform/transfer/ftp.h"

namespace nw {

class BusLogic;

// The FTP handles of a send, handed to the caller, which closes them after its inserts;
// whatever happens they are closed when the holder goes: the Internet handle first, then
// the connection, each when not 0.
class TransferHandles {
 public:
  TransferHandles() = default;
  ~TransferHandles() { Close(); }
  TransferHandles(const TransferHandles&) = delete;
  TransferHandles& operator=(const TransferHandles&) = delete;

  transfer::InternetHandle internet() const { return internet_; }
  transfer::InternetHandle connection() const { return connection_; }

  // Opens the Internet handle and connects to the FTP store (active mode); a failure leaves
  // a handle 0, which makes every later transfer fail.
  void Connect(const FtpStoreSettings& ftp);
  void Close();

 private:
  transfer::InternetHandle internet_ = 0;
  transfer::InternetHandle connection_ = 0;
};

// The short fixed name of the component's Internet client.
inline constexpr char kInternetAgent[] = "VestrolaNW";

// Sends the file staged at staging_path under name. Answers true when it reached the FTP
// store (db_ftp_path\folder\file.EXT) or the secure folder (secure\folder\file.EXT) and the
// staging copy is gone; false when nothing was sent (empty FTP path, or a failed send).
// The secure copy goes through self.stdFileCopy, which logs its own error.
bool SendStagedFile(BusLogic& self, const std::string& staging_path, const StoredFileName& name,
                    const FtpStoreSettings& ftp, const SecureSetting& secure, TransferHandles& handles);

}  // namespace nw
