#pragma once
// Where a line-oriented host channel (trace, event log) writes: chosen once from an
// environment variable ("off", "stderr", "syslog" or a file path). Where the lines cannot go
// there (no syslog socket; a file that cannot be opened for writing, a pipe no process reads)
// they go to standard error, which the sink says once.
// A line goes out whole (short writes continue). In a file, no entry joins another whatever
// other processes write there at the same time: each appends under the file's advisory lock,
// and first ends a last line that a killed writer left without its end (its bytes kept). A
// writer frozen holding the lock holds the others at most kAppendLockWait: they then append
// each entry in one write without it, after a whole line only. A pipe or device target never
// holds a call longer than that either.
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
  // Closes the file: a library unloaded leaves no descriptor behind.
  ~LineSink();
  LineSink(const LineSink&) = delete;
  LineSink& operator=(const LineSink&) = delete;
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
  void closeFile();
  // Says why on standard error, once for each kind of reason.
  void tell(const std::string& why, bool& told);
  // From now on, lines go to standard error, and why is said.
  void toStandardError(const std::string& why);
  void appendToFile(std::string out);
  void appendWithoutLock(const std::string& out);
  void writeToStream(const std::string& out);
  const char* env_var_;
  const char* default_target_;
  const char* syslog_socket_;
  mutable std::mutex mu_;
  bool opened_ = false;
  std::string target_;
  int fd_ = -1;
  bool own_fd_ = false;   // fd_ was opened here (a file, a pipe or a device), not standard error
  bool regular_ = false;  // fd_ is a regular file, appended under its lock
  pid_t opener_ = 0;      // the process that opened fd_
  // The file's size after an entry went in without the lock because its holder kept it through
  // a whole wait; -1 when the last entry had the lock. While the size stays so, the holder has
  // written nothing since and is not waited for again.
  off_t frozen_at_ = -1;
  bool told_unfinished_ = false;
  int captures_ = 0;
  std::vector<std::string> lines_;
};

}  // namespace nw::host::detail
