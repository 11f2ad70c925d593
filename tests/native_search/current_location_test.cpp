// Where file parts, boxes and documents are now: the latest movement, the place of the box
// that holds a part or document without one, the switch back to the database, and the path
// utility that comes with them.
#include "automation/convert.h"
#include "native_search/zelole_fixture.h"
#include "native_search/zelole_private.h"
#include "record_files/file_table.h"

namespace nw::test {
namespace {

using P = ZelolePrivate;
using recordfiles::Field;

// A database (SRC, named SRCDB in the box contents) and boxes at the standard location. L1 never
// moved and in no box; L2 moved three times (twice on its latest day); L3's latest movement has
// no destination and it lies in TB1; L4/02 has no movement, the next MOVE record is L4/03's, and
// it lies in TB2 (moved twice); L5 lies in TB3, which has no BOX record; L6 in TB4, never moved;
// L7's movement names it in lower case. D11 is on file L2/01 ("Y"), D12 says "y" and has a
// movement of its own, D13 lies in TB2, D14 is nowhere.
constexpr char kRecords[] = R"(
@loc data\srch SRC
CONF 0/3=C00 843/4=n:0500
FILE 0/20=L1 1028/4=01 84/8=n:1
FILE 0/20=L2 1028/4=01 84/8=n:2
FILE 0/20=L3 1028/4=01 84/8=n:3
FILE 0/20=L4 1028/4=02 84/8=n:4
FILE 0/20=L5 1028/4=01 84/8=n:5
FILE 0/20=L6 1028/4=01 84/8=n:6
FILE 0/20=L7 1028/4=01 84/8=n:7
MOVE 0/20=L2 39/4=01 20/4=d:2004-01-01 24/4=0001 28/10=OLDEST
MOVE 0/20=L2 39/4=01 20/4=d:2004-03-01 24/4=0002 28/10=EARLIER
MOVE 0/20=L2 39/4=01 20/4=d:2004-03-01 24/4=0010 28/10=LATEST
MOVE 0/20=L3 39/4=01 20/4=d:2004-01-01 24/4=0001 28/10=OLDER
MOVE 0/20=L3 39/4=01 20/4=d:2004-05-01 24/4=0001
MOVE 0/20=L4 39/4=03 20/4=d:2004-01-01 24/4=0001 28/10=OTHERPART
MOVE 0/20=l7 39/4=01 20/4=d:2004-01-01 24/4=0001 28/10=LOWERCASE
DOCS 0/20=L2 615/4=01 20/4=n:1 24/8=n:11 588/10=D11 598/1=Y
DOCS 0/20=L2 615/4=01 20/4=n:2 24/8=n:12 588/10=D12 598/1=y
DOCS 0/20=L1 615/4=01 20/4=n:1 24/8=n:13 588/10=D13
DOCS 0/20=L1 615/4=01 20/4=n:2 24/8=n:14 588/10=D14
DOMV 0/8=n:12 8/4=d:2004-02-02 12/4=0001 27/20=DOCMOVE
@create MATR STOP THES WORD
@loc data std
BOX 0/20=TB1 268/8=n:901
BOX 0/20=TB2 268/8=n:902
BOX 0/20=TB4 268/8=n:904
BXMV 0/20=TB1 20/4=d:2004-01-01 24/4=0001 28/10=SHELF1
BXMV 0/20=TB2 20/4=d:2004-01-01 24/4=0001 28/10=SHELF2OLD
BXMV 0/20=TB2 20/4=d:2004-06-01 24/4=0001 28/10=SHELF2
BXCT 0/20=TB1 20/20=L3 40/4=01 54/10=SRCDB
BXCT 0/20=TB2 20/20=L4 40/4=02 54/10=SRCDB
BXCT 0/20=TB3 20/20=L5 40/4=01 54/10=SRCDB
BXCT 0/20=TB4 20/20=L6 40/4=01 54/10=SRCDB
BXCT 0/20=TB2 44/10=D13 54/10=SRCDB
)";

constexpr int kSrcMaxSort = 500;  // CONF "C00" of SRC: tells that the slots are on its connection

TEST(CurrentLocation, LatestMovementOrThePlaceOfTheBox) {
  ZeloleTest t('S');
  t.Load(kRecords);
  auto z = t.SignedOnAt("data\\srch", "SRC");
  Variant message;
  ASSERT_EQ(z->OpenBoxSearchFiles(message), 0);
  ASSERT_EQ(z->OpenSearchFiles(message), 0);
  recordfiles::Layer& l = z->layer();

  enum Item { kFilePart, kBox, kDocument };
  struct Case {
    const char* name;
    Item item;
    Variant key;  // internal number (file part, document) or box number
    std::string place;
    Variant db = T("SRCDB");
    bool box_set_open = true;
  };
  const Case cases[] = {
      {"never moved, in no box", kFilePart, int32_t{1}, ""},
      {"moved three times: the later date, then the higher sequence", kFilePart, int32_t{2}, "LATEST"},
      {"latest movement without destination: its box's place", kFilePart, int32_t{3}, "SHELF1"},
      {"the database name in another form", kFilePart, int32_t{3}, "SHELF1", T("  srcdb ")},
      {"the database name no text: the box lookup is skipped", kFilePart, int32_t{3}, "",
       Variant(SafeArray::Vector(0, 0))},
      {"the scan meets another part: its box's place", kFilePart, int32_t{4}, "SHELF2"},
      {"in a box without a BOX record", kFilePart, int32_t{5}, ""},
      {"in a box never moved", kFilePart, int32_t{6}, ""},
      {"movement named in another letter case", kFilePart, int32_t{7}, "LOWERCASE"},
      {"box set not open", kFilePart, int32_t{3}, "", T("SRCDB"), false},
      {"box moved twice", kBox, T("TB2"), "SHELF2"},
      {"box never moved", kBox, T("TB4"), ""},
      {"document on a file (\"Y\")", kDocument, int32_t{11}, "LATEST"},
      {"document saying \"y\": its own movement", kDocument, int32_t{12}, "DOCMOVE"},
      {"document in a box", kDocument, int32_t{13}, "SHELF2"},
      {"document nowhere", kDocument, int32_t{14}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.box_set_open) z->CloseBoxSearchFiles();
    std::string place;
    switch (c.item) {
      case kFilePart:
        ASSERT_EQ(ReadByNumber(*z, Kind::kFile, c.key.lng()), 0);
        place = P::FILE_CurrentLocation(*z, c.db);
        break;
      case kBox:
        l.vb_io_setfield(Field::BOX_0_20, c.key);
        l.vb_io_read(recordfiles::kBOX, 0, 0);
        ASSERT_EQ(l.vb_io_erc(), 0);
        place = P::BOX_CurrentLocation(*z);
        break;
      case kDocument:
        ASSERT_EQ(ReadByNumber(*z, Kind::kDoc, c.key.lng()), 0);
        place = P::DOC_CurrentLocation(*z, c.db);
        break;
    }
    EXPECT_EQ(place, c.place);
    // Back on the database, whatever the lookup did.
    EXPECT_EQ(l.vb_io_getHandle(), z->db_handle());
    EXPECT_EQ(ZeloleTest::ConfMaxSortAtSlots(*z), kSrcMaxSort);
    if (!c.box_set_open) {
      ASSERT_EQ(z->OpenBoxSearchFiles(message), 0);
    }
  }
  z->CloseSearchFiles();
  z->CloseBoxSearchFiles();
}

TEST(CurrentLocation, CheckFilePathAddsOrRemovesOneBackslash) {
  struct Case {
    Variant path;
    Variant add;
    Variant path_after;
    bool success;
    const char* message;
  };
  const Case cases[] = {
      {T("c:\\data"), Variant(true), T("c:\\data\\"), true, ""},
      {T("c:\\data\\"), Variant(true), T("c:\\data\\"), true, ""},
      {T("c:\\data\\"), Variant(false), T("c:\\data"), true, ""},
      {T("c:\\data"), Variant(false), T("c:\\data"), true, ""},
      {T("c:\\data\\\\"), Variant(false), T("c:\\data\\"), true, ""},
      {T("c:\\data"), Variant(), T("c:\\data\\"), true, ""},
      {T("c:\\data"), Variant::Missing(), T("c:\\data\\"), true, ""},
      {T("c:\\data"), Variant(int16_t{-1}), T("c:\\data\\"), true, ""},
      {T(""), Variant(true), T(""), false, "Error in CheckFilePath: No Path"},
      {Variant(), Variant(true), Variant(), false, "Error in CheckFilePath: No Path"},
      {Variant::Null(), Variant(true), Variant::Null(), false, "Error in CheckFilePath: Invalid use of Null"},
      {T("c:\\data"), T("yes"), T("c:\\data"), false, "Error in CheckFilePath: Type mismatch"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ZeloleTest::CStrOf(c.path) + " / " + ZeloleTest::CStrOf(c.add));
    Variant path = c.path, add = c.add, success(true), message(T("as passed"));
    P::CheckFilePath(path, add, success, message);
    EXPECT_EQ(path, c.path_after);
    EXPECT_EQ(success, Variant(c.success));
    EXPECT_EQ(message, T(c.success ? "as passed" : c.message));
  }
}

}  // namespace
}  // namespace nw::test
