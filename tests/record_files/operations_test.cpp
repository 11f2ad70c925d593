// The record-store operations of both copies against a real store in a temporary folder:
// the status each leaves in vb_io_erc, bounds, connections, scans, locked updates, the refusal
// of a stale key after a failed field write, and the trace.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "automation/dates.h"
#include "calvexinary/error.h"
#include "platform/host/trace.h"
#include "platform/recfile/io.h"
#include "platform/recfile/status.h"
#include "record_files/store_fixture.h"

namespace nw::recordfiles {
namespace {

// Adds records to the store that the base fixture builds, with both copies working on one
// connection but with buffers of their own. The members are public because the case lambdas reach
// them through an OperationsTest reference from inside a derived test class, where protected
// access would not compile.
class OperationsTest : public testing::StoreTest {
 public:
  // Each line is a file code followed by offset/length=value pairs, matching the numbers in the
  // Field names. The values are picked for the tests: STOP is out of alphabetical order, F-1 has
  // two movements on its latest day, and two of the three FACT records share 167/8=5.
  std::string Records() const override {
    return R"(
UID 0/30=alice 60/10=secret1 155/10=AO1
UID 0/30=bob 60/10=pw2 155/10=AO2
CONF 0/3=C00 378/6=n:41 903/1=Y
AUD 0/20=first 20/6=n:1
DOCS 0/20=F-1 20/4=n:1 24/8=n:7 615/4=P1
DOCS 0/20=F-1 20/4=n:2 24/8=n:8 615/4=P1
MOVE 0/20=F-1 20/4=d:2007-03-09 24/4=0001 28/10=ROOM1 39/4=P1
MOVE 0/20=F-1 20/4=d:2008-05-01 24/4=0001 28/10=ROOM2 39/4=P1
MOVE 0/20=F-1 20/4=d:2008-05-01 24/4=0002 28/10=ROOM3 39/4=P1
MOVE 0/20=F-2 20/4=d:2006-01-01 24/4=0001 28/10=ROOM9 39/4=P1
STOP 0/20=AND
STOP 0/20=THE
STOP 0/20=OF
FACT 0/20=F-1 20/4=n:1 147/4=P1 167/8=n:5
FACT 0/20=F-1 20/4=n:2 147/4=P1 167/8=n:5
FACT 0/20=F-1 20/4=n:3 147/4=P1 167/8=n:6
)";
  }

  // Reads from the slot's buffer, not from the store, so it shows what the last read, scan step or
  // field write left there.
  Variant Get(Layer& l, Field f) {
    Variant v;
    l.vb_io_getfield(f, v);
    return v;
  }
};

TEST_F(OperationsTest, StatusOfEachOperation) {
  using T = OperationsTest;
  // run returns the status itself, since some cases must report one taken midway, before later
  // calls overwrite vb_io_erc.
  struct Case {
    const char* name;
    std::function<int16_t(T&)> run;
    int16_t expected;
  };
  const std::vector<Case> cases = {
      {"open", [](T& t) { t.cls_.vb_io_open(kUID, ""); return t.cls_.vb_io_erc(); }, 0},
      {"open by its own code", [](T& t) { t.mod_.vb_io_open(kUID, "UID"); return t.mod_.vb_io_erc(); }, 0},
      {"open a file the store does not know", [](T& t) { t.mod_.vb_io_open(kCENS, ""); return t.mod_.vb_io_erc(); },
       kOpenFailed},
      {"open under another name", [](T& t) { t.cls_.vb_io_open(kUID, "CONF"); return t.cls_.vb_io_erc(); },
       kOpenFailed},
      {"open on no connection", [](T& t) { t.cls_.vb_io_setHandle(kUID, 0); t.cls_.vb_io_open(kUID, "");
         return t.cls_.vb_io_erc(); }, recfile::kBadConnection},
      {"read found", [](T& t) {
         // The key is given in capitals while the record was loaded as "alice"; the read must find
         // it all the same.
         t.cls_.vb_io_open(kUID, "");
         t.cls_.vb_io_clearRecord(kUID);
         t.cls_.vb_io_setfield(Field::UID_0_30, Variant("ALICE"));
         t.cls_.vb_io_read(kUID, 0, 0);
         EXPECT_EQ(t.Get(t.cls_, Field::UID_155_10), Variant("AO1"));
         return t.cls_.vb_io_erc();
       }, 0},
      {"read missing", [](T& t) {
         t.mod_.vb_io_open(kUID, "");
         t.mod_.vb_io_setfield(Field::UID_0_30, Variant("carol"));
         t.mod_.vb_io_read(kUID, 0, 0);
         return t.mod_.vb_io_erc();
       }, recfile::kNotFound},
      {"read on a closed file", [](T& t) { t.mod_.vb_io_read(kUID, 0, 0); return t.mod_.vb_io_erc(); },
       recfile::kNotOpen},
      {"read by a key the file lacks", [](T& t) {
         t.mod_.vb_io_open(kUID, "");
         t.mod_.vb_io_read(kUID, 3, 0);
         return t.mod_.vb_io_erc();
       }, recfile::kBadArgument},
      {"add", [](T& t) {
         // The store already holds AUD number 1, so 2 is free. The cases run in order on one
         // store, and this record stays there for those that follow.
         t.mod_.vb_io_open(kAUD, "");
         t.mod_.vb_io_clearRecord(kAUD);
         t.mod_.vb_io_setfield(Field::AUD_20_6, Variant(int16_t{2}));
         t.mod_.vb_io_add(kAUD);
         return t.mod_.vb_io_erc();
       }, 0},
      {"add a duplicate key", [](T& t) {
         // Number 1 is taken by the loaded record. The text at 0/20 is blank here and "first"
         // there, and the add is still a duplicate, so a differing text does not make the record
         // unique.
         t.mod_.vb_io_open(kAUD, "");
         t.mod_.vb_io_clearRecord(kAUD);
         t.mod_.vb_io_setfield(Field::AUD_20_6, Variant(int16_t{1}));
         t.mod_.vb_io_add(kAUD);
         return t.mod_.vb_io_erc();
       }, recfile::kDuplicate},
      {"read locked by the other copy", [](T& t) {
         // The module copy holds the lock on "bob", so the class copy's read comes back with
         // kLocked. After the unlock the same read succeeds without the key being set again,
         // because the refused read left it in the buffer.
         t.mod_.vb_io_open(kUID, "");
         t.mod_.vb_io_setfield(Field::UID_0_30, Variant("bob"));
         t.mod_.vb_io_read(kUID, 0, 1);
         EXPECT_EQ(t.mod_.vb_io_erc(), 0);
         t.cls_.vb_io_open(kUID, "");
         t.cls_.vb_io_setfield(Field::UID_0_30, Variant("bob"));
         t.cls_.vb_io_read(kUID, 0, 2);
         // Kept aside because the reads and unlocks that follow replace the status.
         int16_t st = t.cls_.vb_io_erc();
         t.mod_.vb_io_unlock(kUID);
         EXPECT_EQ(t.mod_.vb_io_erc(), 0);
         t.cls_.vb_io_read(kUID, 0, 2);
         EXPECT_EQ(t.cls_.vb_io_erc(), 0);
         t.cls_.vb_io_unlock(kUID);
         return st;
       }, recfile::kLocked},
      {"rewrite with no current record", [](T& t) {
         // Opening a file does not make any record current, so there is nothing to rewrite until a
         // read or a scan step has succeeded.
         t.cls_.vb_io_open(kCONF, "");
         t.cls_.vb_io_rewrite(kCONF);
         return t.cls_.vb_io_erc();
       }, recfile::kNoCurrent},
      {"readrec of no record", [](T& t) {
         t.mod_.vb_io_open(kFACT, "");
         int32_t bm = 999;
         t.mod_.vb_io_readrec(kFACT, bm, 0);
         return t.mod_.vb_io_erc();
       }, recfile::kNotFound},
      {"next with no scan", [](T& t) {
         // Without a start, next reports the end of the scan, so a loop that runs while the status
         // is 0 ends at once.
         t.mod_.vb_io_open(kSTOP, "");
         t.mod_.vb_io_next(kSTOP, 0);
         return t.mod_.vb_io_erc();
       }, recfile::kEndOfScan},
      {"get_bookmark with no current record", [](T& t) {
         t.cls_.vb_io_open(kSTOP, "");
         int32_t bm = 0;
         t.cls_.vb_io_get_bookmark(kSTOP, bm);
         return t.cls_.vb_io_erc();
       }, recfile::kNoCurrent},
      {"close", [](T& t) { t.cls_.vb_io_open(kUID, ""); t.cls_.vb_io_close(kUID); return t.cls_.vb_io_erc(); }, 0},
      {"close twice", [](T& t) {
         t.cls_.vb_io_open(kUID, "");
         t.cls_.vb_io_close(kUID);
         t.cls_.vb_io_close(kUID);
         return t.cls_.vb_io_erc();
       }, recfile::kNotOpen},
      {"endstart", [](T& t) { t.mod_.vb_io_open(kSTOP, ""); t.mod_.vb_io_endstart(kSTOP); return t.mod_.vb_io_erc(); },
       0},
      {"setup of an unknown handle", [](T& t) { t.mod_.vb_io_setup(999); return t.mod_.vb_io_erc(); },
       recfile::kBadConnection},
      {"setDirectory of the standard location", [](T& t) {
         t.mod_.vb_io_setDirectory(t.handle_, "data", "std");
         return t.mod_.vb_io_erc();
       }, 0},
      {"setDirectory outside the root", [](T& t) {
         t.mod_.vb_io_setDirectory(t.handle_, "..\\other", "std");
         return t.mod_.vb_io_erc();
       }, recfile::kRefused},
      {"setDirectory with a bad prefix", [](T& t) {
         // The folder is the accepted one, so the refusal here is down to the slash in the prefix.
         t.cls_.vb_io_setDirectory(t.handle_, "data", "a/b");
         return t.cls_.vb_io_erc();
       }, recfile::kRefused},
  };
  for (const Case& c : cases) {
    // Neither success nor any expected status is -1, so an operation that forgets to set its
    // status cannot pass on a value left by the case before.
    mod_.set_vb_io_erc(-1);
    cls_.set_vb_io_erc(-1);
    EXPECT_EQ(c.run(*this), c.expected) << c.name;
    // The count is that of the class copy, the smaller table, so the index is valid in both. The
    // files are closed below the layer, which leaves vb_io_erc alone, and results are ignored
    // because few of these slots are open.
    for (int16_t s = 1; s < cls_.slots(); ++s) {
      recfile::io_close(cls_.block(s));
      recfile::io_close(mod_.block(s));
    }
    // The case without a connection sets the UID handle to 0. Unless it is put back, later
    // class-copy cases that open UID would fail with kBadConnection.
    cls_.vb_io_setAllHandles(handle_);
  }
}

TEST_F(OperationsTest, SlotOutOfRange) {
  struct Case {
    Layer* layer;
    int16_t slot;
  };
  // One slot past each end of each table: 0 to 76 for the module copy, 0 to 63 for the class copy.
  for (const Case& c : {Case{&mod_, 77}, Case{&mod_, -1}, Case{&cls_, 64}, Case{&cls_, -1}}) {
    // A bad slot raises before any status is stored, so the 42 must still be there after both
    // calls.
    c.layer->set_vb_io_erc(42);
    try {
      c.layer->vb_io_open(c.slot, "");
      ADD_FAILURE() << c.slot;
    } catch (const ComError& e) {
      EXPECT_EQ(e.number(), kErrSubscriptRange);
    }
    int32_t bm = 1;
    EXPECT_THROW(c.layer->vb_io_readrec(c.slot, bm, 0), ComError);
    EXPECT_EQ(c.layer->vb_io_erc(), 42);
  }
  // Slot 0 is a slot like any other: no code, so the store refuses to open it.
  mod_.block(0).Handle = handle_;
  // Setting all handles passes over slot 0, so it is given the connection by hand; otherwise the
  // missing connection would be reported instead of the missing code.
  mod_.vb_io_open(0, "");
  EXPECT_EQ(mod_.vb_io_erc(), kOpenFailed);
}

TEST_F(OperationsTest, Connections) {
  Layer cls(Copy::kClass);
  // 77 and 5 are markers. The failed connect must leave 77 in place; the successful one must
  // replace it in slots 1 to 63 and leave the 5 in slot 0.
  cls.vb_io_setAllHandles(77);
  cls.block(0).Handle = 5;
  int16_t h = 0;
  cls.vb_io_connect(9, h);  // no such kind
  EXPECT_EQ(cls.vb_io_erc(), kNoConnection);
  EXPECT_EQ(cls.block(1).Handle, 77);
  cls.vb_io_connect(1, h);
  EXPECT_EQ(cls.vb_io_erc(), 0);
  EXPECT_NE(h, 0);
  EXPECT_EQ(cls.block(0).Handle, 5);
  EXPECT_EQ(cls.block(1).Handle, h);
  EXPECT_EQ(cls.block(63).Handle, h);
  // A disconnect with the wrong kind is refused and the connection lives on, which is why the next
  // call, with kind 1, can still succeed.
  cls.vb_io_disconnect(0, h);  // wrong kind
  EXPECT_NE(cls.vb_io_erc(), 0);
  cls.vb_io_disconnect(1, h);
  EXPECT_EQ(cls.vb_io_erc(), 0);
  // Using the handle once more proves that the connection is really gone.
  cls.vb_io_setup(h);
  EXPECT_EQ(cls.vb_io_erc(), recfile::kBadConnection);
  EXPECT_EQ(cls.vb_io_db_type(), recfile::io_db_type());
}

// The three scan patterns the callers use.
TEST_F(OperationsTest, Scans) {
  // Latest movement of a file: the key's date part is MaxDate and its sequence "9999".
  for (Layer* l : {&mod_, &cls_}) {
    Open(*l, kMOVE);
    struct Want {
      const char* file;
      Variant room;
    };
    // F-1 has two movements on 2008-05-01, so the sequence decides: 0002, ROOM3. F-2 has a single,
    // older one, and must not be answered with a movement of F-1.
    for (const Want& w : {Want{"F-1", Variant("ROOM3")}, Want{"F-2", Variant("ROOM9")}}) {
      l->vb_io_clearRecord(kMOVE);
      l->vb_io_setfield(Field::MOVE_0_20, Variant(w.file));
      l->vb_io_setfield(Field::MOVE_39_4, Variant("P1"));
      l->vb_io_setfield(Field::MOVE_20_4, l->MaxDate());
      l->vb_io_setfield(Field::MOVE_24_4, Variant("9999"));
      // The buffer now holds a key above every movement of this file, and no record matches it
      // exactly. The start only sets the position; the next that follows brings the closest record
      // below it into the buffer.
      l->vb_io_start(kMOVE, 0, 0, 1);
      ASSERT_EQ(l->vb_io_erc(), 0);
      l->vb_io_next(kMOVE, 0);
      ASSERT_EQ(l->vb_io_erc(), 0);
      EXPECT_EQ(Get(*l, Field::MOVE_0_20), Variant(w.file));
      EXPECT_EQ(Get(*l, Field::MOVE_28_10), w.room);
      l->vb_io_endstart(kMOVE);
    }
    l->vb_io_close(kMOVE);
  }

  // Stop words from a key of one blank.
  Open(cls_, kSTOP);
  cls_.vb_io_clearRecord(kSTOP);
  // A blank sorts before the letters, so the scan begins ahead of the first word.
  cls_.vb_io_setfield(Field::STOP_0_20, Variant(" "));
  cls_.vb_io_start(kSTOP, 0, -1, 1025);
  ASSERT_EQ(cls_.vb_io_erc(), 0);
  std::vector<std::string> words;
  // The first next is made before the test, since start delivers no record. The loop ends on any
  // non-zero status, so the check after it is needed to tell the true end from a failure.
  for (cls_.vb_io_next(kSTOP, 0); cls_.vb_io_erc() == 0; cls_.vb_io_next(kSTOP, 0)) {
    words.push_back(Get(cls_, Field::STOP_0_20).str());
  }
  EXPECT_EQ(cls_.vb_io_erc(), recfile::kEndOfScan);
  // Loaded as AND, THE, OF; the scan returns them in key order.
  EXPECT_EQ(words, (std::vector<std::string>{"AND", "OF", "THE"}));
  cls_.vb_io_endstart(kSTOP);

  // Actions that follow one predecessor: a range on key 2, then a scan of it.
  Open(mod_, kFACT);
  mod_.vb_io_clearRecord(kFACT);
  // The range is taken from the key in the buffer, so the field must be set before startRange, and
  // startRange called before start. Value 5 admits documents 1 and 2; document 3 has 6 and stays
  // out.
  mod_.vb_io_setfield(Field::FACT_167_8, Variant(int16_t{5}));
  mod_.vb_io_startRange(kFACT, 2);
  ASSERT_EQ(mod_.vb_io_erc(), 0);
  mod_.vb_io_start(kFACT, 2, 0, 1025);
  ASSERT_EQ(mod_.vb_io_erc(), 0);
  std::vector<int32_t> docs;
  for (mod_.vb_io_next(kFACT, 2); mod_.vb_io_erc() == 0; mod_.vb_io_next(kFACT, 2)) {
    docs.push_back(Get(mod_, Field::FACT_20_4).lng());
  }
  EXPECT_EQ(docs, (std::vector<int32_t>{1, 2}));
  mod_.vb_io_endstart(kFACT);
}

// Read with lock, change, rewrite, unlock; and bookmarks: readrec and rewrec.
TEST_F(OperationsTest, Updates) {
  Open(mod_, kCONF);
  mod_.vb_io_clearRecord(kCONF);
  mod_.vb_io_setfield(Field::CONF_0_3, Variant("C00"));
  // The lock is taken with the read and held until after the rewrite, so that no other user can
  // read 41 in between and hand out the same next number.
  mod_.vb_io_read(kCONF, 0, 1);
  ASSERT_EQ(mod_.vb_io_erc(), 0);
  Variant seq = Get(mod_, Field::CONF_378_6);
  EXPECT_EQ(seq, Variant(int32_t{41}));
  // Changes the buffer alone: 41 becomes 42, and the store sees it only at the rewrite.
  mod_.vb_io_setfield(Field::CONF_378_6, Variant(seq.lng() + 1));
  mod_.vb_io_rewrite(kCONF);
  EXPECT_EQ(mod_.vb_io_erc(), 0);
  mod_.vb_io_unlock(kCONF);
  EXPECT_EQ(mod_.vb_io_erc(), 0);

  Open(cls_, kCONF);
  // The class copy has its own buffer, so the 42 can reach it only through the store. The
  // lower-case key must find C00 as well.
  cls_.vb_io_setfield(Field::CONF_0_3, Variant("c00"));
  cls_.vb_io_read(kCONF, 0, 0);
  ASSERT_EQ(cls_.vb_io_erc(), 0);
  EXPECT_EQ(Get(cls_, Field::CONF_378_6), Variant(int32_t{42}));
  // A rewrite stores the whole record, so fields that were not changed survive because the read
  // had filled the buffer first.
  EXPECT_EQ(Get(cls_, Field::CONF_903_1), Variant("Y"));

  Open(cls_, kDOCS);
  // Key 1 finds a document by the number at 24/8; 8 belongs to document 2 of F-1.
  cls_.vb_io_setfield(Field::DOCS_24_8, Variant(int16_t{8}));
  cls_.vb_io_read(kDOCS, 1, 0);
  ASSERT_EQ(cls_.vb_io_erc(), 0);
  int32_t bm = 0;
  // The bookmark names the current record, so it can be taken only after a successful read. It
  // then serves rewrec, readrec and delrec without any key.
  cls_.vb_io_get_bookmark(kDOCS, bm);
  ASSERT_EQ(cls_.vb_io_erc(), 0);
  cls_.vb_io_setfield(Field::DOCS_588_10, Variant("REG-8"));
  cls_.vb_io_rewrec(kDOCS, bm);
  EXPECT_EQ(cls_.vb_io_erc(), 0);
  // Blanks the buffer so that the values checked below must come from readrec.
  cls_.vb_io_clearRecord(kDOCS);
  cls_.vb_io_readrec(kDOCS, bm, 0);
  ASSERT_EQ(cls_.vb_io_erc(), 0);
  EXPECT_EQ(Get(cls_, Field::DOCS_588_10), Variant("REG-8"));
  EXPECT_EQ(Get(cls_, Field::DOCS_20_4), Variant(int32_t{2}));
  cls_.vb_io_delrec(kDOCS, bm);
  EXPECT_EQ(cls_.vb_io_erc(), 0);
  // A bookmark does not keep its record alive: once the record is deleted, it answers kNotFound.
  cls_.vb_io_readrec(kDOCS, bm, 0);
  EXPECT_EQ(cls_.vb_io_erc(), recfile::kNotFound);
}

// A field write that fails leaves the old key in the buffer; the operation that would use it
// fails instead of answering for another record.
TEST_F(OperationsTest, FailedFieldWriteFailsTheNextKeyedCall) {
  // Class copy: the failure is only recorded in ErrorCode, which callers do not look at.
  Open(cls_, kDOCS);
  // This first read leaves a valid key, 7, in the buffer. It is the stale key that the next read
  // would use if it were not refused.
  cls_.vb_io_setfield(Field::DOCS_24_8, Variant(int16_t{7}));
  cls_.vb_io_read(kDOCS, 1, 0);
  ASSERT_EQ(cls_.vb_io_erc(), 0);
  {
    host::TraceCapture trace;
    // Nine digits do not fit the eight of the field, so the buffer still says 7. Without the
    // refusal the read would succeed and return document 1, which the caller did not ask for.
    cls_.vb_io_setfield(Field::DOCS_24_8, Variant(int32_t{123456789}));
    EXPECT_EQ(cls_.ErrorCode(), kSetFieldFailed);
    cls_.vb_io_read(kDOCS, 1, 0);
    EXPECT_EQ(cls_.vb_io_erc(), kFieldNotSet);
    EXPECT_TRUE(trace.contains("vb_io_read on DOCS refused"));
  }
  // The refusal is for that one call; a key set afresh reads again.
  cls_.vb_io_setfield(Field::DOCS_24_8, Variant(int16_t{8}));
  // The refused read used up the failure, so 8 is looked up normally and gives document 2.
  cls_.vb_io_read(kDOCS, 1, 0);
  EXPECT_EQ(cls_.vb_io_erc(), 0);
  EXPECT_EQ(Get(cls_, Field::DOCS_20_4), Variant(int32_t{2}));

  // A later accepted write of the refused field clears the refusal; of another field, not.
  cls_.vb_io_setfield(Field::DOCS_632_6, Variant(int32_t{1234567}));
  // Seven digits were too many for this six-digit field; 2 fits, and writing it takes back the
  // failure recorded for the field.
  cls_.vb_io_setfield(Field::DOCS_632_6, Variant(int16_t{2}));
  cls_.vb_io_setfield(Field::DOCS_24_8, Variant(int16_t{8}));
  cls_.vb_io_read(kDOCS, 1, 0);
  EXPECT_EQ(cls_.vb_io_erc(), 0);
  // This time 632/6 is not written again. Setting 24/8 correctly does not make up for it, so the
  // read is refused.
  cls_.vb_io_setfield(Field::DOCS_632_6, Variant(int32_t{1234567}));
  cls_.vb_io_setfield(Field::DOCS_24_8, Variant(int16_t{8}));
  cls_.vb_io_read(kDOCS, 1, 0);
  EXPECT_EQ(cls_.vb_io_erc(), kFieldNotSet);
  // Nor does a refusal outlive closing and opening the file again.
  cls_.vb_io_setfield(Field::DOCS_632_6, Variant(int32_t{1234567}));
  // Closing or opening must drop the pending failure, or the first keyed call on the reopened file
  // would be refused.
  cls_.vb_io_close(kDOCS);
  Open(cls_, kDOCS);
  cls_.vb_io_setfield(Field::DOCS_24_8, Variant(int16_t{8}));
  cls_.vb_io_read(kDOCS, 1, 0);
  EXPECT_EQ(cls_.vb_io_erc(), 0);

  // The same for a write of the record, and for a scan's start.
  cls_.vb_io_setfield(Field::DOCS_632_6, Variant(int32_t{1234567}));
  // The read just before left a current record, so kFieldNotSet, not kNoCurrent, is the answer.
  // Otherwise the old field value would be written back as if it were new.
  cls_.vb_io_rewrite(kDOCS);
  EXPECT_EQ(cls_.vb_io_erc(), kFieldNotSet);
  Open(cls_, kMOVE);
  cls_.vb_io_setfield(Field::MOVE_20_4, Variant::Null());  // a date field takes Null as no date
  // The text field does not accept Null, unlike the date field above, and this write is what makes
  // the start fail.
  cls_.vb_io_setfield(Field::MOVE_0_20, Variant::Null());
  cls_.vb_io_start(kMOVE, 0, 0, 1);
  EXPECT_EQ(cls_.vb_io_erc(), kFieldNotSet);

  // Module copy: the codec raises; a caller that goes on anyway is refused too.
  Open(mod_, kUID);
  mod_.vb_io_setfield(Field::UID_0_30, Variant("alice"));
  mod_.vb_io_read(kUID, 0, 0);
  ASSERT_EQ(mod_.vb_io_erc(), 0);
  EXPECT_THROW(mod_.vb_io_setfield(Field::UID_0_30, Variant::Null()), ComError);
  // Here the caller has swallowed the exception. The buffer still holds "alice", so the read would
  // find a record if the failure were not remembered.
  mod_.vb_io_read(kUID, 0, 0);
  EXPECT_EQ(mod_.vb_io_erc(), kFieldNotSet);
  // Clearing the record starts afresh, and so does the next run of the module copy.
  EXPECT_THROW(mod_.vb_io_setfield(Field::UID_0_30, Variant::Null()), ComError);
  mod_.vb_io_clearRecord(kUID);
  mod_.vb_io_setfield(Field::UID_0_30, Variant("bob"));
  mod_.vb_io_read(kUID, 0, 0);
  EXPECT_EQ(mod_.vb_io_erc(), 0);
  EXPECT_THROW(mod_.vb_io_setfield(Field::UID_0_30, Variant::Null()), ComError);
  // Set-up of the file table drops the pending failure but keeps the buffer and the handle. The
  // read therefore still finds "bob" without the key being set again.
  mod_.vb_io_initFileTable();
  mod_.vb_io_read(kUID, 0, 0);
  EXPECT_EQ(mod_.vb_io_erc(), 0);
}

TEST_F(OperationsTest, TraceCarriesNoRecordContents) {
  host::TraceCapture trace;
  mod_.vb_io_initTrace();
  Open(mod_, kUID);
  mod_.vb_io_setfield(Field::UID_0_30, Variant("alice"));
  mod_.vb_io_read(kUID, 0, 0);
  // Both the stored value, secret1, and this new one contain "secret", so the single search below
  // covers what is read and what is written.
  mod_.vb_io_setfield(Field::UID_60_10, Variant("newsecret"));
  mod_.vb_io_rewrite(kUID);
  mod_.vb_io_close(kUID);
  mod_.vb_io_setTrace(false);
  recfile::TRACE_Init();
  // Shows first that the calls were traced at all; with no lines captured, the loop below would
  // pass without checking anything.
  EXPECT_TRUE(trace.contains("io_read UID"));
  EXPECT_TRUE(trace.contains("io_rewrite UID"));
  for (const std::string& line : trace.lines()) {
    EXPECT_EQ(line.find("secret"), std::string::npos) << line;
    EXPECT_EQ(line.find("alice"), std::string::npos) << line;
  }
}

TEST_F(OperationsTest, WordIndexCalls) {
  // The index calls rely on these three files being open in the class copy. Once THES is closed,
  // vb_index_open reports a non-zero status instead of raising; the module copy has no such call
  // and raises.
  Open(cls_, kMATR);
  Open(cls_, kWORD);
  Open(cls_, kTHES);
  EXPECT_EQ(cls_.vb_index_begin(-1, 0), 0);
  EXPECT_EQ(cls_.vb_index_open(), 0);
  EXPECT_EQ(cls_.vb_index_close(), 0);
  cls_.vb_io_close(kTHES);
  EXPECT_NE(cls_.vb_index_open(), 0);
  EXPECT_THROW(mod_.vb_index_open(), ComError);
}

}  // namespace
}  // namespace nw::recordfiles
