#include "platform/host/sink.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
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

#include "automation/errno_text.h"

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
// at most the time given, then append without it, after a whole line only.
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
      busy_ = errno == EWOULDBLOCK;
      const Clock::time_point now = Clock::now();
      if (!busy_ || now >= end) return;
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
  // Whether another holds the lock (rather than the file system having none).
  bool busy() const { return busy_; }

 private:
  int fd_;
  bool held_ = false;
  bool busy_ = false;
};

// The file's size, and whether its last line lacks its end (a writer killed, or out of room,
// half-way through an entry, or one still landing); nothing when the file cannot be read.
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

// Under the lock, a last line without its end is left by a writer that died (or by another
// program), or it is an entry still landing from a writer that went on without the lock: that
// one grows, and ends. The end is judged once the size holds still across two pauses.
std::optional<FileEnd> SettledEndOf(int fd) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point give_up = Clock::now() + kAppendLockWait;
  std::optional<FileEnd> end = EndOf(fd);
  for (int still = 0; end && end->inside_line && still < 2 && Clock::now() < give_up;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    std::optional<FileEnd> next = EndOf(fd);
    if (!next) break;
    still = next->size == end->size ? still + 1 : 0;
    end = next;
  }
  return end;
}

// Writes to a pipe or a device that may take no more (O_NONBLOCK), waiting for room at most
// the given time. A reader that went away fails the write (EPIPE) without the signal that
// would end the host. Answers whether all of data was written.
bool WriteWithin(int fd, std::string_view data, std::chrono::milliseconds wait) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point give_up = Clock::now() + wait;
  sigset_t pipe_signal, previous, pending;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  ::pthread_sigmask(SIG_BLOCK, &pipe_signal, &previous);
  sigpending(&pending);
  const bool was_pending = sigismember(&pending, SIGPIPE) == 1;
  size_t written = 0;
  bool broken = false;
  while (written < data.size()) {
    const ssize_t n = ::write(fd, data.data() + written, data.size() - written);
    if (n > 0) {
      written += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(give_up - Clock::now());
    if (n < 0 && errno == EAGAIN && left.count() > 0) {
      pollfd p{fd, POLLOUT, 0};
      ::poll(&p, 1, static_cast<int>(left.count()));
      continue;
    }
    broken = n < 0 && errno == EPIPE;
    break;
  }
  if (broken && !was_pending) {
    const timespec none{0, 0};
    while (::sigtimedwait(&pipe_signal, nullptr, &none) < 0 && errno == EINTR) {
    }
  }
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return written == data.size();
}

}  // namespace

LineSink::LineSink(const char* env_var, const char* default_target, const char* syslog_socket)
    : env_var_(env_var), default_target_(default_target), syslog_socket_(syslog_socket) {}

LineSink::~LineSink() {
  // At unload no thread runs this code; at exit one may still be writing, and the process
  // ending closes the file anyway.
  std::unique_lock lock(mu_, std::try_to_lock);
  if (lock.owns_lock()) closeFile();
}

void LineSink::tell(const std::string& why, bool& told) {
  if (told) return;
  told = true;
  const std::string note = std::string(env_var_) + ": " + why + "\n";
  ssize_t ignored = ::write(2, note.data(), note.size());
  (void)ignored;
}

void LineSink::toStandardError(const std::string& why) {
  closeFile();
  target_ = "stderr";
  fd_ = 2;
  bool told = false;
  tell(why + ", so these lines go to standard error", told);
}

void LineSink::open() {
  opened_ = true;
  const char* v = std::getenv(env_var_);
  target_ = (v && *v) ? v : default_target_;
  if (target_ == "syslog" && ::access(syslog_socket_, F_OK) != 0) {
    toStandardError(std::string("no syslog socket at ") + syslog_socket_);
  } else if (target_ == "stderr") {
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
    return;
  }
  // A forked child shares its parent's open file, and with it the lock: it opens its own.
  if (own_fd_ && opener_ != ::getpid()) openFile();
  if (fd_ < 0) return;
  std::string out(line);
  out += '\n';
  if (regular_) {
    appendToFile(std::move(out));
  } else if (own_fd_) {
    writeToStream(out);
  } else {
    // Standard error is a stream other programs write too: the line goes out as it stands.
    WriteAll(fd_, out);
  }
}

void LineSink::appendToFile(std::string out) {
  // A holder that kept the lock through a whole wait, and has written nothing since, is
  // frozen: it is not waited for again. Other writers change the size, and are waited for.
  // The file's end is read for it only after a wait ran out.
  std::optional<FileEnd> end;
  if (frozen_at_ >= 0) end = EndOf(fd_);
  const bool frozen = end && end->size == frozen_at_;
  AppendLock append(fd_, frozen ? std::chrono::milliseconds(0) : kAppendLockWait);
  if (!append.held() && append.busy()) {
    appendWithoutLock(out);
    return;
  }
  frozen_at_ = -1;
  end = SettledEndOf(fd_);
  // A line left without its end keeps what it holds and is ended: no entry joins it. Under
  // the lock only an entry appended without it can be half-way, and that one is waited out.
  if (end && end->inside_line) out.insert(out.begin(), '\n');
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

// Without the lock the file's last line is not judged: another's entry may be half landed
// there, or the frozen holder may have judged it already and will end it itself. The entry
// goes in only after a whole line, in one write, which a regular file takes whole among other
// appends whatever its size. A last line that stays unfinished while the lock is held (its
// holder stopped, or the writer before it killed) sends the entry to standard error instead.
void LineSink::appendWithoutLock(const std::string& out) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point give_up = Clock::now() + kAppendLockWait / 5;
  Clock::duration pause = std::chrono::microseconds(50);
  for (;;) {
    const std::optional<FileEnd> end = EndOf(fd_);
    if (!end || !end->inside_line) {
      while (::write(fd_, out.data(), out.size()) < 0 && errno == EINTR) {
      }
      break;
    }
    const Clock::time_point now = Clock::now();
    if (now >= give_up) {
      tell("the lock of " + target_ +
               " is held while its last line is unfinished, so entries that cannot wait go to standard error",
           told_unfinished_);
      WriteAll(2, out);
      break;
    }
    std::this_thread::sleep_for(std::min(pause, give_up - now));
    pause = std::min<Clock::duration>(pause * 2, std::chrono::milliseconds(5));
  }
  const std::optional<FileEnd> now = EndOf(fd_);
  frozen_at_ = now ? now->size : -1;
}

// A pipe or a device is written as it stands, as standard error is. One that takes nothing for
// the lock's wait (its reader stopped reading, or went away) holds no call longer.
void LineSink::writeToStream(const std::string& out) {
  if (WriteWithin(fd_, out, kAppendLockWait)) return;
  toStandardError(target_ + " takes no more lines");
  WriteAll(fd_, out);
}

void LineSink::openFile() {
  closeFile();
  opener_ = ::getpid();
  frozen_at_ = -1;
  // Without waiting: a pipe no process reads is refused (ENXIO) rather than waited on.
  constexpr int kFlags = O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  int fd = ::open(target_.c_str(), O_WRONLY | O_CREAT | kFlags, 0600);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    const int error = errno;
    if (fd >= 0) ::close(fd);
    toStandardError("cannot write " + target_ + " (" +
                    (error == ENXIO ? std::string("a pipe no process reads") : ErrnoText(error)) + ")");
    return;
  }
  if (S_ISREG(st.st_mode)) {
    // Read as well, to find a last line left without its end; the same file, or none.
    const int both = ::open(target_.c_str(), O_RDWR | kFlags);
    struct stat again {};
    if (both >= 0 && ::fstat(both, &again) == 0 && again.st_dev == st.st_dev && again.st_ino == st.st_ino) {
      ::close(fd);
      fd = both;
    } else if (both >= 0) {
      ::close(both);
    }
  }
  fd_ = fd;
  own_fd_ = true;
  regular_ = S_ISREG(st.st_mode);
}

void LineSink::closeFile() {
  if (own_fd_ && fd_ >= 0) ::close(fd_);
  fd_ = -1;
  own_fd_ = false;
  regular_ = false;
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
