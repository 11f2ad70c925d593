#include "platform/sql/writer_queue.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace nw::sql {
namespace {

// The next ticket is kept in bytes [0, 8), which its lock guards; ticket t locks byte
// kFirstTicket + t.
constexpr off_t kCounterBytes = 8;
constexpr off_t kFirstTicket = off_t{1} << 20;
constexpr uint64_t kLastTicket = uint64_t{1} << 60;

// The next in line looks often, so the lock changes hands at once; the writers behind it
// only need to notice in time that they are next.
constexpr std::chrono::microseconds kNextPace{300};
constexpr std::chrono::microseconds kBehindPace{3000};
constexpr std::chrono::microseconds kCounterPace{100};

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

}  // namespace

WriterQueue::WriterQueue(std::string database_path) : path_(std::move(database_path)) {
  // An in-memory or temporary database has no one to queue with.
  unusable_ = path_.empty() || path_[0] == ':' || path_.starts_with("file:");
}

WriterQueue::~WriterQueue() {
  if (fd_ >= 0) ::close(fd_);  // drops the ticket with the file's locks
}

bool WriterQueue::Open() {
  if (fd_ >= 0) return true;
  if (unusable_) return false;
  // Whoever may write the database may queue for it.
  struct stat database {};
  const mode_t mode = ::stat(path_.c_str(), &database) == 0 ? (database.st_mode & 0666) : 0644;
  fd_ = ::open((path_ + "-writers").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, mode);
  unusable_ = fd_ < 0;
  return !unusable_;
}

std::optional<uint64_t> WriterQueue::TakeTicket(LockWait& wait) {
  // The counter is held for a moment only; still, a writer never waits for it past its time.
  while (!LockBytes(fd_, F_WRLCK, 0, kCounterBytes)) {
    if (errno != EAGAIN && errno != EACCES) {
      unusable_ = true;  // no open-file locks here
      ::close(fd_);
      fd_ = -1;
      return std::nullopt;
    }
    if (wait.Expired()) return std::nullopt;
    wait.Pause(kCounterPace);
  }
  uint64_t next = 0;
  if (::pread(fd_, &next, sizeof next, 0) != static_cast<ssize_t>(sizeof next) || next > kLastTicket) next = 0;
  // A counter set back (a file made anew, a failed write) hands out a number still held: skip it.
  std::optional<uint64_t> ticket;
  for (int tries = 0; tries < 1000 && !ticket; ++tries, ++next) {
    if (LockBytes(fd_, F_WRLCK, kFirstTicket + static_cast<off_t>(next), 1)) ticket = next;
  }
  const uint64_t after = next;
  if (ticket && ::pwrite(fd_, &after, sizeof after, 0) != static_cast<ssize_t>(sizeof after)) {
    // Not kept: the next writer takes this number, finds it held and skips it.
  }
  LockBytes(fd_, F_UNLCK, 0, kCounterBytes);
  return ticket;
}

std::optional<uint64_t> WriterQueue::Ahead(uint64_t from, uint64_t to) const {
  if (from >= to) return std::nullopt;
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = kFirstTicket + static_cast<off_t>(from);
  lock.l_len = static_cast<off_t>(to - from);
  if (::fcntl(fd_, F_OFD_GETLK, &lock) != 0 || lock.l_type == F_UNLCK) return std::nullopt;
  return static_cast<uint64_t>(lock.l_start - kFirstTicket);
}

bool WriterQueue::WaitTurn(LockWait& wait) {
  if (ticket_) return true;
  if (!Open()) return true;
  ticket_ = TakeTicket(wait);
  if (!ticket_) return fd_ < 0 || !wait.Expired();
  for (;;) {
    const std::optional<uint64_t> ahead = Ahead(0, *ticket_);
    if (!ahead) return true;
    if (wait.Expired()) {
      Leave();
      return false;
    }
    const bool next = !Ahead(0, *ahead) && !Ahead(*ahead + 1, *ticket_);
    wait.Pause(next ? kNextPace : kBehindPace);
  }
}

void WriterQueue::Leave() noexcept {
  if (!ticket_) return;
  LockBytes(fd_, F_UNLCK, kFirstTicket + static_cast<off_t>(*ticket_), 1);
  ticket_.reset();
}

}  // namespace nw::sql
