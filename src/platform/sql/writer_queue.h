#pragma once
// Writers of one database served in the order they asked. SQLite lets waiting writers retry
// its lock at their own pace, so a late comer can overtake one that has waited long; here each
// writer first takes a ticket from a file beside the database and waits until every writer
// that took one before it is done.
//
// A ticket is a lock on one byte of that file, at an offset that grows with each ticket (the
// next one is kept in the file's first eight bytes). The locks belong to the open file, not to
// the process, so two connections of one process queue like two processes, and the kernel
// drops a ticket whose process dies. A writer's turn comes when no lower byte is locked; it
// keeps its ticket until its transaction ends. Readers take no ticket.
//
// Where the file cannot be made or locked (a read-only folder, a file system without such
// locks) there is no queue, and writers wait as SQLite lets them.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/sql/lock_wait.h"

namespace nw::sql {

class WriterQueue {
 public:
  // The queue of the database at path; the file is opened at the first write.
  explicit WriterQueue(std::string database_path);
  ~WriterQueue();
  WriterQueue(const WriterQueue&) = delete;
  WriterQueue& operator=(const WriterQueue&) = delete;

  // Takes a ticket and waits for the writers ahead; false when the wait ran out first (the
  // ticket is then given back). True at once when this one already has its turn, or when
  // there is no queue (SQLite's own wait then follows, within the same wait).
  bool WaitTurn(LockWait& wait);
  // Gives the ticket back: the next writer's turn.
  void Leave() noexcept;

 private:
  bool Open();
  // A ticket, none when there is no queue or the wait ran out first.
  std::optional<uint64_t> TakeTicket(LockWait& wait);
  // The ticket of a writer in [from, to) that has not left, if any.
  std::optional<uint64_t> Ahead(uint64_t from, uint64_t to) const;

  std::string path_;
  int fd_ = -1;
  bool unusable_ = false;  // the file cannot be made or locked: no queue
  std::optional<uint64_t> ticket_;
};

}  // namespace nw::sql
