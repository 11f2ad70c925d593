// Reads held in one snapshot: what the holder sees, and that nobody else's reads or writes end
// up inside it.
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <thread>

#include <gtest/gtest.h>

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

// The tests hold a ReadSnapshot on one block while a forked child or a second thread changes the
// same two users, then compare what each side reads. A child has its own connection and sees
// committed data, so it serves both as the outside writer and as the proof that a write was
// committed. The order of reads and writes matters, because the holder's first read fixes the
// moment it sees.
constexpr char kSnapshotUsers[] = R"(
@loc data std
UID 0/30=alice 60/10=old
UID 0/30=bob 60/10=old
)";

class SnapshotTest : public testing::TwoConnections {
 protected:
  SnapshotTest() : TwoConnections(kSnapshotUsers) {}
  FCB Open(int16_t handle) {
    FCB fcb = MakeFcb("UID", 0, handle);
    EXPECT_EQ(io_open(fcb, ""), kOk) << LastError();
    return fcb;
  }
  // The user's field as a read with the lock mode finds it ("" when the read fails).
  static std::string Field(FCB& f, const char* user, int16_t lock = 0) {
    Put(f, 0, 30, user);
    if (io_read(f, 0, lock) != kOk) return "";
    std::string value = Get(f, 60, 10);
    if (lock != 0) io_unlock(f);
    return value;
  }
  static int16_t Rewrite(FCB& f, const char* user, const char* value) {
    Put(f, 0, 30, user);
    // The read makes the record current, which io_rewrite requires, and fills the buffer so that
    // the other fields are written back unchanged.
    if (int16_t st = io_read(f, 0, 0); st != kOk) return st;
    Put(f, 60, 10, value);
    return io_rewrite(f);
  }
  // Runs `body` in a child process with connections of its own; its answer is the exit code.
  int InChild(const std::function<int(FCB&)>& body) {
    pid_t child = ::fork();
    if (child == 0) {
      int16_t h = 0;
      // Exit codes 90 and 91 tell a failed connection or open apart from the body's own answer,
      // which is 0 for success in these tests.
      if (io_connect(0, h) != kOk || io_setup(h) != kOk) ::_exit(90);
      FCB f = MakeFcb("UID", 0, h);
      if (io_open(f, "") != kOk) ::_exit(91);
      ::_exit(body(f));
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // The comparison runs in the child because an exit code cannot carry the text back: 0 means the
  // value matched, 1 that it did not.
  int ChildSees(const char* user, const char* value) {
    return InChild([&](FCB& f) { return Field(f, user) == value ? 0 : 1; });
  }
};

TEST_F(SnapshotTest, HolderSeesOneMomentUntilItWritesLocksOrLetsGo) {
  FCB f = Open(a_);
  {
    const ReadSnapshot snapshot(f);
    ASSERT_EQ(Field(f, "alice"), "old");
    ASSERT_EQ(InChild([](FCB& c) { return Rewrite(c, "alice", "theirs"); }), 0);
    EXPECT_EQ(Field(f, "alice"), "old") << "the holder's reads share one snapshot";
    EXPECT_EQ(Field(f, "alice", 2), "theirs") << "a locked read reads what is there now";
    EXPECT_EQ(Field(f, "alice"), "theirs") << "the next read begins a new snapshot";

    ASSERT_EQ(InChild([](FCB& c) { return Rewrite(c, "alice", "later"); }), 0);
    // The child has changed alice since the holder's snapshot began, so this also shows that the
    // holder can write after the store has moved on.
    ASSERT_EQ(Rewrite(f, "bob", "mine"), kOk) << LastError();
    EXPECT_EQ(ChildSees("bob", "mine"), 0) << "the holder's write is committed at once";
    EXPECT_EQ(Field(f, "alice"), "later") << "a write ends the snapshot";
    ASSERT_EQ(InChild([](FCB& c) { return Rewrite(c, "alice", "last"); }), 0);
  }
  EXPECT_EQ(Field(f, "alice"), "last") << "after the release every read is fresh";
  io_close(f);
}

TEST_F(SnapshotTest, OtherThreadsNeitherWriteNorReadInsideTheHoldersSnapshot) {
  FCB mine = Open(a_);
  FCB theirs = Open(b_);  // same store, so the same connection
  const ReadSnapshot snapshot(mine);
  ASSERT_EQ(Field(mine, "alice"), "old");
  // The holder has already read "old", so a thread that read inside the holder's snapshot would
  // get "old" and not "outside".
  ASSERT_EQ(InChild([](FCB& c) { return Rewrite(c, "alice", "outside"); }), 0);

  std::string seen;
  int16_t written = -1;
  std::thread other([&] {
    const ReadSnapshot refused(theirs);  // the store's reads are held by another thread
    seen = Field(theirs, "alice");
    written = Rewrite(theirs, "bob", "thread");
  });
  // Joining first makes seen and written complete before they are checked on this thread.
  other.join();
  EXPECT_EQ(seen, "outside") << "another thread reads what is there now";
  ASSERT_EQ(written, kOk) << LastError();
  EXPECT_EQ(ChildSees("bob", "thread"), 0) << "another thread's write is committed while the snapshot is held";
  EXPECT_EQ(Field(mine, "bob"), "thread");
  io_close(theirs);
  io_close(mine);
}

}  // namespace
}  // namespace nw::recfile
