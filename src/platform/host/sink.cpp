#include "platform/host/sink.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace nw::host::detail {

namespace {

// Writes all of data: a short write goes on where it stopped. Answers how much was written,
// less than all when the rest cannot be (a full disk, the file-size limit).
size_t WriteAll(int fd, std::string_view data) {
  size_t written = 0;
  while (written < data.size()) {
    const ssize_t n = ::write(fd, data.data() + written, data.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  return written;
}

// The file's advisory lock for one entry: every process that writes the file checks its end
// and appends under it, so none reads the end of an append still under way. Held only for
// that local write; a writer that dies holding it loses it with its descriptor. One that is
// frozen holding it (stopped by a signal or a debugger) loses nothing: the others wait for it
// at most the time given, then append without it.
class AppendLock {
 public:
  AppendLock(int fd, std::chrono::milliseconds wait) : fd_(fd) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + wait;
    Clock::duration pause = std::chrono::microseconds(50);
    for (;;) {
      if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
        held_ = true;
        return;
      }
      if (errno == EINTR) continue;
      // Another error (a file system without these locks): no use waiting.
      const Clock::time_point now = Clock::now();
      if (errno != EWOULDBLOCK || now >= end) return;
      std::this_thread::sleep_for(std::min(pause, end - now));
      pause = std::min<Clock::duration>(pause * 2, std::chrono::milliseconds(5));
    }
  }
  ~AppendLock() {
    if (held_) ::flock(fd_, LOCK_UN);
  }
  AppendLock(const AppendLock&) = delete;
  AppendLock& operator=(const AppendLock&) = delete;

  bool held() const { return held_; }

 private:
  int fd_;
  bool held_ = false;
};

// The file's size, and whether its last line lacks its end (a writer killed, or out of room,
// half-way through an entry); nothing when the file is no regular one or cannot be read.
struct FileEnd {
  off_t size = 0;
  bool inside_line = false;
};
std::optional<FileEnd> EndOf(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  FileEnd end{st.st_size, false};
  char last = '\n';
  if (st.st_size > 0 && ::pread(fd, &last, 1, st.st_size - 1) == 1) end.inside_line = last != '\n';
  return end;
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
    // Once a holder has kept the lock past the wait, later entries do not wait for it again
    // until it is free.
    AppendLock append(fd_, lock_stuck_ ? std::chrono::milliseconds(0) : kAppendLockWait);
    lock_stuck_ = !append.held();
    const std::optional<FileEnd> end = EndOf(fd_);
    // A line left without its end keeps what it holds and is ended: no entry joins it. Under
    // the lock no live writer is half-way through one.
    if (end && end->inside_line) out.insert(out.begin(), '\n');
    if (!append.held()) {
      // One write, so the entry lands whole among the others.
      while (::write(fd_, out.data(), out.size()) < 0 && errno == EINTR) {
      }
      return;
    }
    // What could not be written whole (a full disk, the file-size limit) is taken back, only
    // when nothing but it landed since the end was read: a writer that gave up waiting for the
    // lock may have appended meanwhile, and its entry stays.
    const size_t written = WriteAll(fd_, out);
    if (written > 0 && written < out.size() && end) {
      const std::optional<FileEnd> now = EndOf(fd_);
      if (now && now->size == end->size + static_cast<off_t>(written)) {
        int ignored = ::ftruncate(fd_, end->size);
        (void)ignored;
      }
    }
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
