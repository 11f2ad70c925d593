// Open files: opening and closing, keyed and bookmark reads, adds, rewrites, deletes and
// record locks.
#include <algorithm>
#include <climits>
#include <thread>

#include "automation/ascii.h"
#include "platform/recfile/admin.h"
#include "platform/recfile/io.h"
#include "platform/recfile/status.h"
#include "platform/recfile/store_registry.h"

namespace nw::recfile {

using namespace detail;  // NOLINT: the registry is this file's subject

namespace {

// One lock file serves the whole store; the lock slot of the file definition, passed with the
// bookmark, tells its record files apart.
std::string LockPath(const OpenFile& of) { return of.db->path() + ".locks"; }

// The row a read fills, kept per thread so that a read allocates nothing once warm.
Row& ThreadRow() {
  // Every read on the thread fills this same row, so its contents must be copied to the block
  // before the next read.
  thread_local Row row;
  return row;
}

int16_t LockedText(const OpenFile& of) {
  return Fail(kLocked, "record of " + of.def->code + " at " + of.db->label() + " is locked by another user");
}

// Takes the record lock; lock mode 1 waits, releasing the registry mutex meanwhile. *of is
// looked up again after every wait because another thread may have closed the file.
int16_t Lock(std::unique_lock<std::mutex>& lk, const FCB& fcb, OpenFile** of, int64_t bm, bool wait) {
  // Fixed once, before the first try, so repeated polling cannot extend the wait; the steady clock
  // ignores changes of the system time.
  auto deadline = std::chrono::steady_clock::now() + kLockWait;
  for (;;) {
    // Checked in every round, since after a wait *of may be a different open file whose lock file
    // is not yet open.
    if (!(*of)->lock_file.Ensure(LockPath(**of))) {
      return Fail(kStorageError, "cannot open the lock file at " + (*of)->db->label());
    }
    if ((*of)->lock_file.TryLock((*of)->def->lock_slot, bm)) {
      (*of)->locked.insert(bm);
      return kOk;
    }
    // The test follows a try, so a call that does not wait still makes exactly one attempt.
    if (!wait || std::chrono::steady_clock::now() >= deadline) return LockedText(**of);
    // The holder may be another thread of this process, which needs the mutex to call io_unlock;
    // sleeping with it held would block that release until the deadline.
    lk.unlock();
    std::this_thread::sleep_for(kLockPoll);
    lk.lock();
    ForkCheck(Reg());
    *of = Resolve(fcb);
    if (*of == nullptr) return NotOpen(fcb);
  }
}

// Locks the record by bookmark and reads it afresh: the holder may have rewritten or deleted it
// while this call waited. A failed read lets the lock go again; not_found(of) words its text.
template <typename NotFound>
int16_t LockAndReread(std::unique_lock<std::mutex>& lk, const FCB& fcb, OpenFile** of, int64_t bm, bool wait,
                      Row* row, NotFound&& not_found) {
  // Lock may replace *of, or set it to null when it fails after a wait. Callers must therefore
  // drop any older copy of the pointer and not use it after a failure.
  int16_t st = Lock(lk, fcb, of, bm, wait);
  if (st != kOk) return st;
  std::string why;
  st = (*of)->db->FindByBookmark(*(*of)->def, bm, row, &why, true);
  if (st != kOk) {
    (*of)->lock_file.Unlock((*of)->def->lock_slot, bm);
    (*of)->locked.erase(bm);
    Fail(st, st == kNotFound ? not_found(**of) : why);
  }
  return st;
}

// Only asks whether the record is locked and takes no lock itself; a lock held by this open file
// does not stand in the way.
int16_t CheckNotLockedElsewhere(OpenFile& of, int64_t bm) {
  if (!of.lock_file.Ensure(LockPath(of))) {
    return Fail(kStorageError, "cannot open the lock file at " + of.db->label());
  }
  if (of.lock_file.HeldElsewhere(of.def->lock_slot, bm)) return LockedText(of);
  return kOk;
}

// Leaves of.current alone: io_rewrite already works on the current record, and io_rewrec moves it
// after success.
int16_t Rewrite(FCB& fcb, OpenFile& of, int64_t bm) {
  if (int16_t st = CheckNotLockedElsewhere(of, bm); st != kOk) return st;
  std::string why;
  int16_t st = of.db->Update(*of.def, bm, RecordOf(fcb, of), &why);
  if (st != kOk) return Fail(st, why);
  return kOk;
}

int16_t Add(FCB& fcb, OpenFile& of, int64_t wanted_bm, int64_t* bm) {
  std::string why;
  // A wanted_bm of 0 leaves the choice of bookmark to the store; AddAt passes a positive one.
  int16_t st = of.db->Insert(*of.def, RecordOf(fcb, of), wanted_bm, bm, &why);
  if (st == kDuplicate) {
    return Fail(st, "record of " + of.def->code + " at " + of.db->label() + " exists already");
  }
  if (st != kOk) return Fail(st, why);
  // Callers receive bookmarks as int32_t, so a row numbered 2147483648 could not be addressed by
  // them; it is deleted again and the add fails.
  if (*bm > INT32_MAX) {
    of.db->Delete(*of.def, *bm, &why);
    return Fail(kStorageError, "bookmarks of " + of.def->code + " are exhausted");
  }
  // The new record becomes the current one, so io_rewrite right after io_add changes it.
  of.current = *bm;
  return kOk;
}

}  // namespace

namespace {

// The location the opens of one call share: the store's identity is read once per call, so a
// set of files opened together costs one check of the store file, not one per file.
struct SharedLocation {
  // Points into the registry's connections, which is valid because io_open_set holds the mutex for
  // its whole run.
  const Connection* conn = nullptr;
  std::shared_ptr<LocationDb> db;
};

// io_open with the registry mutex held.
int16_t OpenLocked(Registry& r, FCB& fcb, const std::string& name, SharedLocation* shared) {
  // A block that is still open (the page methods leave their files open) is closed first.
  if (OpenFile* old = Resolve(fcb)) CloseFile(old->id);
  // Runs before the checks below, so even a wrong name or connection leaves the block closed.
  Untag(fcb);
  int16_t st = kOk;
  std::string code = PrintableCode(fcb);
  // Trailing blanks and case do not matter: "abc  " matches code "ABC". An empty name skips the
  // comparison.
  std::string given = name;
  while (!given.empty() && given.back() == ' ') given.pop_back();
  auto conn = r.conns.find(fcb.Handle);
  if (!given.empty() && !std::equal(given.begin(), given.end(), code.begin(), code.end(),
                                    [](char a, char b) { return AsciiUpper(a) == AsciiUpper(b); })) {
    st = Fail(kOpenFailed, "file name does not match code " + code);
  } else if (conn == r.conns.end() || !conn->second.setup) {
    st = Fail(kBadConnection, "file " + code + ": connection " + std::to_string(fcb.Handle) +
                                  " is not set up");
  } else {
    const Connection& c = conn->second;
    std::shared_ptr<LocationDb> db;
    // Locations are compared, not handles, so two connections at the same root, folder and prefix
    // share one lookup. Only the latest location is remembered: blocks at A, A, B, A cause three
    // lookups.
    if (shared != nullptr && shared->db && shared->conn != nullptr && shared->conn->root == c.root &&
        shared->conn->rel_dir == c.rel_dir && shared->conn->prefix == c.prefix) {
      db = shared->db;
    } else {
      st = GetLocation(c.root, c.rel_dir, c.prefix, false, &db);
      if (st == kOk && shared != nullptr) {
        shared->conn = &c;
        shared->db = db;
      }
    }
    if (st == kOk) st = OpenOn(db, fcb.Handle, fcb);
  }
  Trace(kTrOpen, "io_open", code, -1, st, 0);
  return st;
}

}  // namespace

int16_t io_open(FCB& fcb, const std::string& name) {
  auto lk = Enter();
  return OpenLocked(Reg(), fcb, name, nullptr);
}

int16_t io_open_set(std::span<FCB* const> fcbs, size_t* opened) {
  auto lk = Enter();
  SharedLocation shared;
  *opened = 0;
  for (FCB* fcb : fcbs) {
    const int16_t st = OpenLocked(Reg(), *fcb, "", &shared);
    // Blocks opened earlier stay open for the caller to close: if the second of three fails,
    // *opened is 1.
    if (st != kOk) return st;
    ++*opened;
  }
  return kOk;
}

int16_t io_close(FCB& fcb) {
  return WithOpenFile(fcb, kTrOpen, "io_close", -1, 0, [&](auto&, OpenFile* of, int64_t&) {
    CloseFile(of->id);
    Untag(fcb);
    // Comes last, when this file no longer counts as open.
    CloseStoresWhenIdle(Reg());
    return kOk;
  });
}

int16_t io_read(FCB& fcb, int16_t key, int16_t lock) {
  return WithOpenFile(fcb, lock ? kTrLock : kTrRead, "io_read", key, 0, [&](auto& lk, OpenFile* of, int64_t& bm) {
    const KeyDef* kd = of->def->key(key);
    if (kd == nullptr || lock < 0 || lock > 2) {
      return Fail(kBadArgument, "file " + of->def->code + ": key " + std::to_string(key) + " or lock mode " +
                                    std::to_string(lock) + " not supported");
    }
    Row& row = ThreadRow();
    std::string why;
    // A locked read reads what is there now, never a held snapshot.
    int16_t st = of->db->FindByKey(*of->def, *kd, KeyBytes(*kd, fcb.Buffer), &row, &why, lock != 0);
    if (st == kNotFound) {
      Fail(st, NotFoundText(*of));
    } else if (st != kOk) {
      Fail(st, why);
    } else if (lock != 0) {
      // The key only finds the bookmark; the second read goes by bookmark, so a record whose key
      // was changed during the wait is still returned, with its new contents.
      st = LockAndReread(lk, fcb, &of, row.bm, lock == 1, &row,
                         [](const OpenFile& f) { return "record of " + f.def->code + " was deleted"; });
    }
    if (st == kOk) {
      // Buffer and current record change only on success; after a failed read io_rewrite still
      // aims at the earlier record.
      FillBuffer(fcb, *of, row.rec);
      of->current = row.bm;
      bm = row.bm;
    }
    return st;
  });
}

int16_t io_readrec(FCB& fcb, int32_t& bookmark, int16_t key, int16_t lock) {
  return WithOpenFile(fcb, lock ? kTrLock : kTrRead, "io_readrec", key, bookmark,
                      [&](auto& lk, OpenFile* of, int64_t&) {
    if (of->def->key(key) == nullptr || lock < 0 || lock > 2) {
      return Fail(kBadArgument, "file " + of->def->code + ": key " + std::to_string(key) + " or lock mode " +
                                    std::to_string(lock) + " not supported");
    }
    Row& row = ThreadRow();
    std::string why;
    // A bookmark of 0 or less is answered as not found without asking the store. Reading before
    // locking lets a missing record answer at once instead of waiting for a lock.
    int16_t st = bookmark > 0 ? of->db->FindByBookmark(*of->def, bookmark, &row, &why, lock != 0) : kNotFound;
    if (st == kOk && lock != 0) {
      st = LockAndReread(lk, fcb, &of, bookmark, lock == 1, &row, NotFoundText);
      // Must return here: the error text is already set, and of may be null if the file was closed
      // during the wait, which the branch below would dereference.
      if (st != kOk) return st;
    }
    if (st == kOk) {
      FillBuffer(fcb, *of, row.rec);
      of->current = row.bm;
    } else {
      Fail(st, st == kNotFound ? NotFoundText(*of) : why);
    }
    return st;
  });
}

ReadSnapshot::ReadSnapshot(const FCB& fcb) {
  auto lk = Enter();
  OpenFile* of = Resolve(fcb);
  // If the hold is refused, db_ stays empty and the destructor does nothing, so reads simply go on
  // without a shared snapshot.
  if (of != nullptr && of->db->HoldReads()) {
    db_ = of->db;
    pid_ = ::getpid();
  }
}

ReadSnapshot::~ReadSnapshot() {
  if (!db_) return;
  auto lk = Enter();
  if (::getpid() == pid_) {
    db_->ReleaseReads();
    db_.reset();  // under the mutex: the last holder of a closed store closes it
  } else {
    Reg().abandoned.push_back(std::move(db_));  // a forked child leaves the parent's connection alone
  }
}

int16_t io_get_bookmark(FCB& fcb, int32_t& bookmark) {
  return WithOpenFile(fcb, kTrBookmark, "io_get_bookmark", -1, 0, [&](auto&, OpenFile* of, int64_t& bm) {
    // No record is current until a read, add or rewrite by bookmark has set one, nor after
    // io_delrec has removed it.
    if (of->current <= 0) return Fail(kNoCurrent, "no current record of " + of->def->code);
    bookmark = static_cast<int32_t>(of->current);
    bm = bookmark;
    return kOk;
  });
}

int16_t io_add(FCB& fcb) {
  return WithOpenFile(fcb, kTrWrite, "io_add", -1, 0,
                      [&](auto&, OpenFile* of, int64_t& bm) { return Add(fcb, *of, 0, &bm); });
}

int16_t AddAt(FCB& fcb, int32_t bookmark) {
  return WithOpenFile(fcb, kTrAdmin, "AddAt", -1, 0, [&](auto&, OpenFile* of, int64_t& bm) {
    // Zero must be refused here because Add would take it as leave to choose a bookmark.
    if (bookmark <= 0) return Fail(kBadArgument, "bookmark must be positive");
    return Add(fcb, *of, bookmark, &bm);
  });
}

int16_t io_rewrite(FCB& fcb) {
  return WithOpenFile(fcb, kTrWrite, "io_rewrite", -1, 0, [&](auto&, OpenFile* of, int64_t& bm) {
    if (of->current <= 0) return Fail(kNoCurrent, "no current record of " + of->def->code);
    bm = of->current;
    return Rewrite(fcb, *of, bm);
  });
}

int16_t io_rewrec(FCB& fcb, int32_t& bookmark) {
  return WithOpenFile(fcb, kTrWrite, "io_rewrec", -1, bookmark, [&](auto&, OpenFile* of, int64_t&) {
    if (bookmark <= 0) return Fail(kNotFound, NotFoundText(*of));
    int16_t st = Rewrite(fcb, *of, bookmark);
    // Set only on success, so a refused rewrite keeps the earlier current record.
    if (st == kOk) of->current = bookmark;
    return st;
  });
}

int16_t io_unlock(FCB& fcb) {
  return WithOpenFile(fcb, kTrLock, "io_unlock", -1, 0, [](auto&, OpenFile* of, int64_t&) {
    // Releases every record lock this open file holds, not just the current record's; the file
    // stays open and keeps its position.
    for (int64_t bm : of->locked) of->lock_file.Unlock(of->def->lock_slot, bm);
    of->locked.clear();
    return kOk;
  });
}

int16_t io_delrec(FCB& fcb, int32_t& bookmark) {
  return WithOpenFile(fcb, kTrWrite, "io_delrec", -1, bookmark, [&](auto&, OpenFile* of, int64_t&) {
    if (bookmark <= 0) return Fail(kNotFound, NotFoundText(*of));
    int16_t st = CheckNotLockedElsewhere(*of, bookmark);
    if (st != kOk) return st;
    std::string why;
    st = of->db->Delete(*of->def, bookmark, &why);
    if (st != kOk) return Fail(st, why);
    // Without this a later io_rewrite would aim at the deleted row; now it answers kNoCurrent.
    // Deleting another record leaves the current one in place.
    if (of->current == bookmark) of->current = 0;
    // The lock is let go only after the delete, and only if this open file held it.
    if (of->locked.erase(bookmark)) of->lock_file.Unlock(of->def->lock_slot, bookmark);
    return kOk;
  });
}

}  // namespace nw::recfile
