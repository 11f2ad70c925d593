#include "platform/sql/lock_wait.h"

#include <poll.h>

#include <algorithm>
#include <cstdint>
#include <thread>

#include "automation/outermost_call.h"

namespace nw::sql {
namespace {

using Clock = std::chrono::steady_clock;

struct CallWaits {
  uint64_t call = 0;
  Clock::duration waited{};
};
thread_local CallWaits t_call_waits;

// The time the running call has spent waiting so far; null outside a call by name.
Clock::duration* WaitedInCall() {
  const uint64_t call = OutermostCall();
  if (call == 0) return nullptr;
  if (t_call_waits.call != call) t_call_waits = {call, {}};
  return &t_call_waits.waited;
}

}  // namespace

LockWait::LockWait(std::chrono::milliseconds limit) {
  const auto now = Clock::now();
  if (limit.count() <= 0) {
    deadline_ = Clock::time_point::max();
    return;
  }
  Clock::duration allowance = limit;
  if (const Clock::duration* waited = WaitedInCall()) allowance = std::max(Clock::duration::zero(), allowance - *waited);
  deadline_ = now + allowance;
}

void LockWait::Pause(std::chrono::microseconds pause) {
  const auto start = Clock::now();
  std::this_thread::sleep_until(std::min(deadline_, start + pause));
  if (Clock::duration* waited = WaitedInCall()) *waited += Clock::now() - start;
}

void LockWait::Sleep(int fd, std::chrono::microseconds pause) {
  if (fd < 0) return Pause(pause);
  const auto start = Clock::now();
  const auto end = std::min(deadline_, start + pause);
  if (end > start) {
    pollfd ready{fd, POLLIN, 0};
    // Rounded up, so a wait never ends just short of its deadline and spins.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(end - start).count();
    ::poll(&ready, 1, static_cast<int>(std::min<int64_t>(ms, INT32_MAX)));
  }
  if (Clock::duration* waited = WaitedInCall()) *waited += Clock::now() - start;
}

}  // namespace nw::sql
