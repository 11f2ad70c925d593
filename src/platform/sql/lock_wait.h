#pragma once
// One wait for another connection's lock. It may last the connection's limit; within one call
// by name the waits together may last no longer, so a call that waits for the write lock twice
// (its rows, then a finishing step) is not given the limit twice.
#include <chrono>

namespace nw::sql {

class LockWait {
 public:
  // A limit of zero waits without end.
  explicit LockWait(std::chrono::milliseconds limit);

  bool Expired() const { return std::chrono::steady_clock::now() >= deadline_; }
  // Sleeps for the pause, or until the deadline when that comes first, and counts the time
  // slept to the call.
  void Pause(std::chrono::microseconds pause);
  // Sleeps until fd is readable, for at most the pause and never past the deadline, and counts
  // the time slept to the call; a plain pause when fd is negative.
  void Sleep(int fd, std::chrono::microseconds pause);

 private:
  std::chrono::steady_clock::time_point deadline_;
};

}  // namespace nw::sql
