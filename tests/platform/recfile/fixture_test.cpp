// The fixture text format and its loader.
#include <sys/stat.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "platform/recfile/admin.h"
#include "platform/recfile/fixture.h"
#include "platform/recfile/io.h"
#include "platform/recfile/status.h"
#include "platform/recfile/test_store.h"

namespace nw::recfile {
namespace {

using testing::MakeFcb;
using testing::Put;
using testing::TempRoot;

// Loads small fixture texts into temporary folders and checks what comes of them: the bytes that
// each value form leaves in a record, the modes of the files and folders made, and the message for
// a bad line. Good texts are read back through the record calls or from the file system. Bad ones
// must fail with the number of the line and leave no record behind.
TEST(FixtureTest, ValuesLandAtTheirOffsetsInTheirForms) {
  TempRoot root;
  FixtureResult r = LoadFixture(root.path(), R"(
# a comment
@loc - abc
@bm 12
FACT 0/20="F 2001 ""x""" 20/4=n:3 24/4=d:2007-03-09 28/4=d: 33/70=x:41E900 167/8=n:10
@create STOP PL/1
@loc data std
UID 0/30=x
@loc - ABC
AO 0/10=A1
)");
  ASSERT_TRUE(r.ok) << r.error;
  // FACT, UID and AO give one record each; the @create line makes files but adds no record.
  EXPECT_EQ(r.records, 3);
  ASSERT_EQ(r.locations.size(), 2u) << "a location named twice is one location";
  EXPECT_EQ(r.locations[0].prefix, "abc");

  FCB fact = MakeFcb("FACT");
  ASSERT_EQ(OpenAt(r.locations[0], fact), kOk);
  // The @bm line gave the next record this bookmark, so it can be read without its key.
  int32_t bm = 12;
  ASSERT_EQ(io_readrec(fact, bm, 0), kOk);
  EXPECT_EQ(std::string(fact.Buffer, 20), std::string("F 2001 \"x\"") + std::string(10, ' '));
  EXPECT_EQ(std::string(fact.Buffer + 20, 4), "0003");
  // The year is split into hundreds and rest, one byte each: 2007 is 20 and 7 (14 07 in hex), then
  // month 3 and day 9.
  EXPECT_EQ(std::string(fact.Buffer + 24, 4), std::string("\x14\x07\x03\x09", 4));
  EXPECT_EQ(std::string(fact.Buffer + 28, 4), std::string(4, '\0'));
  // The three hex bytes stand as given, the zero among them, and the rest of the field is blank.
  EXPECT_EQ(std::string(fact.Buffer + 33, 4), std::string("A\xE9\0 ", 4));
  EXPECT_EQ(std::string(fact.Buffer + 167, 8), "00000010");
  EXPECT_EQ(std::string(fact.Buffer + 175, 3), "   ") << "unset bytes are blanks";
  io_close(fact);

  for (const char* code : {"STOP", "PL"}) {
    FCB f = MakeFcb(code, code[0] == 'P' ? 1 : 0);
    EXPECT_EQ(OpenAt(r.locations[0], f), kOk) << code;
    io_close(f);
  }
}

// A store made in a registry takes its folder's mode and group, whatever the umask: a folder
// shared with a group (set-group-id, g+rwx) gets stores and folders the group may use, a
// private one keeps them its owner's. Others get no more than the umask allows: a folder a
// plain mkdir made (0755) hands them nothing under umask 077.
TEST(FixtureTest, StoresTakeTheModeOfTheirFolder) {
  struct Case {
    mode_t folder;
    mode_t umask;
    mode_t file;
    mode_t made_folder;
  };
  // The group's bits follow the folder even where the umask would clear them, while the others'
  // bits pass through the umask: 0755 under 077 gives files 0640 and folders 0750, under 022 it
  // gives 0644 and 0755.
  for (const Case& c :
       {Case{02770, 077, 0660, 02770}, Case{0700, 022, 0600, 0700}, Case{0755, 077, 0640, 0750}, Case{0755, 022, 0644, 0755}}) {
    TempRoot root;
    // Set with chmod, which the umask does not touch, so the folder has exactly the mode of the
    // case.
    ASSERT_EQ(::chmod(root.path().c_str(), c.folder), 0);
    // The umask belongs to the whole process, so it is put back right after the load, before an
    // assertion can leave the test.
    const mode_t old = ::umask(c.umask);
    FixtureResult r = LoadFixture(root.path(), "@loc data std\nUID 0/30=x\n@loc - ABC\nAO 0/10=A1\n");
    ::umask(old);
    ASSERT_TRUE(r.ok) << r.error;
    int stores = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root.path())) {
      struct stat st {};
      ASSERT_EQ(::lstat(entry.path().c_str(), &st), 0);
      const bool folder = S_ISDIR(st.st_mode);
      stores += entry.path().extension() == ".zdb";
      // The mask 07777 keeps the set-group-id bit in the comparison; 0777 would drop it.
      EXPECT_EQ(st.st_mode & 07777, folder ? c.made_folder : c.file) << entry.path() << " in " << std::oct << c.folder;
    }
    EXPECT_EQ(stores, 2);
  }
}

TEST(FixtureTest, BadLinesNameTheirLineAndLoadNothing) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"UID 0/30=x", "line 1: no @loc"},
      {"@loc data std\nZZZ 0/3=x", "line 2: unknown file ZZZ"},
      {"@loc data std\nPL/7 0/3=x", "line 2: unknown file PL/7"},
      {"@loc ../x std", "line 1: directory segment not allowed"},
      {"@loc data toolong", "line 1: prefix must be"},
      {"@loc data std\nCONF 0/3=C000", "line 2: 0/3=C000: value longer than the field"},
      {"@loc data std\nCONF 1200/4=x", "line 2: 1200/4=x: field lies outside the record"},
      {"@loc data std\nCONF 378/6=n:12a", "line 2: 378/6=n:12a: not a number"},
      {"@loc data std\nCONF 411/4=d:2007-13-01", "line 2: 411/4=d:2007-13-01: expected d:"},
      {"@loc data std\nCONF 3/1=d:2007-01-01", "line 2: 3/1=d:2007-01-01: a date needs four"},
      {"@loc data std\nCONF 3/2=x:4", "line 2: 3/2=x:4: odd number"},
      {"@loc data std\nCONF 0/3=\"C0", "line 2: unclosed quote"},
      {"@loc data std\nCONF 0/3", "line 2: 0/3: expected offset/length=value"},
      {"@loc data std\n@bm 0\nCONF 0/3=C00", "line 2: expected @bm"},
      {"@loc data std\n@frob", "line 2: unknown directive @frob"},
      {"@loc data std\nUID 0/30=a\nUID 0/30=b\nUID 0/30=A", "line 4: record of UID"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TempRoot root;
    FixtureResult r = LoadFixture(root.path(), c.text);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
    EXPECT_EQ(r.error.find(root.path()), std::string::npos) << r.error;
    FCB uid = MakeFcb("UID");
    // A failed load may leave no store to open, which is fine too. If there is one, user "a", who
    // stood before the failing line in the last case, must not be in it.
    if (OpenAt(Location{root.path(), "data", "std"}, uid) == kOk) {
      Put(uid, 0, 30, "a");
      EXPECT_EQ(io_read(uid, 0, 0), kNotFound) << "a failed load adds nothing";
      io_close(uid);
    }
  }
}

}  // namespace
}  // namespace nw::recfile
