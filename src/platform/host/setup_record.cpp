#include "platform/host/setup_record.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>

#include "automation/descriptors.h"
#include "automation/file_problem.h"
#include "automation/errno_text.h"
#include "calvexinary/error.h"
#include "platform/host/event_log.h"
#include "platform/host/files.h"
#include "platform/host/paths.h"
#include "platform/host/trace.h"

namespace nw::host {

namespace {
constexpr int kWidths[15] = {6, 6, 2, 2, 40, 20, 8, 1, 5, 10, 2, 1, 6, 4, 85};

size_t Offset(int n) {
  size_t off = 0;
  for (int i = 1; i < n; ++i) off += kWidths[i - 1];
  return off;
}

std::string RecordPath(std::string_view folder) {
  std::string dir = ToLocalPath(folder);
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir + kSetupRecordFile;
}
}  // namespace

std::string SetupRecord::field(int n) const {
  if (n < 1 || n > 15) RaiseError(kErrSubscriptRange);
  return std::string(bytes.data() + Offset(n), static_cast<size_t>(kWidths[n - 1]));
}

void SetupRecord::setField(int n, std::string_view value) {
  if (n < 1 || n > 15) RaiseError(kErrSubscriptRange);
  size_t w = static_cast<size_t>(kWidths[n - 1]);
  for (size_t i = 0; i < w; ++i) bytes[Offset(n) + i] = i < value.size() ? value[i] : ' ';
}

namespace {

RecordStamp StampOf(const struct stat& st) {
  return RecordStamp{st.st_dev, st.st_ino, st.st_size, st.st_mode, st.st_mtim, st.st_ctim};
}

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

bool ChangedLongEnoughAgo(const struct stat& st) {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const int64_t ago = (static_cast<int64_t>(now.tv_sec) - st.st_ctim.tv_sec) * 1'000'000'000 +
                      (now.tv_nsec - st.st_ctim.tv_nsec);
  return ago > 100'000'000;
}

// A record of the right kind and size that its group or others may read.
bool OpenToOthers(const struct stat& st) {
  return S_ISREG(st.st_mode) && (st.st_mode & (S_IRWXG | S_IRWXO)) != 0 &&
         st.st_size == static_cast<off_t>(kSetupRecordSize);
}

bool Acceptable(const struct stat& st) {
  return S_ISREG(st.st_mode) && (st.st_mode & (S_IRWXG | S_IRWXO)) == 0 &&
         st.st_size == static_cast<off_t>(kSetupRecordSize);
}

// A record that is there but cannot be read: an error, never a record that reads as empty (an
// engine letter of NUL would choose Oracle for a SQL Server registry).
[[noreturn]] void RaiseUnreadable(const std::string& path, int err) {
  RaiseIfOutOfDescriptors(err, "setup record");
  RaiseError(kErrPermissionDenied, "setup record",
             "Cannot read the setup record " + LocalPathAsText(path) + ": " + ErrnoText(err) + SharingRecipe(err));
}

// A record refused for its mode reads as not filled, which loses the password and the engine
// letter without a word: the first refusal of each record in the process says why, and the fix.
void SayRefused(const std::string& path, mode_t mode) {
  static std::mutex mutex;
  static std::set<std::string> said;
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (!said.insert(path).second) return;
  }
  char octal[8];
  std::snprintf(octal, sizeof octal, "%04o", static_cast<unsigned>(mode & 07777));
  const std::string shown = LocalPathAsText(path);
  const std::string text = "The setup record " + shown + " is refused: its mode " + octal +
                           " lets others than its owner read it, and it holds the database password, so it reads as "
                           "not filled. Give it mode 600 (chmod 600 " + shown +
                           "), or share the registry as the README's recipe does.";
  Trace(text);
  LogEvent(EventType::kWarning, text);
}

// Whether a failed look at the record says it is not there at all.
bool Absent(int err) { return err == ENOENT || err == ENOTDIR; }

// The last record read from each path on this thread with the stamp it had.
struct CachedRecord {
  RecordStamp stamp;
  std::array<char, kSetupRecordSize> bytes;
};

}  // namespace

bool RecordStamp::operator==(const RecordStamp& o) const {
  return dev == o.dev && ino == o.ino && size == o.size && mode == o.mode && SameTime(mtime, o.mtime) &&
         SameTime(ctime, o.ctime);
}

std::string SetupRecordPath(std::string_view folder) { return RecordPath(folder); }

bool StampSetupRecord(const std::string& path, RecordStamp& stamp) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !Acceptable(st) || !ChangedLongEnoughAgo(st)) return false;
  stamp = StampOf(st);
  return true;
}

int16_t copyp(int32_t, std::string_view folder, SetupRecord& rec, int32_t) {
  thread_local std::unordered_map<std::string, CachedRecord> cache;
  std::string path = RecordPath(folder);
  struct stat st {};
  const bool there = ::stat(path.c_str(), &st) == 0;
  if (!there && !Absent(errno)) RaiseUnreadable(path, errno);
  if (there && S_ISDIR(st.st_mode)) RaiseUnreadable(path, EISDIR);
  if (!there || !Acceptable(st)) {
    if (there && OpenToOthers(st)) SayRefused(path, st.st_mode);
    cache.erase(path);
    return 0;
  }
  if (auto it = cache.find(path); it != cache.end() && it->second.stamp == StampOf(st)) {
    rec.bytes = it->second.bytes;
    return 1;
  }
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (Absent(errno)) return 0;  // removed meanwhile
    RaiseUnreadable(path, errno);  // the record is there: no read is no answer
  }
  std::array<char, kSetupRecordSize> buf{};
  bool ok = ::fstat(fd, &st) == 0 && Acceptable(st);
  const ssize_t got = ok ? ::read(fd, buf.data(), buf.size()) : 0;
  const int err = errno;
  ::close(fd);
  if (got < 0) RaiseUnreadable(path, err);
  if (!ok || got != static_cast<ssize_t>(buf.size())) return 0;
  if (ChangedLongEnoughAgo(st)) cache[path] = CachedRecord{StampOf(st), buf};
  else cache.erase(path);
  rec.bytes = buf;
  return 1;
}

void WriteSetupRecord(std::string_view folder, const SetupRecord& rec) {
  std::string path = RecordPath(folder);
  std::string tmp = path + ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) RaiseError(kErrPathNotFound, "setup record", "Cannot write the setup record");
  ::fchmod(fd, 0600);
  errno = 0;
  bool ok = ::write(fd, rec.bytes.data(), rec.bytes.size()) == static_cast<ssize_t>(rec.bytes.size()) &&
            ::fsync(fd) == 0;
  const int err = errno;
  ::close(fd);
  if (!ok || ::rename(tmp.c_str(), path.c_str()) != 0) {
    ::unlink(tmp.c_str());
    RaiseError(WriteErrorNumber(ok ? errno : err), "setup record", "Cannot write the setup record");
  }
}

}  // namespace nw::host
