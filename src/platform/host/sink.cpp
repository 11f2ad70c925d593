#include "platform/host/sink.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

namespace nw::host::detail {

namespace {

// Writes all of data: a short write goes on where it stopped. False when the rest cannot be
// written (a full disk, the file-size limit).
bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// The file's advisory lock for one entry: every process that writes the file checks its end
// and appends under it, so none reads the end of an append still under way. Held only for
// that local write; a writer that dies holding it loses it with its descriptor.
class AppendLock {
 public:
  explicit AppendLock(int fd) : fd_(fd) {
    int rc;
    while ((rc = ::flock(fd_, LOCK_EX)) != 0 && errno == EINTR) {
    }
    held_ = rc == 0;
  }
  ~AppendLock() {
    if (held_) ::flock(fd_, LOCK_UN);
  }
  AppendLock(const AppendLock&) = delete;
  AppendLock& operator=(const AppendLock&) = delete;

 private:
  int fd_;
  bool held_ = false;
};

// Cuts off a last line left without its end: an entry whose writer was killed (or ran out of
// room) half-way, so that a reader meets only whole entries, one to a line. False when the file
// still ends inside a line (it could not be cut).
bool DropTornTail(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) return true;
  char last = '\n';
  if (::pread(fd, &last, 1, st.st_size - 1) != 1 || last == '\n') return true;
  std::vector<char> chunk(64 * 1024);
  off_t end = st.st_size - 1;
  while (end > 0) {
    const off_t begin = end > static_cast<off_t>(chunk.size()) ? end - static_cast<off_t>(chunk.size()) : 0;
    const auto size = static_cast<size_t>(end - begin);
    if (::pread(fd, chunk.data(), size, begin) != static_cast<ssize_t>(size)) return false;
    for (size_t i = size; i-- > 0;) {
      if (chunk[i] == '\n') return ::ftruncate(fd, begin + static_cast<off_t>(i) + 1) == 0;
    }
    end = begin;
  }
  return ::ftruncate(fd, 0) == 0;
}

}  // namespace

LineSink::LineSink(const char* env_var, const char* default_target, const char* syslog_socket)
    : env_var_(env_var), default_target_(default_target), syslog_socket_(syslog_socket) {}

void LineSink::open() {
  opened_ = true;
  const char* v = std::getenv(env_var_);
  target_ = (v && *v) ? v : default_target_;
  if (target_ == "syslog" && ::access(syslog_socket_, F_OK) != 0) {
    target_ = "stderr";
    const std::string note = std::string(env_var_) + ": no syslog socket at " + syslog_socket_ +
                             ", so these lines go to standard error\n";
    ssize_t ignored = ::write(2, note.data(), note.size());
    (void)ignored;
  }
  if (target_ == "stderr") {
    fd_ = 2;
  } else if (target_ != "off" && target_ != "syslog") {
    openFile();
  }
}

void LineSink::write(std::string_view line, int syslog_priority) {
  std::lock_guard lock(mu_);
  if (!opened_) open();
  if (captures_ > 0) lines_.emplace_back(line);
  if (target_ == "syslog") {
    ::syslog(LOG_USER | syslog_priority, "%.*s", static_cast<int>(line.size()), line.data());
  } else if (fd_ >= 0) {
    std::string out(line);
    out += '\n';
    // Standard error is a stream other programs write too: the line goes out as it stands.
    if (fd_ == 2) {
      WriteAll(fd_, out);
      return;
    }
    // A forked child shares its parent's open file, and with it the lock: it opens its own.
    if (opener_ != ::getpid()) openFile();
    if (fd_ < 0) return;
    AppendLock append(fd_);
    // A torn line that cannot be cut off is at least ended: no entry joins it.
    if (!DropTornTail(fd_)) out.insert(out.begin(), '\n');
    if (!WriteAll(fd_, out)) DropTornTail(fd_);
  }
}

void LineSink::openFile() {
  if (fd_ >= 0) ::close(fd_);
  opener_ = ::getpid();
  // Read as well, to find a last line left without its end.
  fd_ = ::open(target_.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd_ < 0) fd_ = ::open(target_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
}

bool LineSink::wanted() {
  std::lock_guard lock(mu_);
  if (!opened_) open();
  return captures_ > 0 || target_ == "syslog" || fd_ >= 0;
}

void LineSink::beginCapture() {
  std::lock_guard lock(mu_);
  if (captures_++ == 0) lines_.clear();
}

void LineSink::endCapture() {
  std::lock_guard lock(mu_);
  if (captures_ > 0) --captures_;
}

std::vector<std::string> LineSink::captured() const {
  std::lock_guard lock(mu_);
  return lines_;
}

}  // namespace nw::host::detail
