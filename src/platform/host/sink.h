#pragma once
// Where a line-oriented host channel (trace, event log) writes: chosen once from an
// environment variable ("off", "stderr", "syslog" or a file path). Where there is no syslog
// socket, syslog lines would vanish: they go to standard error, which the sink says once.
// A line goes out whole (short writes continue). In a file, no entry joins another whatever
// other processes write there at the same time: each appends under the file's advisory lock,
// and first ends a last line that a killed writer left without its end (its bytes kept). A
// writer frozen holding the lock holds the others at most kAppendLockWait: they then append
// each entry in one write without it.
#include <sys/types.h>

#include <chrono>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace nw::host::detail {

// The longest a writer waits for the file's lock; a healthy holder keeps it for one local write.
inline constexpr std::chrono::milliseconds kAppendLockWait{250};

class LineSink {
 public:
  LineSink(const char* env_var, const char* default_target, const char* syslog_socket = "/dev/log");
  void write(std::string_view line, int syslog_priority);
  // Whether a line written now would go anywhere (a target or a capture).
  bool wanted();
  // Captures are process-wide, nested captures share the list.
  void beginCapture();
  void endCapture();
  std::vector<std::string> captured() const;

 private:
  void open();
  // Opens the file target for this process.
  void openFile();
  const char* env_var_;
  const char* default_target_;
  const char* syslog_socket_;
  mutable std::mutex mu_;
  bool opened_ = false;
  std::string target_;
  int fd_ = -1;
  pid_t opener_ = 0;  // the process that opened fd_ (a file target)
  bool lock_stuck_ = false;  // the last wait for the file's lock ran out
  int captures_ = 0;
  std::vector<std::string> lines_;
};

}  // namespace nw::host::detail
