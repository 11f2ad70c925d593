// The file table: slot codes, buffer procedures, bounds, and the independence of the copies.
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "calvexinary/error.h"
#include "record_files/layer.h"
#include "support/error_number.h"

namespace nw::recordfiles {
namespace {

using test::ErrorNumberOf;

// Name has no terminator and may hold NULs, so the string is built with an explicit length. An
// unnamed slot therefore gives four NULs, not an empty string, and blanks that pad a code are
// kept.
std::string NameOf(const Layer& l, int16_t slot) { return std::string(l.block(slot).Name, recfile::kNameSize); }

TEST(FileTableTest, InitFileTable) {
  Layer mod(Copy::kModule);
  Layer cls(Copy::kClass);
  ASSERT_EQ(mod.slots(), 77);
  ASSERT_EQ(cls.slots(), 64);
  // Before set-up every field is zero.
  EXPECT_EQ(NameOf(mod, 5), std::string(4, '\0'));
  // Values are planted before set-up. Handle and RecLen of slot 5 must survive it, while the 7 in
  // slot 28's SubFile must be overwritten, as the table below expects 1 there.
  mod.block(5).Handle = 9;
  mod.block(5).RecLen = 482;
  mod.block(28).SubFile = 7;
  mod.vb_io_initFileTable();
  cls.vb_io_initFileTable();

  // One slot with its expected name in each copy. An empty string means the slot exists but has no
  // code, which is compared as four NULs.
  struct Case {
    int16_t slot;
    const char* module;  // Name in the module copy
    const char* cls;     // Name in the class copy (nullptr: no such slot)
    int16_t subfile;
  };
  const std::string nul(4, '\0');
  const std::vector<Case> cases = {
      {1, "FACT", "FACT", 0}, {7, "CONF", "CONF", 0}, {18, "PL  ", "PL  ", 0},
      {27, "PL  ", "PL  ", 2}, {28, "PL  ", "PL  ", 1}, {24, "UID ", "UID ", 0},
      {55, "STOP", "STOP", 0}, {62, "RSDV", "RSDV", 0}, {63, "SLCT", "", 0},
      {70, "COP1", nullptr, 0}, {73, "SEC ", nullptr, 0}, {74, "", nullptr, 0},
      {76, "", nullptr, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NameOf(mod, c.slot), *c.module ? std::string(c.module) : nul) << c.slot;
    EXPECT_EQ(mod.block(c.slot).SubFile, c.subfile) << c.slot;
    // Slots from 64 on exist in the module copy alone, so the class copy must not be asked for
    // them: block() raises there.
    if (c.cls) {
      EXPECT_EQ(NameOf(cls, c.slot), *c.cls ? std::string(c.cls) : nul) << c.slot;
      EXPECT_EQ(cls.block(c.slot).SubFile, c.subfile) << c.slot;
    }
  }
  EXPECT_EQ(NameOf(mod, 0), nul);
  // Buffer, Handle and RecLen keep what they held.
  EXPECT_EQ(mod.block(5).Handle, 9);
  EXPECT_EQ(mod.block(5).RecLen, 482);
}

TEST(FileTableTest, HandlesAndFind) {
  Layer mod(Copy::kModule);
  Layer cls(Copy::kClass);
  // Setting all handles starts at slot 1 and runs to the last slot; slot 0 keeps its zero.
  mod.vb_io_setAllHandles(12);
  EXPECT_EQ(mod.block(0).Handle, 0);
  EXPECT_EQ(mod.block(1).Handle, 12);
  EXPECT_EQ(mod.block(76).Handle, 12);
  cls.vb_io_setAllHandles(3);
  // Slot 7 gets a handle of its own, so the 3 that getHandle returns below shows that a change to
  // a single slot does not alter its answer.
  cls.vb_io_setHandle(7, 4);
  EXPECT_EQ(cls.block(0).Handle, 0);
  EXPECT_EQ(cls.block(63).Handle, 3);
  EXPECT_EQ(cls.block(7).Handle, 4);
  EXPECT_EQ(cls.vb_io_getHandle(), 3);

  // The search compares the whole four-character name and minds case. Slots 18, 27 and 28 all hold
  // "PL  ", and the lowest one is returned. An empty code finds nothing, although slots without a
  // name exist.
  cls.vb_io_initFileTable();
  EXPECT_EQ(cls.vb_io_findFile("PL"), -1);  // Name holds "PL" and two blanks
  EXPECT_EQ(cls.vb_io_findFile("PL  "), 18);
  EXPECT_EQ(cls.vb_io_findFile("CONF"), 7);
  EXPECT_EQ(cls.vb_io_findFile("conf"), -1);
  EXPECT_EQ(cls.vb_io_findFile(""), -1);
}

TEST(FileTableTest, CloneFile) {
  Layer cls(Copy::kClass);
  cls.vb_io_initFileTable();
  // Slot 28 is the PL entry with SubFile 1. Its clone lands in 63, the last class slot, which
  // set-up left unnamed, and carries SubFile 2. RecLen and Reserved1 get non-zero values here so
  // that their copying shows.
  cls.block(28).RecLen = 29;
  cls.block(28).Reserved1 = 77;
  EXPECT_EQ(cls.vb_io_cloneFile(28), 63);
  EXPECT_EQ(NameOf(cls, 63), "PL  ");
  EXPECT_EQ(cls.block(63).SubFile, 2);
  EXPECT_EQ(cls.block(63).RecLen, 29);
  EXPECT_EQ(cls.block(63).Reserved1, 77);
  cls.vb_io_clearRecord(63);
  // Slot 64 is one past the end. The refused clone must leave the earlier clone in slot 63
  // untouched.
  EXPECT_EQ(ErrorNumberOf([&] { cls.vb_io_cloneFile(64); }), kErrSubscriptRange);
  EXPECT_EQ(cls.block(63).SubFile, 2);
}

TEST(FileTableTest, Buffers) {
  Layer cls(Copy::kClass);
  // RecLen is still zero in this fresh layer, yet the whole buffer is blanked: clearing does not
  // depend on the record length.
  cls.vb_io_clearRecord(5);
  EXPECT_EQ(std::string(cls.block(5).Buffer, recfile::kBufferSize), std::string(recfile::kBufferSize, ' '));

  // RecLen decides how much text is kept. With 10, fourteen characters are cut to ten and "abc" is
  // padded with seven blanks; zero and negative lengths give an empty record; 5000 is held to the
  // buffer size.
  struct Case {
    int16_t rec_len;
    std::string text;
    std::string got;  // getRecord afterwards
  };
  const std::vector<Case> cases = {
      {10, "abcdefghijKLMN", "abcdefghij"},
      {10, "abc", "abc       "},
      {0, "abc", ""},
      {-3, "abc", ""},
      {5000, std::string(2000, 'x'), std::string(recfile::kBufferSize, 'x')},
  };
  // Slot 6 is reused without clearing, so text left over from the case before would show up in the
  // blank check.
  for (const Case& c : cases) {
    cls.block(6).RecLen = c.rec_len;
    cls.vb_io_setRecord(6, c.text);
    EXPECT_EQ(cls.vb_io_getRecord(6), c.got) << c.rec_len;
    // Beyond RecLen the buffer is blank.
    size_t n = c.got.size();
    EXPECT_EQ(std::string(cls.block(6).Buffer + n, recfile::kBufferSize - n),
              std::string(recfile::kBufferSize - n, ' '));
  }

  // save / restore / copy.
  cls.block(6).RecLen = 10;
  // Nine characters in a record of ten, hence the trailing blank in the expected text. The write
  // of "other" between save and restore makes sure the text really comes back from the saved copy.
  cls.vb_io_setRecord(6, "saved one");
  cls.vb_io_saveRecord(6);
  cls.vb_io_setRecord(6, "other");
  cls.vb_io_restoreRecord(6);
  EXPECT_EQ(cls.vb_io_getRecord(6), "saved one ");
  cls.block(5).RecLen = 10;
  // The source comes first, then the target. Slot 5 was given its RecLen beforehand because
  // getRecord cuts by the length of the slot it reads.
  cls.vb_io_copyRecord(6, 5);
  EXPECT_EQ(cls.vb_io_getRecord(5), "saved one ");
  // A refused copy leaves the target as it was.
  EXPECT_EQ(ErrorNumberOf([&] { cls.vb_io_copyRecord(70, 5); }), kErrSubscriptRange);
  EXPECT_EQ(cls.vb_io_getRecord(5), "saved one ");
  EXPECT_EQ(ErrorNumberOf([&] { cls.vb_io_copyRecord(5, -1); }), kErrSubscriptRange);
  EXPECT_EQ(cls.vb_io_getRecord(5), "saved one ");
}

TEST(FileTableTest, BoundsAndCopies) {
  Layer mod(Copy::kModule);
  Layer cls(Copy::kClass);
  // An expected error of 0 means that the call returns without raising. The cases for procedures
  // that one copy lacks use valid arguments, so the refusal comes from the copy and not from the
  // slot.
  struct Case {
    const char* name;
    std::function<void()> call;
    int32_t error;
  };
  const std::vector<Case> cases = {
      {"module slot 77", [&] { mod.vb_io_clearRecord(77); }, kErrSubscriptRange},
      {"module slot -1", [&] { mod.vb_io_clearRecord(-1); }, kErrSubscriptRange},
      {"module slot 76", [&] { mod.vb_io_clearRecord(76); }, 0},
      {"class slot 64", [&] { cls.vb_io_clearRecord(64); }, kErrSubscriptRange},
      {"class slot 0", [&] { cls.vb_io_clearRecord(0); }, 0},
      {"class block 64", [&] { cls.block(64); }, kErrSubscriptRange},
      {"class-only getRecord", [&] { mod.vb_io_getRecord(1); }, kErrNotSupported},
      {"class-only cloneFile", [&] { mod.vb_io_cloneFile(1); }, kErrNotSupported},
      {"class-only findFile", [&] { mod.vb_io_findFile("CONF"); }, kErrNotSupported},
      {"class-only connect", [&] { int16_t h = 0; mod.vb_io_connect(0, h); }, kErrNotSupported},
      {"module-only initTrace", [&] { cls.vb_io_initTrace(); }, kErrNotSupported},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorNumberOf(c.call), c.error) << c.name;
}

// Two copies share nothing: tables, statuses, dictionaries and codec state are their own, and
// each thread has its own module copy.
TEST(FileTableTest, CopiesAreIndependent) {
  Layer a(Copy::kClass);
  Layer b(Copy::kClass);
  Layer& mod = ModuleCopy();
  // Clearing the UID record fills it with blanks, so a copy in which no user was set reads back as
  // empty text.
  for (Layer* l : {&a, &b, &mod}) {
    l->vb_io_initFileTable();
    l->vb_io_initFieldInfo();
    l->vb_io_clearRecord(kUID);
  }
  a.vb_io_setfield(Field::UID_0_30, Variant("alice"));
  mod.vb_io_setfield(Field::UID_0_30, Variant("module"));
  a.set_vb_io_erc(4);
  // Six digits do not fit the four-digit field. The class copy records this in ErrorCode instead
  // of raising, and b's ErrorCode must stay 0.
  a.vb_io_setfield(Field::FACT_20_4, Variant(int32_t{123456}));
  a.vb_io_initFileDateFields();
  Variant v;
  b.vb_io_getfield(Field::UID_0_30, v);
  EXPECT_EQ(v, Variant(""));
  a.vb_io_getfield(Field::UID_0_30, v);
  EXPECT_EQ(v, Variant("alice"));
  mod.vb_io_getfield(Field::UID_0_30, v);
  EXPECT_EQ(v, Variant("module"));
  EXPECT_EQ(b.vb_io_erc(), 0);
  EXPECT_EQ(b.ErrorCode(), 0);
  EXPECT_EQ(a.ErrorCode(), kSetFieldFailed);
  EXPECT_EQ(b.fieldInfo(Field::FILE_362_6_ext).Length, 0);
  EXPECT_EQ(a.fieldInfo(Field::FILE_362_6_ext).Length, 6);

  Layer* other = nullptr;
  std::string other_uid = "unset";
  std::thread t([&] {
    Layer& m = ModuleCopy();
    other = &m;
    m.vb_io_initFieldInfo();
    Variant u;
    m.vb_io_getfield(Field::UID_0_30, u);  // a fresh table: NULs, removed as control characters
    other_uid = u.isString() ? u.str() : "?";
  });
  // The join must come before other and other_uid are read, as the thread writes both. The pointer
  // is only compared, never followed, because the thread's copy need not outlive the thread.
  t.join();
  EXPECT_NE(other, &mod);
  EXPECT_EQ(other_uid, "");
  EXPECT_EQ(&ModuleCopy(), &mod);
}

}  // namespace
}  // namespace nw::recordfiles
