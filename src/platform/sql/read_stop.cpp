#include "platform/sql/read_stop.h"

#include <atomic>
#include <cstdint>

#include "automation/outermost_call.h"

namespace nw::sql {
namespace {

std::atomic<bool> g_stopped{false};
static_assert(std::atomic<bool>::is_always_lock_free);
std::atomic<uint64_t> g_canceled{0};

// The outermost call on this thread that began a write; 0: none. Work outside any call
// (tools building a registry) counts as writing.
thread_local uint64_t t_writing_call = 0;

// The outermost call on this thread that had a read cancelled; 0: none.
thread_local uint64_t t_canceled_call = 0;

}  // namespace

void StopReads() noexcept { g_stopped.store(true, std::memory_order_relaxed); }

bool ReadsStopped() noexcept { return g_stopped.load(std::memory_order_relaxed); }

void NoteWrite() noexcept { t_writing_call = OutermostCall(); }

void NoteCanceled() noexcept { t_canceled_call = OutermostCall(); }

bool CallCanceled() noexcept {
  const uint64_t call = OutermostCall();
  return call != 0 && call == t_canceled_call;
}

bool StopThisRead() noexcept {
  if (!ReadsStopped()) return false;
  const uint64_t call = OutermostCall();
  if (call == 0 || call == t_writing_call) return false;
  g_canceled.fetch_add(1, std::memory_order_relaxed);
  return true;
}

uint64_t ReadsCanceled() noexcept { return g_canceled.load(std::memory_order_relaxed); }

}  // namespace nw::sql
