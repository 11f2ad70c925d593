// The four scan patterns callers rely on, read-ahead that still sees rewrites, and the
// descending movement keys.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "platform/recfile/admin.h"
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
using testing::TempRoot;

// The tests load this text into a temporary store and walk it the way callers do: a key goes into
// the block's buffer, io_start positions on it, and io_next replaces the buffer with record after
// record until kEndOfScan. The records are listed out of key order, so the expected sequences come
// from the keys and not from insertion. Range and prefix scans set their bound with a call of
// their own before io_start. The later tests change records while a scan is under way.
constexpr char kFixture[] = R"(
@loc data std
MOVE 0/20=F-1 39/4=1 20/4=d:2007-01-05 24/4=0001 28/10=OLD
MOVE 0/20=F-1 39/4=1 20/4=d:2007-03-09 24/4=0002 28/10=LATEST
MOVE 0/20=F-1 39/4=1 20/4=d: 24/4=0001 28/10=UNDATED
MOVE 0/20=F-1 39/4=1 20/4=d:2007-03-09 24/4=0001 28/10=MID
MOVE 0/20=F-1 39/4=2 20/4=d:2008-01-01 24/4=0001 28/10=PART2
MOVE 0/20=F-0 39/4=1 20/4=d:2009-01-01 24/4=0001 28/10=FILE0
MOVE 0/20=f-3 39/4=1 20/4=d:2006-01-01 24/4=0001 28/10=LOWER
DOMV 0/8=n:7 8/4=d:2001-01-01 12/4=0001 27/20=DOC-OLD
DOMV 0/8=n:7 8/4=d:2001-02-01 12/4=0001 27/20=DOC-NEW
DOMV 0/8=n:8 8/4=d:2005-02-01 12/4=0001 27/20=DOC-8
CONT 0/8=n:1 8/3=n:3 11/500=third
CONT 0/8=n:2 8/3=n:1 11/500=next-box
CONT 0/8=n:1 8/3=n:1 11/500=first
CONT 0/8=n:1 8/3=n:2 11/500=second
STOP 0/20=THE
STOP 0/20=x:01424C4F57
STOP 0/20=AND
STOP 0/20=of
@loc - abc
@bm 10
FACT 0/20=F-1 147/4=1 20/4=n:1 167/8=n:0
@bm 11
FACT 0/20=F-1 147/4=1 20/4=n:2 167/8=n:10
@bm 12
FACT 0/20=F-1 147/4=1 20/4=n:3 167/8=n:13
@bm 13
FACT 0/20=F-1 147/4=1 20/4=n:4 167/8=n:10
@bm 14
FACT 0/20=F-1 147/4=1 20/4=n:5 167/8=n:0
@bm 15
FACT 0/20=F-1 147/4=1 20/4=n:6 167/8=n:10
@bm 16
FACT 0/20=F-1 147/4=1 20/4=n:7 167/8=n:11
)";

// The store is filled before the connection is made, and io_setup precedes the first open because
// an open on a handle that is not set up fails. Tests that use FACT first move db_ to the abc
// location.
class ScanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FixtureResult loaded = LoadFixture(root_.path(), kFixture);
    ASSERT_TRUE(loaded.ok) << loaded.error;
    ASSERT_EQ(io_setAppPath(root_.path()), kOk);
    ASSERT_EQ(io_connect(1, db_), kOk);
    ASSERT_EQ(io_setup(db_), kOk);
  }
  void TearDown() override { io_disconnect(1, db_); }
  // Checks with EXPECT because GoogleTest's ASSERT macros return without a value, which does not
  // compile in a function that returns an FCB.
  FCB Open(std::string_view code) {
    FCB fcb = MakeFcb(code, 0, db_);
    EXPECT_EQ(io_open(fcb, ""), kOk) << code << ": " << LastError();
    return fcb;
  }

  TempRoot root_;
  int16_t db_ = 0;
};

// Start at number + MaxDate + "9999" and take exactly one record.
TEST_F(ScanTest, MovementLookupYieldsTheLatestMovementFirst) {
  struct Case {
    const char* file;
    const char* part;
    int16_t status;
    const char* found_file;
    const char* destination;
  };
  // Letter case is ignored, so f-0 finds F-0. A start without an exact match goes on to the next
  // key: F-1 has parts 1 and 2 but no part 3, so the scan lands on f-3. Nothing follows F-9, and
  // there io_start still succeeds and io_next reports the end.
  const Case cases[] = {
      {"F-1", "1", kOk, "F-1", "LATEST"},
      {"F-1", "2", kOk, "F-1", "PART2"},
      {"F-1", "3", kOk, "f-3", "LOWER"},  // another item: the caller rejects it
      {"f-0", "1", kOk, "F-0", "FILE0"},
      {"F-3", "1", kOk, "f-3", "LOWER"},
      {"F-9", "1", kEndOfScan, "", ""},
  };
  FCB move = Open("MOVE");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + "/" + c.part);
    Put(move, 0, 20, c.file);
    Put(move, 39, 4, c.part);
    // The date is stored as four binary bytes, 99 99 12 31 for 9999-12-31, so it is copied raw.
    // Dates descend in this key, which puts the greatest date ahead of the item's records and
    // makes the first io_next return the newest.
    const char max_date[4] = {99, 99, 12, 31};
    std::memcpy(move.Buffer + 20, max_date, 4);
    Put(move, 24, 4, "9999");
    ASSERT_EQ(io_start(move, 0, 0, 1), kOk);
    EXPECT_EQ(io_next(move, 0), c.status);
    if (c.status == kOk) {
      EXPECT_EQ(Get(move, 0, 20), c.found_file);
      EXPECT_EQ(Get(move, 28, 10), c.destination);
    }
    io_endstart(move);
  }
  // The whole item in key order: newest first, same-day sequences high to low, no date last.
  Put(move, 0, 20, "F-1");
  Put(move, 39, 4, "1");
  std::memcpy(move.Buffer + 20, "\x63\x63\x0C\x1F", 4);
  Put(move, 24, 4, "9999");
  ASSERT_EQ(io_start(move, 0, 0, 1), kOk);
  // The loop stops at part 2, whose key follows the last record of part 1. LATEST precedes MID on
  // the same day because sequence 0002 sorts before 0001, and the empty date counts as the lowest.
  std::vector<std::string> order;
  while (io_next(move, 0) == kOk && Get(move, 39, 4) == "1") order.push_back(Get(move, 28, 10));
  io_endstart(move);
  EXPECT_EQ(order, (std::vector<std::string>{"LATEST", "MID", "OLD", "UNDATED"}));
  io_close(move);

  FCB domv = Open("DOMV");
  Put(domv, 0, 8, "00000007");
  std::memcpy(domv.Buffer + 8, "\x63\x63\x0C\x1F", 4);
  Put(domv, 12, 4, "9999");
  ASSERT_EQ(io_start(domv, 0, 0, 1), kOk);
  ASSERT_EQ(io_next(domv, 0), kOk);
  EXPECT_EQ(Get(domv, 27, 20), "DOC-NEW");
  io_endstart(domv);
  io_close(domv);
}

TEST_F(ScanTest, BoxContentsComeInSectionOrderThenTheNextBox) {
  FCB cont = Open("CONT");
  Put(cont, 0, 8, "00000001");
  Put(cont, 8, 3, "001");
  ASSERT_EQ(io_read(cont, 0, 0), kOk);
  EXPECT_EQ(Get(cont, 11, 500), "first");
  // The scan starts from the key now in the buffer and includes that record, so "first" is
  // returned again.
  ASSERT_EQ(io_start(cont, 0, 0, 1), kOk);
  std::vector<std::string> seen;
  while (io_next(cont, 0) == kOk) seen.push_back(Get(cont, 0, 11) + ":" + Get(cont, 11, 500));
  io_endstart(cont);
  EXPECT_EQ(seen, (std::vector<std::string>{"00000001001:first", "00000001002:second",
                                            "00000001003:third", "00000002001:next-box"}));
  io_close(cont);
}

TEST_F(ScanTest, PrefixScanKeepsToTheKeysThatStartAlike) {
  FCB cont = Open("CONT");
  struct Case {
    const char* from;
    int16_t length;
    std::vector<std::string> expected;
  };
  // The length limits where the scan ends, not where it starts: from 00000001002 with length 8,
  // section 001 is left out although it shares the prefix. With length 1 the prefix is "0", which
  // box 1 shares too, but the start at 00000002 leaves one record.
  const Case cases[] = {
      {"00000001000", 8, {"00000001001", "00000001002", "00000001003"}},  // one box, whatever its sections
      {"00000001002", 8, {"00000001002", "00000001003"}},                 // from inside the prefix on
      {"00000001002", 11, {"00000001002"}},                               // the whole key: that record
      {"00000000000", 8, {}},                                             // no box 0
      {"00000002", 1, {"00000002001"}},                                   // ends with the store
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + "/" + std::to_string(c.length));
    std::memset(cont.Buffer, ' ', kBufferSize);
    Put(cont, 0, 11, c.from);
    ASSERT_EQ(io_startPrefix(cont, 0, c.length), kOk);
    // 1025 is forward mode 1 plus the flag 1024, which holds the scan to a bound set beforehand.
    // io_startPrefix therefore has to run before io_start.
    ASSERT_EQ(io_start(cont, 0, 0, 1025), kOk);
    std::vector<std::string> seen;
    int16_t st;
    while ((st = io_next(cont, 0)) == kOk) seen.push_back(Get(cont, 0, 11));
    EXPECT_EQ(st, kEndOfScan);
    io_endstart(cont);
    EXPECT_EQ(seen, c.expected);
  }
  EXPECT_EQ(io_startPrefix(cont, 0, 0), kBadArgument);
  io_close(cont);
}

TEST_F(ScanTest, StopWordScanStartsAtTheBlankKey) {
  FCB stop = Open("STOP");
  Put(stop, 0, 20, " ");
  // The blank key sorts before the letters but after the entry whose first byte is 01, so that
  // entry is passed over. With no bound set, mode 1025 runs to the end of the file.
  ASSERT_EQ(io_start(stop, 0, -1, 1025), kOk);
  std::vector<std::string> words;
  while (io_next(stop, 0) == kOk) words.push_back(Get(stop, 0, 20));
  EXPECT_EQ(io_next(stop, 0), kEndOfScan) << "the end stays the end";
  io_endstart(stop);
  EXPECT_EQ(words, (std::vector<std::string>{"AND", "of", "THE"}));
  io_close(stop);
}

TEST_F(ScanTest, RangeScanYieldsOnlyFollowersWhileTheyAreRewritten) {
  ASSERT_EQ(io_setDirectory(db_, "", "abc"), kOk);
  FCB fact = Open("FACT");
  std::memset(fact.Buffer, ' ', kBufferSize);
  Put(fact, 167, 8, "00000010");
  ASSERT_EQ(io_startRange(fact, 2), kOk);
  ASSERT_EQ(io_start(fact, 2, 0, 1025), kOk);
  std::vector<int32_t> followers;
  while (io_next(fact, 0) == kOk) {
    int32_t bm = 0;
    ASSERT_EQ(io_get_bookmark(fact, bm), kOk);
    followers.push_back(bm);
    // The value at 167 stays 10, so the rewritten record keeps its place in the range and is not
    // met a second time.
    Put(fact, 143, 4, "ACTV");
    ASSERT_EQ(io_rewrec(fact, bm), kOk);
  }
  io_endstart(fact);
  EXPECT_EQ(followers, (std::vector<int32_t>{11, 13, 15}));
  for (int32_t bm : {11, 13, 15}) {
    ASSERT_EQ(io_readrec(fact, bm, 0), kOk);
    EXPECT_EQ(Get(fact, 143, 4), "ACTV");
  }
  int32_t other = 12;
  ASSERT_EQ(io_readrec(fact, other, 0), kOk);
  EXPECT_EQ(Get(fact, 143, 4), "");

  // Without the range flag the scan runs on past the followers.
  Put(fact, 167, 8, "00000010");
  ASSERT_EQ(io_startRange(fact, 2), kOk);
  ASSERT_EQ(io_start(fact, 2, 0, 1), kOk);
  int n = 0;
  while (io_next(fact, 2) == kOk) ++n;
  // Three records hold 10, then come bookmark 16 with 11 and bookmark 12 with 13; the two with 0
  // lie before the start.
  EXPECT_EQ(n, 5);
  io_endstart(fact);
  io_close(fact);
}

TEST_F(ScanTest, FailedStartsLeaveNoScan) {
  ASSERT_EQ(io_setDirectory(db_, "", "abc"), kOk);
  FCB fact = Open("FACT");
  EXPECT_EQ(io_start(fact, 1, 0, 1), kBadArgument) << "FACT has no key 1";
  // After a refused start io_next reports the end, so a loop that runs while it returns kOk stops
  // at once.
  EXPECT_EQ(io_next(fact, 0), kEndOfScan);
  EXPECT_EQ(io_start(fact, 0, 0, 0), kBadArgument) << "backward scans are not offered";
  EXPECT_EQ(io_next(fact, 0), kEndOfScan);
  ASSERT_EQ(io_startRange(fact, 0), kOk);
  EXPECT_EQ(io_start(fact, 2, 0, 1025), kBadArgument) << "range set on another key";
  EXPECT_EQ(io_next(fact, 0), kEndOfScan);
  io_close(fact);
}

TEST_F(ScanTest, ScanSeesRewritesMadeWhileItRuns) {
  // Round 0 rewrites the third record after one record has been returned, round 1 after two, just
  // before it is due. The round number in the text keeps round 0's leftover value from passing in
  // round 1.
  for (int rewrite_after = 0; rewrite_after < 2; ++rewrite_after) {
    SCOPED_TRACE(rewrite_after);
    FCB cont = Open("CONT");
    FCB writer = Open("CONT");
    Put(cont, 0, 11, "00000001001");
    ASSERT_EQ(io_start(cont, 0, 0, 1), kOk);
    std::vector<std::string> seen;
    for (int i = 0; i < 4; ++i) {
      if (i == rewrite_after + 1) {
        Put(writer, 0, 11, "00000001003");
        ASSERT_EQ(io_read(writer, 0, 0), kOk);
        Put(writer, 11, 500, "third v" + std::to_string(rewrite_after));
        ASSERT_EQ(io_rewrite(writer), kOk);
      }
      ASSERT_EQ(io_next(cont, 0), kOk);
      seen.push_back(Get(cont, 11, 500));
    }
    EXPECT_EQ(seen[2], "third v" + std::to_string(rewrite_after));
    io_endstart(cont);
    io_close(cont);
    io_close(writer);
  }
}

// Another process's writes show from the scan's next read-ahead on; the first record of a scan
// is read alone, so what follows it is fresh.
TEST_F(ScanTest, ScanSeesRewritesOfAnotherProcessBeyondItsFirstRecord) {
  FCB cont = Open("CONT");
  Put(cont, 0, 11, "00000001001");
  ASSERT_EQ(io_start(cont, 0, 0, 1), kOk);
  ASSERT_EQ(io_next(cont, 0), kOk);
  EXPECT_EQ(Get(cont, 11, 500), "first");

  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child opens the store by location instead of using the inherited db_, and leaves through
  // _exit so that destructors and exit handlers copied from the parent do not run.
  if (child == 0) {
    FCB w = MakeFcb("CONT");
    bool ok = OpenAt(Location{root_.path(), "data", "std"}, w) == kOk;
    Put(w, 0, 11, "00000001003");
    ok = ok && io_read(w, 0, 0) == kOk;
    Put(w, 11, 500, "third from child");
    ok = ok && io_rewrite(w) == kOk;
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_EQ(io_next(cont, 0), kOk);
  EXPECT_EQ(Get(cont, 11, 500), "second");
  ASSERT_EQ(io_next(cont, 0), kOk);
  EXPECT_EQ(Get(cont, 11, 500), "third from child");
  io_endstart(cont);
  io_close(cont);
}

}  // namespace
}  // namespace nw::recfile
