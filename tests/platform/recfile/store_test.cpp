// The store's contract with its callers: statuses, connections and locations, bookmarks,
// reserved fields, traces and file permissions.
#include <sys/stat.h>

#include <functional>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "platform/host/trace.h"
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

// The tests call the store as its users do, connect, set up, open, read or write, close, and
// compare the status and buffer after each step. Two locations are filled with different contents:
// data/std holds UID, an empty STOP and a CONF with 41, while abc in the root holds AUD and a CONF
// with 7. The value read, or whether a file opens, therefore shows which location a block really
// uses. A connection's location is taken at the open, so later directory changes affect later
// opens.
constexpr char kFixture[] = R"(
@loc data std
@create STOP
UID 0/30=alice 60/10=secret1 155/10=AO1
UID 0/30=Bob 60/10=pw2 155/10=AO2
CONF 0/3=C00 378/6=n:41
@loc - abc
CONF 0/3=C00 378/6=n:7
AUD 0/20=first 20/6=n:1
)";

// The members are public because the lambdas in the status table reach them through a StoreTest
// reference, which protected access would not allow from a derived test class. Both connections
// start at data/std, and tests that need abc move db_ there.
class StoreTest : public ::testing::Test {
 public:
  void SetUp() override {
    FixtureResult loaded = LoadFixture(root_.path(), kFixture);
    ASSERT_TRUE(loaded.ok) << loaded.error;
    // The trailing backslash is part of the check: the root must be accepted with it.
    ASSERT_EQ(io_setAppPath(root_.path() + "\\"), kOk);
    ASSERT_EQ(io_connect(0, main_), kOk);
    ASSERT_EQ(io_setup(main_), kOk);
    ASSERT_EQ(io_connect(1, db_), kOk);
    ASSERT_EQ(io_setup(db_), kOk);
  }
  void TearDown() override {
    io_disconnect(1, db_);
    io_disconnect(0, main_);
  }
  FCB Open(std::string_view code, int16_t handle) {
    FCB fcb = MakeFcb(code, 0, handle);
    EXPECT_EQ(io_open(fcb, ""), kOk) << code << ": " << LastError();
    return fcb;
  }

  TempRoot root_;
  int16_t main_ = 0;
  int16_t db_ = 0;
};

TEST_F(StoreTest, StatusPerOperation) {
  struct Case {
    const char* name;
    std::function<int16_t(StoreTest&)> run;
    int16_t expected;
  };
  // The cases share one store without a reset between them. The add and the rewrites among them
  // are expected to fail, so the records stay as loaded. The status is kept in st before io_close,
  // whose own result would otherwise hide it.
  const std::vector<Case> cases = {
      {"read found", [](StoreTest& t) {
         FCB f = t.Open("UID", t.db_);
         Put(f, 0, 30, "alice");
         int16_t st = io_read(f, 0, 0);
         EXPECT_EQ(Get(f, 155, 10), "AO1");
         io_close(f);
         return st;
       }, kOk},
      {"read ignores letter case of text keys", [](StoreTest& t) {
         FCB f = t.Open("UID", t.db_);
         Put(f, 0, 30, "ALICE");
         int16_t st = io_read(f, 0, 0);
         // The key matches without regard to case, but the buffer gets the stored spelling, not
         // the one that was asked for.
         EXPECT_EQ(Get(f, 0, 30), "alice");
         io_close(f);
         return st;
       }, kOk},
      {"read not found leaves the buffer", [](StoreTest& t) {
         FCB f = t.Open("UID", t.db_);
         Put(f, 0, 30, "nobody");
         Put(f, 60, 10, "marker");
         // Copying the whole block keeps the buffer as it was before the read, so a change to a
         // single byte would be noticed.
         FCB before = f;
         int16_t st = io_read(f, 0, 0);
         EXPECT_EQ(std::memcmp(before.Buffer, f.Buffer, kBufferSize), 0);
         io_close(f);
         return st;
       }, kNotFound},
      {"duplicate unique key on add, whatever the case", [](StoreTest& t) {
         FCB f = t.Open("UID", t.db_);
         Put(f, 0, 30, "ALICE");
         int16_t st = io_add(f);
         io_close(f);
         return st;
       }, kDuplicate},
      {"rewrite onto another record's unique key", [](StoreTest& t) {
         FCB f = t.Open("UID", t.db_);
         Put(f, 0, 30, "alice");
         // This read makes alice the current record. Changing the key to bob then collides with
         // the stored Bob, since unique keys ignore case as well.
         io_read(f, 0, 0);
         Put(f, 0, 30, "bob");
         int16_t st = io_rewrite(f);
         io_close(f);
         return st;
       }, kDuplicate},
      {"re-open of an open block", [](StoreTest& t) {
         FCB f = t.Open("UID", t.db_);
         int16_t st = io_open(f, "");
         Put(f, 0, 30, "Bob");
         EXPECT_EQ(io_read(f, 0, 0), kOk);
         io_close(f);
         return st;
       }, kOk},
      {"close of a closed block", [](StoreTest& t) {
         FCB f = t.Open("UID", t.db_);
         io_close(f);
         return io_close(f);
       }, kNotOpen},
      {"stale reserved fields", [](StoreTest&) {
         // A block that was never opened may carry leftover bytes in its reserved fields, and
         // these must not pass for an open file.
         FCB f = MakeFcb("UID");
         f.Reserved1 = 12345;
         std::memset(f.Reserved3, 'x', kReserved3Size);
         return io_read(f, 0, 0);
       }, kNotOpen},
      {"copy of a block closed elsewhere", [](StoreTest& t) {
         FCB f = t.Open("UID", t.db_);
         // The copy carries the same reserved fields as the original, yet closing the original
         // ends both. Whether a block is open is thus not decided by its own bytes alone.
         FCB copy = f;
         io_close(f);
         return io_read(copy, 0, 0);
       }, kNotOpen},
      {"block whose code changed after the open", [](StoreTest& t) {
         FCB f = t.Open("UID", t.db_);
         // The name is four bytes padded with blanks and without a terminator. It is put back
         // before io_close so that the block matches its open again.
         std::memcpy(f.Name, "CONF", 4);
         int16_t st = io_read(f, 0, 0);
         std::memcpy(f.Name, "UID ", 4);
         io_close(f);
         return st;
       }, kNotOpen},
      {"code outside the catalogue", [](StoreTest& t) {
         FCB f = MakeFcb("CENS", 0, t.db_);
         return io_open(f, "");
       }, kOpenFailed},
      {"sub-file outside the catalogue", [](StoreTest& t) {
         FCB f = MakeFcb("PL", 3, t.db_);
         return io_open(f, "");
       }, kOpenFailed},
      {"name other than the code", [](StoreTest& t) {
         FCB f = MakeFcb("UID", 0, t.db_);
         return io_open(f, "UIDX");
       }, kOpenFailed},
      {"name equal to the code", [](StoreTest& t) {
         FCB f = MakeFcb("UID", 0, t.db_);
         // The name is compared without regard to case, so "uid" is accepted for UID.
         int16_t st = io_open(f, "uid");
         io_close(f);
         return st;
       }, kOk},
      {"file not created at the location", [](StoreTest& t) {
         // AUD is a known code and opens at abc, but the fixture creates no such file at data/std.
         FCB f = MakeFcb("AUD", 0, t.db_);
         return io_open(f, "");
       }, kOpenFailed},
      {"unknown handle", [](StoreTest&) {
         FCB f = MakeFcb("UID", 0, 31000);
         return io_open(f, "");
       }, kBadConnection},
      {"handle not set up", [](StoreTest&) {
         // A connected handle is not enough: without io_setup the open fails with the same status
         // as for an unknown handle.
         int16_t h = 0;
         io_connect(0, h);
         FCB f = MakeFcb("UID", 0, h);
         int16_t st = io_open(f, "");
         io_disconnect(0, h);
         return st;
       }, kBadConnection},
      {"key number the file lacks", [](StoreTest& t) {
         FCB f = t.Open("UID", t.db_);
         int16_t st = io_read(f, 3, 0);
         io_close(f);
         return st;
       }, kBadArgument},
      {"unknown lock mode", [](StoreTest& t) {
         FCB f = t.Open("UID", t.db_);
         int16_t st = io_read(f, 0, 3);
         io_close(f);
         return st;
       }, kBadArgument},
      {"bookmark without a current record", [](StoreTest& t) {
         FCB f = t.Open("UID", t.db_);
         int32_t bm = 0;
         int16_t st = io_get_bookmark(f, bm);
         io_close(f);
         return st;
       }, kNoCurrent},
      {"rewrite without a current record", [](StoreTest& t) {
         FCB f = t.Open("UID", t.db_);
         int16_t st = io_rewrite(f);
         io_close(f);
         return st;
       }, kNoCurrent},
      {"next without a scan", [](StoreTest& t) {
         // A missing scan is reported as the end and not as an error, so a loop that runs while
         // io_next returns kOk does nothing.
         FCB f = t.Open("UID", t.db_);
         int16_t st = io_next(f, 0);
         io_close(f);
         return st;
       }, kEndOfScan},
      {"readrec of a bookmark that never existed", [](StoreTest& t) {
         FCB f = t.Open("UID", t.db_);
         int32_t bm = 999;
         int16_t st = io_readrec(f, bm, 0);
         io_close(f);
         return st;
       }, kNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.run(*this), c.expected) << LastError();
  }
}

TEST_F(StoreTest, OpenWritesRecLenAndCloseIsHarmless) {
  FCB f = MakeFcb("CONF", 0, db_);
  f.RecLen = 9999;
  ASSERT_EQ(io_open(f, ""), kOk);
  // The open overwrites the caller's 9999 with the record length of CONF.
  EXPECT_EQ(f.RecLen, 1203);
  EXPECT_EQ(io_close(f), kOk);
  FCB never = MakeFcb("CONF");
  EXPECT_EQ(io_close(never), kNotOpen);
}

TEST_F(StoreTest, DisconnectIsHarmlessForUnknownClosedAndZeroHandles) {
  int16_t h = 0;
  ASSERT_EQ(io_connect(1, h), kOk);
  // Giving the wrong kind leaves the connection in place, which is why the next call with kind 1
  // still succeeds.
  EXPECT_EQ(io_disconnect(0, h), kBadConnection) << "wrong kind";
  EXPECT_EQ(io_disconnect(1, h), kOk);
  EXPECT_EQ(io_disconnect(1, h), kBadConnection);
  EXPECT_EQ(io_disconnect(0, 0), kBadConnection);
  EXPECT_EQ(io_setup(h), kBadConnection);
  EXPECT_EQ(io_connect(7, h), kBadConnection);
}

TEST_F(StoreTest, HandlesAreNotReused) {
  std::set<int16_t> seen = {main_, db_};
  for (int i = 0; i < 20; ++i) {
    int16_t h = 0;
    ASSERT_EQ(io_connect(i % 2, h), kOk);
    EXPECT_GT(h, 0);
    // Each handle is disconnected before the next is requested, so a number returned to a pool
    // would come back here. The set's insert reports false for a number it already holds,
    // including main_ and db_.
    EXPECT_TRUE(seen.insert(h).second) << "handle " << h << " came back";
    io_disconnect(i % 2, h);
  }
}

TEST_F(StoreTest, DisconnectClosesTheConnectionsFiles) {
  int16_t h = 0;
  ASSERT_EQ(io_connect(0, h), kOk);
  ASSERT_EQ(io_setup(h), kOk);
  FCB f = Open("UID", h);
  FCB g = Open("CONF", h);
  EXPECT_EQ(OpenFileCount(h), 2);
  ASSERT_EQ(io_disconnect(0, h), kOk);
  EXPECT_EQ(OpenFileCount(h), 0);
  // The blocks themselves were not touched by the disconnect, yet both now count as closed.
  EXPECT_EQ(io_read(f, 0, 0), kNotOpen);
  EXPECT_EQ(io_close(g), kNotOpen);
}

TEST_F(StoreTest, DirectoriesOutsideTheRootOrBadPrefixesAreRefused) {
  struct Case {
    const char* dir;
    const char* prefix;
    int16_t expected;
  };
  // Refused are parent steps, absolute and drive paths, "." or empty path parts, a blank inside a
  // name, a directory that does not exist, and prefixes that are empty, four letters long or
  // contain other signs. Accepted are the root itself as an empty directory, a trailing backslash,
  // upper case, and blanks around the names.
  const Case cases[] = {
      {"..", "std", kRefused},          {"/etc", "std", kRefused},
      {"\\data", "std", kRefused},      {"C:\\data", "std", kRefused},
      {"data\\..\\..", "std", kRefused}, {"data/./x", "std", kRefused},
      {"da ta", "std", kRefused},       {"data", "abcd", kRefused},
      {"data", "a/b", kRefused},        {"data", "a\\", kRefused},
      {"data", "", kRefused},           {"data", "a_b", kRefused},
      {"nosuchdir", "std", kRefused},   {"data//x", "std", kRefused},
      {"", "abc", kOk},                 {"DATA\\", "STD", kOk},
      {"  data ", " std ", kOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.dir) + " | " + c.prefix);
    // Starts each round from data/std, so that a location accepted in the round before is not
    // mistaken for the one that was kept.
    ASSERT_EQ(io_setDirectory(db_, "data", "std"), kOk);
    EXPECT_EQ(io_setDirectory(db_, c.dir, c.prefix), c.expected);
    if (c.expected != kOk) {
      // The old location is kept.
      FCB f = Open("UID", db_);
      io_close(f);
      // UID exists at data/std and not at abc, so the open above has shown the location. The error
      // text may not contain the root's path.
      std::string text = LastError();
      EXPECT_EQ(text.find(root_.path()), std::string::npos) << text;
    }
  }
  EXPECT_EQ(io_setDirectory(31000, "data", "std"), kBadConnection);
}

TEST_F(StoreTest, NewConnectionStartsAtTheStandardLocation) {
  // No directory has been set in this test, and UID is found at data/std alone, so a successful
  // open proves the starting location.
  FCB f = Open("UID", db_);
  Put(f, 0, 30, "bob");
  EXPECT_EQ(io_read(f, 0, 0), kOk);
  io_close(f);
}

TEST_F(StoreTest, AnOpenFileStaysAtTheLocationOfItsOpen) {
  FCB conf = Open("CONF", db_);
  ASSERT_EQ(io_setDirectory(db_, "", "abc"), kOk);
  Put(conf, 0, 3, "C00");
  ASSERT_EQ(io_read(conf, 0, 0), kOk);
  EXPECT_EQ(Get(conf, 378, 6), "000041") << "still the standard location's CONF";
  // A second block for the same code, opened after the change, gets the abc file while conf stays
  // on the first one.
  FCB other = Open("CONF", db_);
  Put(other, 0, 3, "C00");
  ASSERT_EQ(io_read(other, 0, 0), kOk);
  EXPECT_EQ(Get(other, 378, 6), "000007");
  // Moving the handle of an open block does not move the file either.
  conf.Handle = main_;
  ASSERT_EQ(io_read(conf, 0, 0), kOk);
  EXPECT_EQ(Get(conf, 378, 6), "000041");
  io_close(conf);
  io_close(other);
}

// A set opens as its blocks would one by one: each at its own connection's location, in order,
// up to the first that fails.
TEST_F(StoreTest, OpenSetOpensInOrderAndStopsAtTheFirstFailure) {
  ASSERT_EQ(io_setDirectory(db_, "", "abc"), kOk);
  FCB uid = MakeFcb("UID", 0, main_);
  FCB conf = MakeFcb("CONF", 0, db_);
  FCB main_conf = MakeFcb("CONF", 0, main_);
  FCB aud = MakeFcb("AUD", 0, main_);  // only at abc
  FCB stop = MakeFcb("STOP", 0, main_);
  FCB* set[] = {&uid, &conf, &main_conf, &aud, &stop};
  // Starts at a value the set cannot produce, so the check below shows that the call really wrote
  // the count.
  size_t opened = 99;
  EXPECT_EQ(io_open_set(set, &opened), kOpenFailed);
  // The count is also the index of the block that failed: entries 0 to 2 are open, and entry 3 is
  // aud, which main_ cannot find at data/std.
  EXPECT_EQ(opened, 3u);
  Put(conf, 0, 3, "C00");
  ASSERT_EQ(io_read(conf, 0, 0), kOk);
  EXPECT_EQ(Get(conf, 378, 6), "000007");
  Put(main_conf, 0, 3, "C00");
  ASSERT_EQ(io_read(main_conf, 0, 0), kOk);
  EXPECT_EQ(Get(main_conf, 378, 6), "000041");
  EXPECT_EQ(io_close(aud), kNotOpen);
  EXPECT_EQ(io_close(stop), kNotOpen) << "nothing after the failure is opened";

  // Opened again, a block that is open starts afresh; a connection that is not set up fails.
  aud.Handle = db_;
  EXPECT_EQ(io_open_set(set, &opened), kOk);
  EXPECT_EQ(opened, 5u);
  stop.Handle = 31000;
  // The call fails although stop was opened by the call before, because its handle is now one that
  // was not given out. The four blocks ahead of it are open.
  EXPECT_EQ(io_open_set(set, &opened), kBadConnection);
  EXPECT_EQ(opened, 4u);
  for (FCB* f : set) io_close(*f);
}

TEST_F(StoreTest, BookmarksAreStableAndNeverReused) {
  ASSERT_EQ(io_setDirectory(db_, "", "abc"), kOk);
  FCB aud = Open("AUD", db_);
  std::vector<int32_t> bms;
  for (int i = 2; i <= 4; ++i) {
    Put(aud, 20, 6, "00000" + std::to_string(i));
    Put(aud, 0, 20, "entry " + std::to_string(i));
    ASSERT_EQ(io_add(aud), kOk);
    int32_t bm = 0;
    ASSERT_EQ(io_get_bookmark(aud, bm), kOk);
    bms.push_back(bm);
  }
  EXPECT_LT(bms[0], bms[1]);
  EXPECT_LT(bms[1], bms[2]);

  int32_t bm = bms[1];
  ASSERT_EQ(io_readrec(aud, bm, 0), kOk);
  Put(aud, 0, 20, "changed");
  ASSERT_EQ(io_rewrec(aud, bm), kOk);
  // Blanks the field so that "changed" can come only from the record and not from what the buffer
  // still held.
  Put(aud, 0, 20, "");
  ASSERT_EQ(io_readrec(aud, bm, 0), kOk);
  EXPECT_EQ(Get(aud, 0, 20), "changed");
  EXPECT_EQ(Get(aud, 20, 6), "000003");

  // The highest bookmark is the telling one to delete: a store that took the largest remaining
  // number plus one would hand it out again.
  int32_t last = bms[2];
  ASSERT_EQ(io_delrec(aud, last), kOk);
  EXPECT_EQ(io_readrec(aud, last, 0), kNotFound);
  Put(aud, 20, 6, "000009");
  ASSERT_EQ(io_add(aud), kOk);
  int32_t fresh = 0;
  ASSERT_EQ(io_get_bookmark(aud, fresh), kOk);
  EXPECT_GT(fresh, last) << "a deleted bookmark is not given out again";

  Put(aud, 20, 6, "000500");
  ASSERT_EQ(AddAt(aud, 500), kOk);
  // The same buffer is accepted by io_add right afterwards, so the refusal comes from bookmark 500
  // being taken and not from the contents. The add that follows must then continue above 500.
  Put(aud, 20, 6, "000501");
  EXPECT_EQ(AddAt(aud, 500), kDuplicate);
  ASSERT_EQ(io_add(aud), kOk);
  ASSERT_EQ(io_get_bookmark(aud, fresh), kOk);
  EXPECT_GT(fresh, 500);
  io_close(aud);
}

TEST_F(StoreTest, TraceHasOneLinePerCallAndNoRecordContents) {
  host::TraceCapture capture;
  TRACE_Init();
  for (int16_t k = 0; k <= 8; ++k) TRACE_Enable(k, true);
  io_setTrace(true);
  FCB f = Open("UID", db_);
  Put(f, 0, 30, "alice");
  ASSERT_EQ(io_read(f, 0, 0), kOk);
  FCB missing = MakeFcb("AUD", 0, db_);
  EXPECT_EQ(io_open(missing, ""), kOpenFailed);
  io_close(f);
  // Trace settings outlive this test, so they are switched off again for tests that expect silence
  // in the same process.
  io_setTrace(false);
  TRACE_Init();

  EXPECT_TRUE(capture.contains("recfile: io_open UID status=0"));
  EXPECT_TRUE(capture.contains("recfile: io_read UID key=0 status=0 bm=1"));
  // 88 is the value of kOpenFailed. The failed call gets its trace line as well, with the file
  // code but no path.
  EXPECT_TRUE(capture.contains("recfile: io_open AUD status=88"));
  for (const std::string& line : capture.lines()) {
    EXPECT_EQ(line.find("secret1"), std::string::npos) << line;
    EXPECT_EQ(line.find("alice"), std::string::npos) << line;
  }
  // Taken after a later io_close, the text still describes the failed open of AUD. It names the
  // location relative to the root, data/std, and leaves the root's own path out.
  std::string error = LastError();
  EXPECT_NE(error.find("AUD"), std::string::npos) << error;
  EXPECT_NE(error.find("data/std"), std::string::npos) << error;
  EXPECT_EQ(error.find(root_.path()), std::string::npos) << error;
}

TEST_F(StoreTest, TraceIsQuietUntilSwitchedOn) {
  host::TraceCapture capture;
  FCB f = Open("UID", db_);
  io_close(f);
  for (const std::string& line : capture.lines()) {
    // Searching backwards from position 0 can match only at the start of the line, so this tests
    // for the prefix and ignores the word further on.
    EXPECT_EQ(line.rfind("recfile:", 0), std::string::npos) << line;
  }
}

TEST_F(StoreTest, StoreFilesAreReadableByTheirOwnerOnly) {
  FCB f = Open("UID", db_);
  Put(f, 0, 30, "alice");
  ASSERT_EQ(io_read(f, 0, 2), kOk);  // makes the lock file
  io_unlock(f);
  io_close(f);
  for (const char* name : {"/data/std.zdb", "/data/std.zdb-wal", "/data/std.zdb.locks",
                           "/abc.zdb"}) {
    struct stat st;
    std::string path = root_.path() + name;
    // A file that is not there is skipped, because which side files exist depends on what the
    // store has done so far.
    if (::stat(path.c_str(), &st) != 0) continue;
    // The mask covers the permissions of group and others: mode 0600 gives 0, while 0640 would
    // give 040 and fail.
    EXPECT_EQ(st.st_mode & 077, 0u) << name;
  }
}

TEST_F(StoreTest, DbTypeWorksWithoutAConnection) {
  EXPECT_EQ(io_db_type(), 1);
  SetDbType(4);
  EXPECT_EQ(io_db_type(), 4);
  // The type is shared by the process and not tied to a handle, so it is set back to the value
  // expected at the top.
  SetDbType(1);
}

}  // namespace
}  // namespace nw::recfile
