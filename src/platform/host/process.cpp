/*
 * Tells a process from a later one with the same id by comparing the start time in a stamp with
 * what /proc shows now. An unreadable start time counts as no proof, so the process is then not
 * reported gone.
 */
#include "platform/host/process.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>

namespace nw::host {

namespace {

// Field 22 of /proc/PID/stat, the start in clock ticks after boot; nullopt when it cannot be read.
std::optional<std::uint64_t> StartTicks(pid_t pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/stat";
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  char buffer[1024];
  ssize_t got;
  do {
    got = ::read(fd, buffer, sizeof buffer);
  } while (got < 0 && errno == EINTR);
  ::close(fd);
  if (got <= 0) return std::nullopt;
  std::string_view text(buffer, static_cast<size_t>(got));
  // The command name (field 2) stands in parentheses and may hold blanks and parentheses itself.
  const size_t close = text.rfind(')');
  if (close == std::string_view::npos) return std::nullopt;
  text.remove_prefix(close + 1);
  // The text after the last ")" begins with field 3, so the count starts there; each pass skips
  // blanks and cuts off one field.
  for (int field = 3; field <= 22; ++field) {
    const size_t at = text.find_first_not_of(' ');
    if (at == std::string_view::npos) return std::nullopt;
    text.remove_prefix(at);
    const size_t end = std::min(text.find(' '), text.size());
    if (field == 22) {
      std::uint64_t ticks = 0;
      const auto [stop, error] = std::from_chars(text.data(), text.data() + end, ticks);
      // The number must fill the whole field: digits followed by anything else give no answer.
      if (error != std::errc() || stop != text.data() + end) return std::nullopt;
      return ticks;
    }
    text.remove_prefix(end);
  }
  return std::nullopt;
}

}  // namespace

ProcessStamp ThisProcess() {
  const pid_t pid = ::getpid();
  return {pid, StartTicks(pid).value_or(0)};
}

bool ProcessGone(const ProcessStamp& process) {
  // kill takes zero and negative ids as process groups, so such a stamp never reaches it.
  if (process.pid <= 0) return false;
  // Signal 0 delivers nothing and only tests the id. Failures other than ESRCH, such as EPERM,
  // fall through to the start time.
  if (::kill(process.pid, 0) != 0 && errno == ESRCH) return true;
  const std::optional<std::uint64_t> start = StartTicks(process.pid);
  return start && *start != process.start;
}

}  // namespace nw::host
