// Storage that fails under the store: each write or sync in turn is made to fail, and every
// call answers 0 or 30, acknowledged changes stay, nothing is half-written, and the store
// reads on.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "platform/recfile/fixture.h"
#include "platform/recfile/io.h"
#include "platform/recfile/status.h"
#include "platform/recfile/test_store.h"
#include "support/fault_vfs.h"

namespace nw::recfile {
namespace {

using testing::Get;
using testing::LastError;
using testing::MakeFcb;
using testing::Put;
using testing::TempRoot;

constexpr char kFixture[] = R"(
@loc data std
UID 0/30=alice 60/10=secret1 155/10=AO1
UID 0/30=bob 60/10=pw2 155/10=AO2
)";

// What one user's record holds, read afresh: "" when it is not there.
std::string Password(int16_t handle, const char* user) {
  FCB f = MakeFcb("UID", 0, handle);
  EXPECT_EQ(io_open(f, ""), kOk) << LastError();
  Put(f, 0, 30, user);
  const int16_t st = io_read(f, 0, 0);
  EXPECT_TRUE(st == kOk || st == kNotFound) << st;
  std::string password = st == kOk ? Get(f, 60, 10) + "/" + Get(f, 155, 10) : "";
  io_close(f);
  return password;
}

TEST(StorageFaults, EachFailedWriteOrSyncAnswers30AndLeavesWholeRecords) {
  test::FaultyFiles faults;
  int points = 0;
  for (int n = 1;; ++n) {
    SCOPED_TRACE(n);
    TempRoot root;
    FixtureResult loaded = LoadFixture(root.path(), kFixture);
    ASSERT_TRUE(loaded.ok) << loaded.error;
    ASSERT_EQ(io_setAppPath(root.path() + "\\"), kOk);
    int16_t handle = 0;
    ASSERT_EQ(io_connect(0, handle), kOk);
    ASSERT_EQ(io_setup(handle), kOk);

    // An add, a rewrite and a delete, each in its own transaction.
    faults.FailAt(n);
    FCB f = MakeFcb("UID", 0, handle);
    ASSERT_EQ(io_open(f, ""), kOk);
    Put(f, 0, 30, "carol");
    Put(f, 60, 10, "new3");
    Put(f, 155, 10, "AO3");
    const int16_t added = io_add(f);
    Put(f, 0, 30, "alice");
    int16_t read = io_read(f, 0, 0);
    Put(f, 60, 10, "changed1");
    Put(f, 155, 10, "AO9");
    const int16_t rewritten = read == kOk ? io_rewrite(f) : read;
    Put(f, 0, 30, "bob");
    read = io_read(f, 0, 0);
    int32_t bm = 0;
    if (read == kOk) io_get_bookmark(f, bm);
    const int16_t deleted = read == kOk ? io_delrec(f, bm) : read;
    io_close(f);
    const bool fired = faults.fired();
    faults.FailAt(0);
    for (int16_t st : {added, rewritten, deleted}) EXPECT_TRUE(st == kOk || st == kStorageError) << st;
    EXPECT_EQ(added == kOk && rewritten == kOk && deleted == kOk, !fired);

    // Read afresh: each record whole, old or new; what was acknowledged is there.
    ASSERT_EQ(io_disconnect(0, handle), kOk);
    ASSERT_EQ(io_connect(0, handle), kOk);
    ASSERT_EQ(io_setup(handle), kOk);
    const std::string carol = Password(handle, "carol"), alice = Password(handle, "alice"),
                      bob = Password(handle, "bob");
    EXPECT_TRUE(carol == "new3/AO3" || (carol.empty() && added != kOk)) << carol;
    EXPECT_TRUE(alice == "changed1/AO9" || (alice == "secret1/AO1" && rewritten != kOk)) << alice;
    EXPECT_TRUE(bob.empty() || (bob == "pw2/AO2" && deleted != kOk)) << bob;
    ASSERT_EQ(io_disconnect(0, handle), kOk);
    if (!fired) break;
    ++points;
  }
  // The writes and syncs of three transactions were each made to fail once.
  EXPECT_GE(points, 9);
}

}  // namespace
}  // namespace nw::recfile
