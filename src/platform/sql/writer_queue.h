#pragma once
// Writers of one database served in the order they asked. SQLite lets waiting writers retry
// its lock at their own pace, so a late comer can overtake one that has waited long; here each
// writer first takes a ticket from a file beside the database and waits until every writer
// that took one before it is done.
//
// A ticket is a lock on one byte of that file, one past the highest ticket held when it is
// taken (found under a lock on the file's first bytes, so nothing is stored and a full disk
// changes nothing). The locks belong to the open file, not to the process, so two connections
// of one process queue like two processes, and the kernel drops a ticket whose process dies.
// A writer's turn comes when no lower byte is locked; it keeps its ticket until its
// transaction ends. The file is open only from the ticket to the end of the transaction, and
// its closing is what wakes the writers behind (they sleep on the file's close events, and
// look again now and then in case a holder goes without closing). Readers take no ticket.
//
// The file takes the database's mode and group, whatever the umask, so whoever may write the
// database may queue. Where it cannot be opened or locked (a read-only folder, a mode that
// shuts this user out, a file system without open-file locks) there is no queue: writers wait
// as SQLite lets them, and the notice set below is told once per file in the process.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/sql/lock_wait.h"

namespace nw::sql {

// Receives the text saying that a database's writers go unqueued, and why.
using QueueNotice = void (*)(const std::string& text);
// Where that text goes (the host's trace and event log); nowhere until set.
void SetQueueNotice(QueueNotice notice);

// Off: waiters go without close events, as where the user has no inotify instance left.
void SetCloseEventsForTests(bool on);

class WriterQueue {
 public:
  // The queue of the database at path.
  explicit WriterQueue(std::string database_path);
  ~WriterQueue();
  WriterQueue(const WriterQueue&) = delete;
  WriterQueue& operator=(const WriterQueue&) = delete;

  // Takes a ticket and waits for the writers ahead; false when the wait ran out first (the
  // ticket is then given back). True at once when this one already has its turn, or when
  // there is no queue (SQLite's own wait then follows, within the same wait).
  bool WaitTurn(LockWait& wait);
  // Gives the ticket back and closes the file: the next writer's turn.
  void Leave() noexcept;

 private:
  bool Open();
  // No queue for this connection from now on; the notice hears of it once per file.
  void GoUnqueued(const std::string& what, int err);
  // A ticket, none when there is no queue or the wait ran out first.
  std::optional<uint64_t> TakeTicket(LockWait& wait);
  // Whether a writer whose ticket is in [from, to) has not left.
  bool Held(uint64_t from, uint64_t to) const;
  // The ticket of one such writer, the kernel's pick; none when all have left.
  std::optional<uint64_t> HeldBy(uint64_t from, uint64_t to) const;

  std::string path_;
  int fd_ = -1;
  bool unusable_ = false;  // no queue
  bool checked_ = false;   // the file's mode and group have been compared with the database's
  std::optional<uint64_t> ticket_;
};

}  // namespace nw::sql
