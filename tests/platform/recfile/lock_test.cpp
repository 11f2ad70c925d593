// Record locks between open files, threads and processes.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "platform/recfile/admin.h"
#include "platform/recfile/catalog.h"
#include "platform/recfile/fixture.h"
#include "platform/recfile/io.h"
#include "platform/recfile/status.h"
#include "platform/recfile/test_store.h"

namespace nw::recfile {
namespace {

using testing::Get;
using testing::LastError;
using testing::MakeFcb;
using testing::Put;

// Sets open files against each other over the same few records, through two connections, a helper
// thread or a forked process, and checks who gets a lock, who waits and who is refused. Lock mode
// 0 reads without regard to locks, 1 waits for the holder for about five seconds, and 2 answers at
// once. A lock must end with an unlock, a close, a disconnect or the death of its process. The
// last test looks at the lock's byte in the side file itself.
constexpr char kFixture[] = R"(
@loc data std
UID 0/30=alice 60/10=old
UID 0/30=bob 60/10=pw
CONF 0/3=C00 378/6=n:41
)";

class LockTest : public testing::TwoConnections {
 protected:
  LockTest() : TwoConnections(kFixture) {}
  FCB Open(std::string_view code, int16_t handle) {
    FCB fcb = MakeFcb(code, 0, handle);
    EXPECT_EQ(io_open(fcb, ""), kOk) << code << ": " << LastError();
    return fcb;
  }
  // The user's name goes into the key field of the caller's buffer first, so the read finds that
  // record and, when it succeeds, replaces what the buffer held.
  static int16_t ReadUser(FCB& f, const char* user, int16_t lock) {
    Put(f, 0, 30, user);
    return io_read(f, 0, lock);
  }
};

TEST_F(LockTest, LockTwoAnswersLockedAtOnceAndGuardsRewrites) {
  FCB mine = Open("UID", a_);
  FCB theirs = Open("UID", b_);
  ASSERT_EQ(ReadUser(mine, "alice", 2), kOk);
  EXPECT_EQ(ReadUser(mine, "alice", 2), kOk) << "the holder may lock again";
  EXPECT_EQ(ReadUser(theirs, "alice", 2), kLocked);
  EXPECT_EQ(ReadUser(theirs, "bob", 2), kOk) << "other records are free";
  io_unlock(theirs);
  // This read also makes alice the current record, which the rewrite and the bookmark call below
  // work on.
  ASSERT_EQ(ReadUser(theirs, "alice", 0), kOk) << "a plain read ignores locks";
  Put(theirs, 60, 10, "sneaky");
  EXPECT_EQ(io_rewrite(theirs), kLocked);
  int32_t bm = 0;
  ASSERT_EQ(io_get_bookmark(theirs, bm), kOk);
  EXPECT_EQ(io_rewrec(theirs, bm), kLocked);
  EXPECT_EQ(io_delrec(theirs, bm), kLocked);

  Put(mine, 60, 10, "new");
  // The holder's own lock does not stand in the way of its rewrite, and it lasts until the unlock
  // on the next line.
  ASSERT_EQ(io_rewrite(mine), kOk);
  ASSERT_EQ(io_unlock(mine), kOk);
  ASSERT_EQ(ReadUser(theirs, "alice", 2), kOk);
  EXPECT_EQ(Get(theirs, 60, 10), "new");
  io_unlock(theirs);
  io_close(mine);
  io_close(theirs);
}

TEST_F(LockTest, LockOneWaitsForTheHolderAndReadsItsRewrite) {
  FCB holder = Open("CONF", a_);
  FCB waiter = Open("CONF", b_);
  Put(holder, 0, 3, "C00");
  ASSERT_EQ(io_read(holder, 0, 1), kOk);
  // Rewrites and unlocks from a second thread, because this one is blocked in the waiting read by
  // then. The rewrite comes before the unlock, so the waiter cannot get the old value.
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Put(holder, 378, 6, "000042");
    io_rewrite(holder);
    io_unlock(holder);
  });
  auto start = std::chrono::steady_clock::now();
  Put(waiter, 0, 3, "C00");
  int16_t st = io_read(waiter, 0, 1);
  auto waited = std::chrono::steady_clock::now() - start;
  // Joined before any assertion: ASSERT returns from the test, and destroying a thread that is
  // still joinable ends the program.
  release.join();
  ASSERT_EQ(st, kOk) << LastError();
  // Less than the 200 ms of the sleep, as the helper may have begun it before the clock was
  // started.
  EXPECT_GE(waited, std::chrono::milliseconds(150));
  EXPECT_EQ(Get(waiter, 378, 6), "000042") << "the waiter reads the holder's rewrite";
  io_unlock(waiter);
  io_close(holder);
  io_close(waiter);
}

TEST_F(LockTest, AWaiterWhoseRecordWasDeletedKeepsNoLock) {
  for (const bool by_bookmark : {false, true}) {
    SCOPED_TRACE(by_bookmark ? "io_readrec" : "io_read");
    FCB holder = Open("UID", a_);
    FCB waiter = Open("UID", b_);
    ASSERT_EQ(ReadUser(holder, "bob", 2), kOk);
    int32_t bm = 0;
    ASSERT_EQ(io_get_bookmark(holder, bm), kOk);
    // The record is deleted while still locked and unlocked after that, so the waiter gets its
    // turn only when the record is gone.
    std::thread remove([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      // The delete and the waiting read each work on a copy, so bm still holds the old place for
      // AddAt.
      int32_t gone = bm;
      io_delrec(holder, gone);
      io_unlock(holder);
    });
    int32_t wanted = bm;
    const int16_t st = by_bookmark ? io_readrec(waiter, wanted, 0, 1) : ReadUser(waiter, "bob", 1);
    remove.join();
    EXPECT_EQ(st, kNotFound) << LastError();
    // The record comes back at its bookmark: nobody may still hold it.
    Put(holder, 0, 30, "bob");
    ASSERT_EQ(AddAt(holder, bm), kOk) << LastError();
    // The waiter's file is still open here, so no close can have released a lock it left behind.
    EXPECT_EQ(ReadUser(holder, "bob", 2), kOk) << "the waiter let its lock go";
    io_unlock(holder);
    io_close(holder);
    io_close(waiter);
  }
}

TEST_F(LockTest, LockOneGivesUpAfterAboutFiveSeconds) {
  FCB holder = Open("CONF", a_);
  FCB waiter = Open("CONF", b_);
  Put(holder, 0, 3, "C00");
  ASSERT_EQ(io_read(holder, 0, 1), kOk);
  auto start = std::chrono::steady_clock::now();
  Put(waiter, 0, 3, "C00");
  EXPECT_EQ(io_read(waiter, 0, 1), kLocked);
  auto waited = std::chrono::steady_clock::now() - start;
  // The bounds are wide on purpose: the wait is only about five seconds, and a busy machine may
  // stretch it.
  EXPECT_GE(waited, std::chrono::milliseconds(4500));
  EXPECT_LT(waited, std::chrono::milliseconds(8000));
  io_close(holder);
  io_close(waiter);
}

TEST_F(LockTest, LocksEndWithCloseAndDisconnect) {
  FCB other = Open("UID", b_);
  {
    FCB mine = Open("UID", a_);
    ASSERT_EQ(ReadUser(mine, "alice", 2), kOk);
    ASSERT_EQ(ReadUser(other, "alice", 2), kLocked);
    io_close(mine);
    EXPECT_EQ(ReadUser(other, "alice", 2), kOk);
    io_unlock(other);
  }
  {
    int16_t h = 0;
    ASSERT_EQ(io_connect(0, h), kOk);
    ASSERT_EQ(io_setup(h), kOk);
    FCB mine = Open("UID", h);
    ASSERT_EQ(ReadUser(mine, "alice", 2), kOk);
    ASSERT_EQ(ReadUser(other, "alice", 2), kLocked);
    // The file is still open at this point, so it is the disconnect alone that must release its
    // lock.
    ASSERT_EQ(io_disconnect(0, h), kOk);
    EXPECT_EQ(ReadUser(other, "alice", 2), kOk);
    io_unlock(other);
  }
  io_close(other);
}

TEST_F(LockTest, LocksEndWhenTheHoldingProcessDies) {
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(ready[0]);
    // The child makes a connection of its own after the fork instead of using one inherited from
    // the parent.
    int16_t h = 0;
    // Stays 'E' if any step fails; 'L' is sent only once the lock is held. The child then pauses,
    // so the lock lasts until the kill.
    char answer = 'E';
    if (io_connect(0, h) == kOk && io_setup(h) == kOk) {
      FCB f = MakeFcb("UID", 0, h);
      if (io_open(f, "") == kOk && ReadUser(f, "alice", 2) == kOk) answer = 'L';
    }
    if (::write(ready[1], &answer, 1) != 1) ::_exit(1);
    ::pause();
    ::_exit(0);
  }
  ::close(ready[1]);
  char answer = 0;
  ASSERT_EQ(::read(ready[0], &answer, 1), 1);
  ::close(ready[0]);
  ASSERT_EQ(answer, 'L');
  FCB mine = Open("UID", a_);
  EXPECT_EQ(ReadUser(mine, "alice", 2), kLocked);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  // The child has been reaped by now, so the system has already dropped its locks and a read that
  // does not wait must succeed.
  EXPECT_EQ(ReadUser(mine, "alice", 2), kOk);
  io_unlock(mine);
  io_close(mine);
}

// A record's byte on the lock side file comes from its file's code and sub-file and its
// bookmark alone, never from the catalogue's order, so a process of another build finds the
// lock where this one took it. Every file of the catalogue has a place of its own.
TEST_F(LockTest, ARecordLockSitsWhereItsCodeAndBookmarkPutIt) {
  FCB mine = Open("UID", a_);
  ASSERT_EQ(ReadUser(mine, "bob", 2), kOk);
  int32_t bm = 0;
  ASSERT_EQ(io_get_bookmark(mine, bm), kOk);
  std::string side;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root_.path()))
    if (e.path().extension() == ".locks") side = e.path().string();
  ASSERT_FALSE(side.empty());
  const int fd = ::open(side.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // Asks whether a write lock on this one byte would meet another's lock; the kernel sets the type
  // to F_UNLCK when it would not. The structure must start zeroed, as this call demands a zero
  // l_pid.
  auto held = [fd](uint64_t offset) {
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(offset);
    fl.l_len = 1;
    return ::fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
  };
  // With blank as 0 and A as 1, UID is 21, 9, 4, 0, which makes 1076182 in base 37; times 1024
  // that is this slot.
  constexpr uint64_t kUidSlot = 1102010368;  // U, I, D, blank in base 37; sub-file 0
  // The slot fills the upper 32 bits and the bookmark the lower. The cast to unsigned keeps a
  // negative bookmark from spreading its sign into the slot.
  EXPECT_TRUE(held(kUidSlot << 32 | static_cast<uint32_t>(bm)));
  EXPECT_FALSE(held(kUidSlot << 32 | static_cast<uint32_t>(bm + 1)));
  ::close(fd);

  // A set drops duplicates, so the sizes agree only if no two files share a slot.
  std::set<uint32_t> slots;
  for (const FileDef& def : Catalog()) slots.insert(def.lock_slot);
  EXPECT_EQ(slots.size(), Catalog().size());
}

}  // namespace
}  // namespace nw::recfile
