#include "platform/sql/writer_queue.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <set>
#include <utility>

#include "automation/descriptors.h"
#include "automation/errno_text.h"
#include "platform/sql/side_file.h"

namespace nw::sql {
namespace {

// Ticket taking is one at a time under a lock on bytes [0, 8) (where earlier builds kept a
// counter); ticket t locks byte kFirstTicket + t.
constexpr off_t kCounterBytes = 8;
constexpr off_t kFirstTicket = off_t{1} << 20;
constexpr uint64_t kLastTicket = uint64_t{1} << 60;

// A waiter sleeps until the file is closed, which its holder does as it leaves; it looks
// again this often for a holder that let its ticket go without closing (a build before this
// one, a file system whose closes go unseen). Without close events (the user has no
// inotify instance left, which any program of the user can bring about) it looks at a pace
// that slows from 2 ms to 50 ms while the writer ahead stays: a long wait then costs a waiter
// some 20 looks a second, well under 1% of a core, and a short one is still seen soon. Each
// time the line moves the pace starts again from 2 ms, so a waiter deep in a line of short
// writes follows it closely rather than 50 ms late at each turn.
constexpr std::chrono::microseconds kWatchedPace{200000};
// The kernel tells of a close before it drops the file's locks: a holder unlocks before it
// closes, but one that dies does not, so after a close a waiter looks again soon.
constexpr std::chrono::microseconds kAfterClose{1000};
constexpr std::chrono::microseconds kUnwatchedFirst{2000};
constexpr std::chrono::microseconds kUnwatchedLongest{50000};
constexpr std::chrono::microseconds kCounterPace{100};

std::atomic<QueueNotice> g_notice{nullptr};
std::atomic<bool> g_close_events{true};

bool LockBytes(int fd, short type, off_t start, off_t length) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = start;
  lock.l_len = length;
  for (;;) {
    if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) return true;
    if (errno != EINTR) return false;
  }
}

// Close events of the file, while a writer waits; none (fd -1) where they cannot be watched
// (no inotify instance left to this user).
class CloseWatch {
 public:
  explicit CloseWatch(const std::string& file)
      : fd_(g_close_events.load(std::memory_order_relaxed) ? ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC) : -1) {
    if (fd_ >= 0 && ::inotify_add_watch(fd_, file.c_str(), IN_CLOSE | IN_DONT_FOLLOW) < 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~CloseWatch() {
    if (fd_ >= 0) ::close(fd_);
  }
  CloseWatch(const CloseWatch&) = delete;
  CloseWatch& operator=(const CloseWatch&) = delete;

  int fd() const { return fd_; }
  // Reads the events come so far, so the next sleep waits for a new one; whether there were any.
  bool Drain() const {
    alignas(inotify_event) char events[4096];
    bool any = false;
    while (fd_ >= 0 && ::read(fd_, events, sizeof events) > 0) any = true;
    return any;
  }

 private:
  int fd_;
};

}  // namespace

void SetQueueNotice(QueueNotice notice) { g_notice.store(notice, std::memory_order_relaxed); }

void SetCloseEventsForTests(bool on) { g_close_events.store(on, std::memory_order_relaxed); }

WriterQueue::WriterQueue(std::string database_path) : path_(std::move(database_path)) {
  // An in-memory or temporary database has no one to queue with.
  unusable_ = path_.empty() || path_[0] == ':' || path_.starts_with("file:");
}

WriterQueue::~WriterQueue() {
  if (fd_ >= 0) ::close(fd_);  // drops the ticket with the file's locks
}

void WriterQueue::GoUnqueued(const std::string& what, int err) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  unusable_ = true;
  static std::mutex mutex;
  static std::set<std::string> told;
  const std::string file = path_ + "-writers";
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (!told.insert(file).second) return;
  }
  if (QueueNotice notice = g_notice.load(std::memory_order_relaxed)) {
    notice("Writers of " + path_ + " wait as SQLite lets them, not in the order they asked: " + what + " " + file +
           ": " + ErrnoText(err));
  }
}

bool WriterQueue::Open() {
  if (fd_ >= 0) return true;
  if (unusable_) return false;
  fd_ = OpenBesideDatabase(path_, path_ + "-writers", O_RDWR);
  if (fd_ < 0) {
    const int err = errno;
    // Short of descriptors for a moment: unqueued this once only.
    if (!OutOfDescriptors(err)) GoUnqueued("cannot open", err);
    return false;
  }
  if (!checked_) {
    MatchDatabase(fd_, path_);
    checked_ = true;
  }
  return true;
}

std::optional<uint64_t> WriterQueue::HeldBy(uint64_t from, uint64_t to) const {
  if (from >= to) return std::nullopt;
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = kFirstTicket + static_cast<off_t>(from);
  lock.l_len = static_cast<off_t>(to - from);
  if (::fcntl(fd_, F_OFD_GETLK, &lock) != 0 || lock.l_type == F_UNLCK) return std::nullopt;
  return static_cast<uint64_t>(std::max(lock.l_start, kFirstTicket) - kFirstTicket);
}

bool WriterQueue::Held(uint64_t from, uint64_t to) const { return HeldBy(from, to).has_value(); }

std::optional<uint64_t> WriterQueue::TakeTicket(LockWait& wait) {
  // Ticket taking is held for a moment only; still, a writer never waits for it past its time.
  while (!LockBytes(fd_, F_WRLCK, 0, kCounterBytes)) {
    if (errno != EAGAIN && errno != EACCES) {
      GoUnqueued("cannot lock", errno);
      return std::nullopt;
    }
    if (wait.Expired()) return std::nullopt;
    wait.Pause(kCounterPace);
  }
  // One past the highest ticket held, found by halving: every writer in line asked before.
  uint64_t next = 0;
  if (Held(0, kLastTicket)) {
    uint64_t low = 0, high = kLastTicket;  // one is held in [low, last), none in [high, last)
    while (high - low > 1) {
      const uint64_t mid = low + (high - low) / 2;
      (Held(mid, kLastTicket) ? low : high) = mid;
    }
    next = low + 1;
  }
  // A number taken by a writer that skips this lock (an earlier build) is passed over.
  std::optional<uint64_t> ticket;
  for (int tries = 0; tries < 1000 && !ticket && next < kLastTicket; ++tries, ++next) {
    if (LockBytes(fd_, F_WRLCK, kFirstTicket + static_cast<off_t>(next), 1)) ticket = next;
  }
  LockBytes(fd_, F_UNLCK, 0, kCounterBytes);
  return ticket;
}

bool WriterQueue::WaitTurn(LockWait& wait) {
  if (ticket_) return true;
  if (!Open()) return true;
  ticket_ = TakeTicket(wait);
  if (!ticket_) {
    const bool unqueued = fd_ < 0;
    Leave();
    return unqueued || !wait.Expired();
  }
  if (!Held(0, *ticket_)) return true;
  // Watched from before the next look, so a close between the look and the sleep still wakes.
  const CloseWatch closes(path_ + "-writers");
  std::chrono::microseconds pace = closes.fd() >= 0 ? kWatchedPace : kUnwatchedFirst;
  // The ticket the kernel names among those ahead (the oldest lock it keeps): another one
  // means a writer ahead has left.
  std::optional<uint64_t> seen;
  for (;;) {
    const std::optional<uint64_t> ahead = HeldBy(0, *ticket_);
    if (!ahead) return true;
    if (wait.Expired()) {
      Leave();
      return false;
    }
    if (closes.fd() >= 0) {
      wait.Sleep(closes.fd(), pace);
      pace = closes.Drain() ? kAfterClose : kWatchedPace;
    } else {
      if (ahead != seen) pace = kUnwatchedFirst;
      seen = ahead;
      wait.Pause(pace);
      pace = std::min(pace * 2, kUnwatchedLongest);
    }
  }
}

void WriterQueue::Leave() noexcept {
  if (fd_ >= 0) {
    // Unlocked first, so the writers behind, woken by the close, find the ticket gone.
    if (ticket_) LockBytes(fd_, F_UNLCK, kFirstTicket + static_cast<off_t>(*ticket_), 1);
    ::close(fd_);
    fd_ = -1;
  }
  ticket_.reset();
}

}  // namespace nw::sql
