/*
 * Hands out the numbered names of an image store from a counter file locked with flock(), and
 * makes and reads the suffixes that staging copies carry. ReserveStoredFile ties the parts
 * together: it holds one LockedCounter while it reads the number, passes over those in use, has
 * the caller stage the upload, and writes the counter last. A failure before that write therefore
 * leaves the number to be given again. Listings of another store are fetched with no lock held,
 * which is why the reservation may run through its outer loop more than once.
 */
#include "attachments/counter_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <map>

#include "automation/descriptors.h"
#include "automation/temporary_name.h"
#include "calvexinary/error.h"
#include "platform/host/files.h"
#include "platform/host/folder_mode.h"
#include "platform/host/location.h"
#include "platform/host/paths.h"

namespace nw {

namespace {

constexpr size_t kDigits = 8;

// An open counter file holding a flock() lock until it goes out of scope.
class LockedCounter {
 public:
  LockedCounter(std::string_view counter_path, bool exclusive) {
    // The path reaches open() as a C string, which would end at an embedded NUL and name another
    // file.
    if (counter_path.find('\0') != std::string_view::npos) RaiseError(kErrBadFileNameOrNumber);
    const std::string local = host::ResolvedLocalPath(counter_path);
    fd_ = ::open(local.c_str(), (exclusive ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (fd_ < 0) {
      const int err = errno;
      RaiseIfOutOfDescriptors(err);
      RaiseError(err == ENOENT || err == ENOTDIR ? kErrFileNotFound : kErrPermissionDenied);
    }
    int rc;
    // The call waits until the lock is granted; a signal can end the wait with EINTR, so it is
    // asked again.
    do {
      rc = ::flock(fd_, exclusive ? LOCK_EX : LOCK_SH);
    } while (rc != 0 && errno == EINTR);
    // A constructor that throws gets no destructor call, so the descriptor has to be closed here.
    if (rc != 0) {
      ::close(fd_);
      RaiseError(kErrPermissionDenied);
    }
  }
  ~LockedCounter() { ::close(fd_); }  // closing the descriptor releases the lock
  LockedCounter(const LockedCounter&) = delete;
  LockedCounter& operator=(const LockedCounter&) = delete;

  int32_t Read() const {
    char digits[kDigits];
    size_t got = 0;
    // Reads may come back short, so it goes on from where it stopped; at the end of the file the
    // loop ends with got below 8.
    while (got < kDigits) {
      ssize_t n = ::pread(fd_, digits + got, kDigits - got, static_cast<off_t>(got));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    int32_t value = 0;
    for (size_t i = 0; i < kDigits; ++i) {
      // Testing i against got first keeps bytes that were never read out of the comparison: a file
      // holding "0000012" raises at i = 7.
      if (i >= got || digits[i] < '0' || digits[i] > '9')
        RaiseError(kErrTypeMismatch, "", "The image-store counter file does not start with 8 digits");
      value = value * 10 + (digits[i] - '0');
    }
    return value;
  }

  // Writes value as 8 digits over the first 8 bytes and flushes it to disk.
  void Write(int32_t value) const {
    char digits[kDigits];
    // Filled from the last digit back, so 284 becomes "00000284". The value must lie between 0 and
    // 99999999, as higher digits would be dropped.
    for (size_t i = kDigits; i-- > 0; value /= 10) digits[i] = static_cast<char>('0' + value % 10);
    size_t done = 0;
    while (done < kDigits) {
      ssize_t n = ::pwrite(fd_, digits + done, kDigits - done, static_cast<off_t>(done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) RaiseError(kErrPermissionDenied, "", "The image-store counter file cannot be written");
      done += static_cast<size_t>(n);
    }
    if (::fsync(fd_) != 0) RaiseError(kErrPermissionDenied, "", "The image-store counter file cannot be written");
  }

 private:
  int fd_ = -1;
};

}  // namespace

std::string CounterPath(std::string_view root) { return std::string(root) + "\\ids"; }

// The temporary lives until the end of the full expression, so the shared lock covers the whole
// read.
int32_t ReadCounter(std::string_view counter_path) { return LockedCounter(counter_path, false).Read(); }

namespace {
std::atomic<int64_t> g_clock_shift{0};
}  // namespace

int64_t StagingClock() { return static_cast<int64_t>(std::time(nullptr)) + g_clock_shift.load(); }

void SetStagingClockShiftForTests(int64_t seconds) { g_clock_shift = seconds; }

std::string StagingSuffix() {
  static std::atomic<uint32_t> next{0};
  return std::string(host::kCopyMarker) + std::to_string(StagingClock()) + "-" +
         std::to_string(::getpid()) + "-" + std::to_string(++next);
}

bool StagedLongAgo(std::string_view name, int64_t max_age_seconds) {
  const size_t at = name.find(host::kCopyMarker);  // a copy's own temporary name may follow
  if (at == std::string_view::npos) return false;
  std::string_view digits = name.substr(at + host::kCopyMarker.size());
  digits = digits.substr(0, digits.find('-'));
  // At most 18 digits always fit an int64_t, so std::stoll below cannot raise. An age equal to the
  // limit is not yet long ago: staged at 1000 with the clock at 1060 and a limit of 60 answers
  // false, as does a time ahead of the clock.
  if (digits.empty() || digits.size() > 18 || digits.find_first_not_of("0123456789") != std::string_view::npos)
    return false;
  return StagingClock() - std::stoll(std::string(digits)) > max_age_seconds;
}

bool HasNumberOf(std::string_view entry, const StoredFileName& name) {
  // The "." must follow directly: for "00000008", the entry "00000008.DOC" matches and
  // "000000081.DOC" does not.
  return entry == name.file || (entry.size() > name.file.size() && entry.starts_with(name.file) &&
                                entry[name.file.size()] == '.');
}

bool NumberInUse(std::string_view root, const StoredFileName& name) {
  const std::string folder = host::ResolvedLocalPath(name.FolderUnder(root));
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (HasNumberOf(it->path().filename().string(), name)) return true;
  }
  return false;
}

std::string ReservedFile::suffix() const {
  const size_t at = staging_path.rfind(host::kCopyMarker);  // an extension holds no "."
  return at == std::string::npos ? "" : staging_path.substr(at);
}

std::string StagingName(std::string_view path, std::string_view suffix) {
  if (FitsBeside(path, suffix)) return std::string(path) + std::string(suffix);
  // The cut is at the first "." from the start of the name on, so dots in folder names do not
  // count. What stays is the number followed by the suffix, which HasNumberOf still matches.
  return std::string(path.substr(0, path.find('.', NameStart(path)))) + std::string(suffix);
}

std::optional<ReservedFile> ReserveStoredFile(std::string_view root, std::string_view client_file_name,
                                              const std::function<bool(const std::string&)>& stage,
                                              const std::function<bool(const StoredFileName&)>& taken,
                                              const std::string& suffix, const ListedNames& listed) {
  ClientExtension(client_file_name);  // a refused name touches nothing
  std::map<std::string, std::vector<std::string>> listings;  // by folder
  // Only a guess at the folder, since the counter may move on before the exclusive lock is taken.
  // Counter 282 gives folder "00000001" and 283 gives "00000002".
  std::string unlisted = listed ? ImageStorePath(ReadCounter(CounterPath(root)), "").folder : "";
  for (;;) {
    if (!unlisted.empty()) listings[unlisted] = listed(unlisted);
    unlisted.clear();
    // Declared inside the loop body, so both the continue and the returns below let the lock go.
    LockedCounter counter(CounterPath(root), true);
    ReservedFile reserved;
    for (reserved.number = counter.Read();; ++reserved.number) {
      // The last number given is 99999998, because the number after it must still fit 8 digits.
      if (reserved.number >= kFullCounter)
        RaiseError(kErrOverflow, "", "The image store is full: its counter stands at 99999999");
      reserved.name = ImageStorePath(reserved.number, client_file_name);
      const auto remote = listings.find(reserved.name.folder);
      // Listings are kept between passes, so a folder is asked for once; walking from 282 to 283
      // can reach one not listed yet.
      if (listed && remote == listings.end()) {
        unlisted = reserved.name.folder;
        break;
      }
      host::EnsureFolderAsParent(reserved.name.FolderUnder(root));
      const auto held = [&](const std::string& entry) { return HasNumberOf(entry, reserved.name); };
      if (!NumberInUse(root, reserved.name) && !(taken && taken(reserved.name)) &&
          !(listed && std::any_of(remote->second.begin(), remote->second.end(), held)))
        break;
    }
    if (!unlisted.empty()) continue;  // the lock goes while that folder is listed
    reserved.final_path = reserved.name.PathUnder(root);
    reserved.staging_path = StagingName(reserved.final_path, suffix.empty() ? StagingSuffix() : suffix);
    if (!stage(reserved.staging_path)) return std::nullopt;
    // Written from the number reserved, not the one read: with 5 read and 5 and 6 in use, 7 is
    // reserved and 8 written.
    counter.Write(reserved.number + 1);
    return reserved;
  }
}

}  // namespace nw
