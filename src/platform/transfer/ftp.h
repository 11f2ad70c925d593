#pragma once
// FTP client in the role of the host's Internet API: an Internet handle owns FTP
// connection handles; each connection logs in once (on its first use) and keeps its
// control connection for the calls that follow. Transfers are binary, in active mode.
// Remote names use "\" or "/" between folders; a name starting with a separator is
// taken from the server's root, any other from the login folder. Calls answer false
// (or handle 0) on failure and leave the reason in InternetLastError(); no text they
// produce ever holds the password.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nw::transfer {

using InternetHandle = std::uint32_t;  // 0 means "not opened"

constexpr std::uint32_t kOpenTypeDirect = 1;  // no proxy
constexpr std::uint32_t kServiceFtp = 1;
constexpr std::uint32_t kConnectActive = 0;   // the only connection mode offered
constexpr std::uint32_t kTransferBinary = 2;  // the only transfer type offered
constexpr std::uint32_t kAttributeWriteThrough = 0x80000000u;
constexpr int kDefaultFtpPort = 21;  // what port 0 asks for

// Answers 0 unless `access_type` is kOpenTypeDirect, no proxy is named and `flags` is 0.
InternetHandle InternetOpen(std::string_view agent, std::uint32_t access_type,
                            std::string_view proxy, std::string_view proxy_bypass,
                            std::uint32_t flags);

// Nothing is sent yet: a wrong host or password makes the first transfer fail. Port 0
// means kDefaultFtpPort; an empty user logs in anonymously. Answers 0 for a closed
// `internet` handle, a port outside 0..65535, a malformed host, a service other than
// kServiceFtp or flags other than kConnectActive.
InternetHandle InternetConnect(InternetHandle internet, std::string_view server, int port,
                               std::string_view user, std::string_view password,
                               std::uint32_t service, std::uint32_t flags, std::uintptr_t context);

// Creates the last folder of `directory`; its parent must exist. False when the server
// refuses, e.g. because the folder already exists.
bool FtpCreateDirectory(InternetHandle connection, std::string_view directory);

// Renames `existing` to `new_name` (RNFR, RNTO). What the server does with an existing
// `new_name` is its own choice; callers that must not replace a file check first.
bool FtpRenameFile(InternetHandle connection, std::string_view existing, std::string_view new_name);

// Deletes `remote_file` (DELE). False when the server refuses, e.g. because it is missing.
bool FtpDeleteFile(InternetHandle connection, std::string_view remote_file);

// What FtpFileSize answers when the server gives no size at all, as one that does not
// implement SIZE (500, 502): the file may or may not be there.
constexpr std::int64_t kSizeNotGiven = -2;

// The size in bytes of `remote_file` (SIZE); -1, with the reason set, when the file is
// missing or the call fails; kSizeNotGiven, with the reason set, when the server answers
// SIZE with no size.
std::int64_t FtpFileSize(InternetHandle connection, std::string_view remote_file);

// A folder's listing (NLST, MLSD or LIST) is read into memory up to this many bytes; a longer
// one fails as a listing not had. Far above any folder of a store (283 files and their copies,
// some 30 KB of LIST lines) and above the names of all a store's folders (some 4 MB).
constexpr std::size_t kListingLimitBytes = std::size_t{16} << 20;

// The names in the folder `directory` (NLST), without their folder; false when the server
// refuses the listing (a 450 reply included) or it passes kListingLimitBytes.
bool FtpListNames(InternetHandle connection, std::string_view directory, std::vector<std::string>* names);

// A file of a folder's listing; size -1 where the listing gives none.
struct RemoteFile {
  std::string name;
  std::int64_t size = -1;
};

// The files in the folder `directory` with their sizes: the MLSD "size" fact, or, from a
// server that refuses MLSD, the size column of a LIST line (Unix, with or without the group,
// with an ISO date, or DOS form; blanks or tabs between the words). Folders are left out; a
// line of another form is a file named as the whole line, size -1. False when the server
// refuses both.
bool FtpListFiles(InternetHandle connection, std::string_view directory, std::vector<RemoteFile>* files);

// The file of one LIST line in the forms servers give: Unix ("-rw-r--r-- 1 owner group SIZE
// Dec 18 07:49 name", with or without the group, a year for the time, an ISO date "2026-12-18
// 07:49") or DOS ("12-18-26 07:49AM SIZE name"), words parted by blanks or tabs; size -1 when
// its size column is not a number. A folder, link or device answers nullopt; a line of another
// form, a file named as the whole line, size -1.
std::optional<RemoteFile> ListLineFile(const std::string& line);

// Whether an entry of FtpListFiles stands for the file `name` (no folder): so named, or a line
// not understood (size -1) that ends in a blank or tab and the name.
bool ListedAs(const RemoteFile& file, std::string_view name);

// What one call may spend on its FTP server, shared by the connections it makes
// (FtpUseBudget). Every connect, reply and stall on them waits at most the time left, and the
// time a request takes is spent from it, except the time a transfer spends once data moved
// (a transfer that moves data is bounded by the stall limit alone: its stalls, and the
// server's answer after its last byte, wait the stall limit whatever is left). Once the server failed to
// connect or to answer, or the time is spent, nothing more is tried: a later request fails at
// once, naming why. One thread at a time.
class FtpBudget {
 public:
  // As long as the stall limit (and shortened with it in tests).
  FtpBudget();
  explicit FtpBudget(std::chrono::milliseconds allowance) : allowance_(allowance), left_(allowance) {}

  std::chrono::milliseconds left() const { return left_; }
  // Why nothing more is tried; "" while the server may be asked.
  std::string stopped() const;
  void Spend(std::chrono::milliseconds taken) { left_ -= taken; }
  // The server failed to connect or answer: `failure` says how.
  void Stop(std::string failure);

 private:
  std::chrono::milliseconds allowance_;
  std::chrono::milliseconds left_;
  std::string failure_;
};

// Makes every later request on `connection` keep within `budget`; false for a handle that
// is not open.
bool FtpUseBudget(InternetHandle connection, std::shared_ptr<FtpBudget> budget);

// Sends the local file `local_file` (a Linux path) to `remote_file`, replacing it.
bool FtpPutFile(InternetHandle connection, std::string_view local_file,
                std::string_view remote_file, std::uint32_t flags, std::uintptr_t context);

// Fetches `remote_file` into a temporary file beside `local_file`, flushed to disk and
// then renamed over `local_file`, so a failed fetch leaves an existing local file as it
// was. With `fail_if_exists` an existing local file is never replaced. With `most_bytes` 0 or
// more, a server that sends more than that many bytes fails the fetch as soon as it does. With
// `stop`, the fetch fails as soon as `stop` answers true while data arrives (a host that is ending).
bool FtpGetFile(InternetHandle connection, std::string_view remote_file,
                std::string_view local_file, bool fail_if_exists, std::uint32_t attributes,
                std::uint32_t flags, std::uintptr_t context, std::int64_t most_bytes = -1,
                bool (*stop)() = nullptr);

// Closing an Internet handle closes its connections too; closing one of those later is
// then a harmless false, as is closing 0 or an unknown handle.
bool InternetCloseHandle(InternetHandle handle);

// Why this thread's last failed call failed ("" after a success).
std::string InternetLastError();

// Whether this thread's last failed FtpListNames was the server's refusal (a 4xx or 5xx reply),
// rather than a failure to reach the server, get its answer or read the listing whole. A
// missing folder is refused so, but so is a listing a server will not give (500, 502, 450):
// a refusal alone does not show that the folder holds nothing.
bool FtpListRefused();

}  // namespace nw::transfer
