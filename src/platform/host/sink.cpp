#include "platform/host/sink.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace nw::host::detail {

namespace {

// Writes all of data: a short write goes on where it stopped. What cannot be written (a full
// disk) is given up; the next line ends the torn one first.
void WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data.remove_prefix(static_cast<size_t>(n));
  }
}

// Whether the file ends inside a line: a writer killed half-way through an entry (this process
// before, or another one) left it without its line end.
bool EndsInsideALine(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) return false;
  char last = '\n';
  return ::pread(fd, &last, 1, st.st_size - 1) == 1 && last != '\n';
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
    // Read as well, to see whether the last line was left without its end.
    fd_ = ::open(target_.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd_ < 0) fd_ = ::open(target_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  }
}

void LineSink::write(std::string_view line, int syslog_priority) {
  std::lock_guard lock(mu_);
  if (!opened_) open();
  if (captures_ > 0) lines_.emplace_back(line);
  if (target_ == "syslog") {
    ::syslog(LOG_USER | syslog_priority, "%.*s", static_cast<int>(line.size()), line.data());
  } else if (fd_ >= 0) {
    // A torn line before this one is ended first, so that every entry starts a line of its own.
    std::string out = EndsInsideALine(fd_) ? "\n" : "";
    out.append(line);
    out += '\n';
    WriteAll(fd_, out);
  }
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
