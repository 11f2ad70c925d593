#include "platform/host/sink.h"

#include <fcntl.h>
#include <syslog.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace nw::host::detail {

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
    fd_ = ::open(target_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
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
    ssize_t ignored = ::write(fd_, out.data(), out.size());
    (void)ignored;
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
