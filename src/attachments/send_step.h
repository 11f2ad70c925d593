#pragma once
// The send step of a new stored file: from the image store, where it was staged under a
// temporary name, to the database's FTP store or, with the secure setting on, to the secure
// folder, again under a temporary name there. Only once the rows that name the file are
// committed does the copy take its stored name (PublishStoredFile), never replacing a file;
// until then a failure removes every copy (DiscardStoredFile), so a half-sent or unnamed file
// is never taken for a stored one. A failed send is made visible by an event-log warning and a
// trace line (staged file, target, reason; never the password), and the staged copy then takes
// the stored name in the image store, where a fetch finds it. With an empty FTP path nothing is
// sent: the image-store copy is the stored file.
#include <map>
#include <memory>
#include <string>

#include "attachments/counter_file.h"
#include "attachments/image_store.h"
#include "attachments/secure_setting.h"
#include "attachments/store_settings.h"
#include "platform/transfer/ftp.h"

namespace nw {

class BusLogic;

// The FTP handles of a send, handed to the caller, which closes them after its inserts;
// whatever happens they are closed when the holder goes: the Internet handle first, then
// the connection, each when not 0. Every connection they make shares one budget
// (transfer::FtpBudget): a call's FTP work waits on a silent server at most the stall limit
// in all, and contacts it no more once it failed to connect or answer.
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

  // transfer::FtpFileSize on the connection, asked once per name in the call (Forget a name
  // whose file changes) and not at all once the server said it gives no sizes; that is
  // traced once. A size learnt otherwise (a listing) is Remembered as if SIZE had given it.
  int64_t FileSize(const std::string& remote);
  void Forget(const std::string& remote) { sizes_.erase(remote); }
  void Remember(const std::string& remote, int64_t size) { sizes_[remote] = size; }

 private:
  transfer::InternetHandle internet_ = 0;
  transfer::InternetHandle connection_ = 0;
  std::string where_;  // server:port of the last Connect
  std::shared_ptr<transfer::FtpBudget> budget_ = std::make_shared<transfer::FtpBudget>();
  std::map<std::string, int64_t> sizes_;  // the sizes asked, by remote name
  bool no_sizes_ = false;
};

// The short fixed name of the component's Internet client.
inline constexpr char kInternetAgent[] = "VestrolaNW";

// Where a staged file was sent.
struct SentFile {
  enum class Road { kNone, kFtpStore, kSecureFolder };
  Road road = Road::kNone;
  std::string temporary;   // the copy's name there until it is published
  std::string final_name;  // its stored name there: db_ftp_path\folder\file.EXT or secure\folder\file.EXT
  // Not sent (road kNone), but the FTP store may still hold what reached it, under temporary: the
  // store could not remove it then.
  bool unremoved = false;
};

// The road and the two names a file staged under file's names takes with these settings; the
// road is kNone for an empty FTP path.
SentFile SendTarget(const ReservedFile& file, const FtpStoreSettings& ftp, const SecureSetting& secure);

// Sends the staged copy to SendTarget's temporary name: the FTP store's copy counts once the
// server reports the staged file's size for it (on a server without SIZE, the size its
// folder's listing gives; a copy the listing names without a size is sent unmeasured, and the
// image store keeps a copy as well), the secure folder's through self.stdFileCopy
// (which logs its own error). A failed send is reported, removes what reached the target and
// answers a SentFile whose road is kNone (unremoved, naming the copy, when the FTP store could
// not remove it); the staged copy stays.
SentFile SendStagedFile(BusLogic& self, const ReservedFile& file, const FtpStoreSettings& ftp,
                        const SecureSetting& secure, TransferHandles& handles);

// After the rows are committed: the sent copy takes its stored name and the staged copy goes,
// unless the FTP store gives no size for its copy or not the staged file's (asked here, so that
// a finisher of a dead process's add judges the copy as its sender did): then the staged copy
// takes the stored name in the image store too. When nothing was sent, or the sent copy cannot
// take its name, the staged copy takes the stored name in the image store. A name that is taken is never replaced (an error entry says
// so). Also finishes a publication that was cut off: copies already named are left as they
// are. False when the FTP store may still hold the sent copy, or an unremoved one, under its
// temporary name (it could not be asked, or not remove it). Never raises.
bool PublishStoredFile(const ReservedFile& file, const SentFile& sent, TransferHandles& handles);

// After a failure: removes the staged copy and the sent (or unremoved) one (on the FTP store
// through a fresh session when the handles' one is gone or fails). False when the FTP store did
// not remove it. Never raises.
bool DiscardStoredFile(const ReservedFile& file, const SentFile& sent, const FtpStoreSettings& ftp,
                       TransferHandles& handles);

}  // namespace nw
