/*
 * Checks the box, space and free-space listings of the bus against keys read straight from the
 * tables, on two engines. The fixture's helpers call a listing with the shared connection; a test
 * wraps one in a page function, and WalkAll drives it page by page in both directions. Other tests
 * pin patterns, column counts, statement texts, the trace line and the errors. The engines differ
 * in how a key literal is written, where the row limit sits and how a blank boundary is read, so
 * several expectations branch on oracle().
 */
#include <algorithm>

#include "automation/convert.h"
#include "component/literals.h"
#include "listings/listing_fixture.h"
#include "platform/host/event_log.h"
#include "platform/host/trace.h"

namespace nw {
namespace {

namespace s = tools::sample;
using test::Rows;

// Each helper supplies the fixture's connection, so a test states only the search. A failed
// listing answers a null recordset and puts its message into error when one is passed.
class BoxSpaceListings : public test::ListingTest {
 protected:
  // extra is the boundary key the page starts from, and an empty one asks for the first or last
  // page. size travels as text, so a size that is no number is a case the listing itself must
  // refuse.
  RecordsetPtr Boxes(const std::string& by, const std::string& criteria, const std::string& extra,
                     const std::string& size, const std::string& direction, Variant* error = nullptr) {
    return bus().GetBoxProfileRecord(by, criteria, extra, size, direction, conn(), error);
  }
  RecordsetPtr Spaces(const std::string& by, const std::string& criteria, const std::string& extra,
                      const std::string& size, const std::string& direction, Variant* error = nullptr) {
    return bus().GetSpaceProfileRecord(by, criteria, extra, size, direction, conn(), error);
  }
  // Takes a box type and a centre in place of a key name and a pattern; "*ALL" in either place
  // lifts that condition.
  RecordsetPtr FreeSpaces(const std::string& type, const std::string& centre, const std::string& extra,
                          const std::string& size, const std::string& direction, Variant* error = nullptr) {
    return bus().GetFreeSpaceProfileRecord(type, centre, extra, size, direction, conn(), error);
  }
  // Runs a statement text as a caller would. The check is an EXPECT because the ASSERT macros need
  // a function that returns void, so a wrong variant is recorded and the run goes on.
  RecordsetPtr Run(const Variant& statement) {
    EXPECT_TRUE(statement.isString());
    auto rs = std::make_shared<ado::Recordset>();
    rs->Open(CStr(statement), conn(), ado::kCursorStatic);
    return rs;
  }
  // A key value as the registry stores it, for the straight reads of the expected keys.
  std::string Stored(std::string_view key, int width) {
    // The width decides what the literal means. A full width gives a whole stored key with its
    // blanks: Stored("", 10) is ten blanks, 0x20202020202020202020 on SQL Server. Width 0 adds no
    // blanks and gives a bare bound for a range, so Stored("Z", 0) is the single byte 5A.
    std::string padded = PadRight(key, width);
    return oracle() ? "HEXTORAW('" + HexOfBytes(padded) + "')" : "0x" + HexOfBytes(padded);
  }
};

// Ties the key name given to the listing to the result field that is read back and to the table
// column behind the expected keys. Field and column need not hold the same value: a search by
// space number can be read back as box numbers.
struct StoreKey {
  const char* search_by;
  const char* field;
  const char* column;
};

TEST_P(BoxSpaceListings, PagingBothWaysReturnsEveryBoxAndSpaceOnce) {
  const StoreKey boxes[] = {{"BoxNumber", "rs_box_number", "box_number"},
                            {"BarcodeNumber", "rs_box_barcode_no", "box_barcode_no"}};
  for (const StoreKey& k : boxes) {
    SCOPED_TRACE(k.search_by);
    const std::vector<std::string> expected = TableKeys("std_box", k.column);
    // More than 30 keys at eight a page make at least four pages, so the walks cross several
    // boundaries.
    ASSERT_GT(expected.size(), 30u);
    test::PageFn page = [&](const std::string& extra, const std::string& direction) {
      return Boxes(k.search_by, "*", extra, "8", direction);
    };
    // The lists are compared in order, so a key that is lost, repeated or out of place at a page
    // boundary fails. Both walks must end in the same rising order.
    EXPECT_EQ(WalkAll(page, k.field, 8, true), expected);
    EXPECT_EQ(WalkAll(page, k.field, 8, false), expected);
  }
  const StoreKey spaces[] = {{"SpaceNumber", "rs_space_no", "space_no"},
                             {"BarcodeNumber", "rs_space_barcode_no", "space_barcode_no"}};
  for (const StoreKey& k : spaces) {
    SCOPED_TRACE(k.search_by);
    const std::vector<std::string> expected = TableKeys("std_space", k.column);
    ASSERT_GT(expected.size(), 30u);
    test::PageFn page = [&](const std::string& extra, const std::string& direction) {
      return Spaces(k.search_by, "*", extra, "8", direction);
    };
    EXPECT_EQ(WalkAll(page, k.field, 8, true), expected);
    EXPECT_EQ(WalkAll(page, k.field, 8, false), expected);
  }
}

// All boxes of one space share the searched value, so it cannot tell one page from the next. The
// walk therefore hands on the box number as its boundary.
TEST_P(BoxSpaceListings, BoxesOfASpacePageOnTheBoxNumber) {
  const std::vector<std::string> expected =
      TableKeys("std_box", "box_number", "box_space_no = " + Stored(s::kSpaceNumber, 20));
  // Four boxes at three a page give one full page and one with a single box, the smallest case
  // that crosses a boundary.
  ASSERT_EQ(expected.size(), 4u);
  test::PageFn page = [&](const std::string& extra, const std::string& direction) {
    return Boxes("SpaceNumber", str(s::kSpaceNumber), extra, "3", direction);
  };
  EXPECT_EQ(WalkAll(page, "rs_box_number", 3, true), expected);
  EXPECT_EQ(WalkAll(page, "rs_box_number", 3, false), expected);
  // A pattern on the space number: the boxes of every space it covers, in box order.
  std::vector<std::string> of_spaces = Keys(Boxes("SpaceNumber", "S-000?", "", "100", "NEXT"), "rs_box_number");
  // The pattern is spelled out as a byte range. S-0001 lies inside because "1" sorts below "Z";
  // S-0010 lies outside because its fifth character is already above that of S-000Z.
  EXPECT_EQ(of_spaces, TableKeys("std_box", "box_number",
                                 "box_space_no >= " + Stored("S-000", 0) + " and box_space_no < " +
                                     Stored("S-000Z", 0)));
  // The fixed count keeps two equally wrong or empty lists from passing.
  EXPECT_EQ(of_spaces.size(), 10u);
}

TEST_P(BoxSpaceListings, TheBlankBoundaryAdmitsBlankKeys) {
  // Boxes B0004, B0009 and B0013 stand on no space. The first page of all spaces carries the
  // blank boundary on the space number and still holds them, on both engines; later pages
  // bound the box number alone. Paging either way meets every box once.
  std::vector<std::string> first = Keys(Boxes("SpaceNumber", "*", "", "12", "NEXT"), "rs_box_number");
  // B0013 is not looked for on this page of twelve; the walks below must meet it among all boxes.
  EXPECT_EQ(std::count(first.begin(), first.end(), "B0004"), 1);
  EXPECT_EQ(std::count(first.begin(), first.end(), "B0009"), 1);
  const std::vector<std::string> every_box = TableKeys("std_box", "box_number");
  test::PageFn page = [&](const std::string& extra, const std::string& direction) {
    return Boxes("SpaceNumber", "*", extra, "7", direction);
  };
  EXPECT_EQ(WalkAll(page, "rs_box_number", 7, true), every_box);
  EXPECT_EQ(WalkAll(page, "rs_box_number", 7, false), every_box);
  // A blank barcode is the first key of its listing; nothing lies below a boundary of blanks.
  EXPECT_EQ(Keys(Boxes("BarcodeNumber", "*", "", "1", "NEXT"), "rs_box_number"),
            std::vector<std::string>{str(s::kBoxNoBarcode)});
  EXPECT_EQ(Keys(Spaces("BarcodeNumber", "*", "", "1", "NEXT"), "rs_space_no"),
            std::vector<std::string>{str(s::kSpaceNoBarcode)});
  // One blank is not the same as an empty boundary. Empty would ask for the last page here, while
  // a blank is a real boundary with no key before it.
  EXPECT_TRUE(Keys(Boxes("BarcodeNumber", "*", " ", "5", "PREVIOUS"), "rs_box_number").empty());
  EXPECT_TRUE(Keys(Spaces("BarcodeNumber", "*", " ", "5", "PREVIOUS"), "rs_space_no").empty());
}

TEST_P(BoxSpaceListings, PatternsOnBoxesAndSpaces) {
  // The range ends at GB00009 because GB00010 differs from the fixed part GB0000 in its sixth
  // character.
  EXPECT_EQ(Keys(Boxes("BoxNumber", "GB0000*", "", "100", "NEXT"), "rs_box_number"),
            (std::vector<std::string>{"GB00001", "GB00002", "GB00003", "GB00004", "GB00005", "GB00006", "GB00007",
                                      "GB00008", "GB00009"}));
  EXPECT_EQ(Keys(Boxes("BarcodeNumber", "BBC000?", "", "100", "NEXT"), "rs_box_barcode_no"),
            (std::vector<std::string>{"BBC0001", "BBC0002", "BBC0003", "BBC0004", "BBC0005", "BBC0006", "BBC0007",
                                      "BBC0008", "BBC0009"}));
  EXPECT_EQ(Keys(Boxes("BoxNumber", str(s::kBoxWithQuote), "", "100", "NEXT"), "rs_box_number"),
            std::vector<std::string>{str(s::kBoxWithQuote)});
  // A wildcard opens a range only as the last character; one in the middle finds no box.
  EXPECT_TRUE(Keys(Boxes("BoxNumber", "B*1", "", "100", "NEXT"), "rs_box_number").empty());
  // The answer is compared unsorted, so the two spaces named by constants must sort above S-0003,
  // in this order.
  EXPECT_EQ(Keys(Spaces("SpaceNumber", "S-000?", "", "100", "NEXT"), "rs_space_no"),
            (std::vector<std::string>{"S-0001", "S-0002", "S-0003", str(s::kSpaceNoCentre), str(s::kSpaceNoBarcode)}));
  // "?" alone has an empty fixed part: no lower bound, up to "Z", blank keys included.
  const StoreKey box_keys[] = {{"BoxNumber", "rs_box_number", "box_number"},
                               {"SpaceNumber", "rs_box_number", "box_space_no"},
                               {"BarcodeNumber", "rs_box_number", "box_barcode_no"}};
  for (const StoreKey& k : box_keys) {
    SCOPED_TRACE(k.search_by);
    // The page size of 100 must stay above the number of boxes in the sample, or the page would be
    // cut while the expected list is not.
    std::vector<std::string> got = Keys(Boxes(k.search_by, "?", "", "100", "NEXT"), k.field);
    // The rows arrive in the order of the searched key, such as the barcode, and the expected list
    // is in box number order.
    std::sort(got.begin(), got.end());
    const std::vector<std::string> want =
        TableKeys("std_box", "box_number", std::string(k.column) + " <= " + Stored("Z", 0));
    EXPECT_GT(want.size(), 40u);
    EXPECT_EQ(got, want);
  }
  for (const char* by : {"SpaceNumber", "BarcodeNumber"}) {
    std::vector<std::string> got = Keys(Spaces(by, "?", "", "100", "NEXT"), "rs_space_no");
    std::sort(got.begin(), got.end());
    // Compared with the whole table, without the bound at "Z" used for the boxes, so this holds
    // only while no space number or barcode in the sample sorts above "Z".
    EXPECT_EQ(got, TableKeys("std_space", "space_no")) << by;
  }
  // A key of full width, and one longer (cut to 20).
  for (std::string key : {str(s::kSpaceFullWidth), str(s::kSpaceFullWidth) + "ZZ"}) {
    EXPECT_EQ(Keys(Spaces("SpaceNumber", key, "", "100", "NEXT"), "rs_space_no"),
              std::vector<std::string>{str(s::kSpaceFullWidth)});
  }
  EXPECT_EQ(Keys(Spaces("BarcodeNumber", "SBC0003", "", "100", "NEXT"), "rs_space_no"),
            std::vector<std::string>{"S-0003"});
}

TEST_P(BoxSpaceListings, ColumnsFollowTheKey) {
  auto by_number = Boxes("BoxNumber", str(s::kBoxNumber), "", "5", "NEXT");
  ASSERT_TRUE(by_number);
  // Seven columns for a search by number, eight for a search by barcode; the spaces below follow
  // the same rule.
  EXPECT_EQ(by_number->FieldCount(), 7);
  EXPECT_EQ(Trim(FieldText(by_number->Collect(Variant("rs_box_space_no")))), s::kSpaceNumber);
  EXPECT_EQ(Trim(FieldText(by_number->Collect(Variant("box_sec")))), s::kSecInternal);
  auto by_barcode = Boxes("BarcodeNumber", "BBC0001", "", "5", "NEXT");
  ASSERT_TRUE(by_barcode);
  EXPECT_EQ(by_barcode->FieldCount(), 8);
  EXPECT_EQ(Keys(by_barcode, "rs_box_number"), std::vector<std::string>{str(s::kBoxNumber)});
  auto space = Spaces("SpaceNumber", str(s::kSpaceNumber), "", "5", "NEXT");
  EXPECT_EQ(space->FieldCount(), 7);
  EXPECT_EQ(Trim(FieldText(space->Collect(Variant("rs_space_repos_code")))), s::kRecordCentre);
  EXPECT_EQ(Trim(FieldText(space->Collect(Variant("rs_space_box_type")))), s::kBoxType);
  EXPECT_EQ(Spaces("BarcodeNumber", "SBC0001", "", "5", "NEXT")->FieldCount(), 8);
}

TEST_P(BoxSpaceListings, StatementTextRunsAsThePage) {
  // A boundary; the blank boundary of a first or last page; a range without a lower bound.
  const std::pair<const char*, const char*> pages[] = {{"*", "GB00010"}, {"*", ""}, {"?", ""}};
  for (const char* by : {"BoxNumber", "SpaceNumber", "BarcodeNumber"}) {
    for (const auto& [criteria, extra] : pages) {
      for (const char* direction : {"NEXT", "PREVIOUS"}) {
        SCOPED_TRACE(std::string(by) + " " + criteria + " " + extra + " " + direction);
        // This call answers the statement as text instead of rows. Running that text must give the
        // same keys as the listing called with the same arguments.
        Variant text = bus().GetBoxProfileRecord2(by, criteria, extra, "4", direction, conn());
        auto ran = Run(text);
        std::vector<std::string> got = Keys(ran, "rs_box_number");
        std::vector<std::string> page = Keys(Boxes(by, criteria, extra, "4", direction), "rs_box_number");
        // Without this, two empty lists would count as a match.
        EXPECT_FALSE(page.empty());
        if (oracle()) {
          // On Oracle the text carries no row limit, so running it can return far more than four
          // rows and only the head is compared. On SQL Server the answer must match the page
          // uncut.
          EXPECT_EQ(UCase(CStr(text)).find("ROWNUM"), std::string::npos);
          // Must hold before the resize, which would fill a shorter list up with empty strings.
          ASSERT_GE(got.size(), page.size());
          got.resize(page.size());
          // Read as text on Oracle.
          EXPECT_TRUE(ran->Collect(Variant("rs_box_number")).isString());
        }
        EXPECT_EQ(got, page);
      }
    }
  }
  // Without a known key the text has no source; it is handed back all the same.
  Variant no_source = bus().GetBoxProfileRecord2("Shelf", "*", "", "4", "NEXT", conn());
  // The same unknown key makes GetBoxProfileRecord fail, as the cases of TraceAndFailures show;
  // here it still gives a text.
  ASSERT_TRUE(no_source.isString());
  EXPECT_EQ(UCase(no_source.str()).find(" FROM "), std::string::npos);
}

TEST_P(BoxSpaceListings, TraceAndFailures) {
  {
    // The block ends the capture before the failure cases below begin.
    host::TraceCapture trace;
    ASSERT_TRUE(Boxes("BoxNumber", "*", "", "3", "PREVIOUS"));
    ASSERT_FALSE(trace.lines().empty());
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // the line begins with the direction.
    EXPECT_EQ(trace.lines().back().rfind("PREVIOUS - ", 0), 0u) << trace.lines().back();
  }
  // method picks the call to make. by is the key name, or the box type for "free". text is the
  // part of the message that must appear; where it stops at the colon, the rest is left open.
  struct Case {
    const char* method;
    const char* by;
    const char* size;
    const char* text;
  };
  // The colon after each label matters: it keeps GetBoxProfileRecord from matching a message of
  // GetBoxProfileRecord2.
  const Case cases[] = {
      {"box", "BoxNumber", "many", " GetBoxProfileRecord:Type mismatch"},
      {"box", "Shelf", "5", " GetBoxProfileRecord:"},
      {"box2", "BoxNumber", "", " GetBoxProfileRecord2:Type mismatch"},
      {"space", "SpaceNumber", "1e", " GetSpaceProfileRecord:Type mismatch"},
      {"space", "BoxNumber", "5", " GetSpaceProfileRecord:"},
      {"free", "STD", "x5", " GetFreeSpaceProfileRecord:Type mismatch"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.by + " " + c.size);
    // A new capture for each case, so the single entry expected below belongs to this call alone.
    host::EventLogCapture log;
    Variant error;
    const std::string m = c.method;
    // Starts as false so that a method name matching none of the branches fails the case. The
    // recordset calls signal failure with null, the text call with an Empty variant.
    bool nothing = false;
    if (m == "box") nothing = !Boxes(c.by, "*", "", c.size, "NEXT", &error);
    if (m == "box2") nothing = bus().GetBoxProfileRecord2(c.by, "*", "", c.size, "NEXT", conn(), &error).isEmpty();
    if (m == "space") nothing = !Spaces(c.by, "*", "", c.size, "NEXT", &error);
    if (m == "free") nothing = !FreeSpaces(c.by, "*ALL", "", c.size, "NEXT", &error);
    EXPECT_TRUE(nothing);
    ASSERT_TRUE(error.isString());
    EXPECT_NE(error.str().find(c.text), std::string::npos) << error.str();
    EXPECT_EQ(log.entries().size(), 1u);
  }
}

TEST_P(BoxSpaceListings, FreeSpacesPageDownwardFromTheHighestNumber) {
  // The expected spaces are chosen by box type and centre alone, each padded to its own column
  // width, 10 and 20.
  const std::string of_type = "space_box_type = " + Stored(s::kBoxType, 10) +
                              " and space_repos_code = " + Stored(s::kRecordCentre, 20);
  const std::vector<std::string> expected = TableKeys("std_space", "space_no", of_type);
  // At least eleven spaces at four a page make three pages or more.
  ASSERT_GT(expected.size(), 10u);
  test::PageFn page = [&](const std::string& extra, const std::string& direction) {
    return FreeSpaces(str(s::kBoxType), str(s::kRecordCentre), extra, "4", direction);
  };
  // TableKeys answers in rising order, and this listing runs from the highest number down.
  std::vector<std::string> descending(expected.rbegin(), expected.rend());
  // The last argument is given as false for this falling order; the walks over rising listings
  // leave it out.
  EXPECT_EQ(WalkAll(page, "rs_SPACE_NO", 4, true, false), descending);
  EXPECT_EQ(WalkAll(page, "rs_SPACE_NO", 4, false, false), descending);
  // The first page holds the highest numbers.
  EXPECT_EQ(Keys(page("", "NEXT"), "rs_SPACE_NO"), std::vector<std::string>(descending.begin(), descending.begin() + 4));
  auto first = page("", "NEXT");
  EXPECT_EQ(first->FieldCount(), 7);
  EXPECT_EQ(Trim(FieldText(first->Collect(Variant("rs_space_box_type")))), s::kBoxType);
}

TEST_P(BoxSpaceListings, FreeSpacesOfEveryTypeAndCentre) {
  // "*all" in any case, blanks around: every space whose box type is not blank.
  const std::vector<std::string> typed =
      TableKeys("std_space", "space_no", "space_box_type > " + Stored("", 10));
  // PREVIOUS without a boundary starts at the lowest number and climbs, so the answer matches the
  // rising table read without sorting. The size of 1000 is meant to take in every row.
  std::vector<std::string> all = Keys(FreeSpaces("  *all ", "*ALL", "", "1000", "PREVIOUS"), "rs_SPACE_NO");
  EXPECT_EQ(all, typed);
  EXPECT_EQ(std::count(all.begin(), all.end(), "O'S1"), 0);
  // Every type in one centre.
  std::vector<std::string> rc02 = Keys(FreeSpaces("*ALL", str(s::kRecordCentre2), "", "1000", "PREVIOUS"),
                                       "rs_SPACE_NO");
  // Naming a centre does not lift the rule on blank types: both conditions must hold.
  EXPECT_EQ(rc02, TableKeys("std_space", "space_no",
                            "space_repos_code = " + Stored(s::kRecordCentre2, 20) + " and space_box_type > " +
                                Stored("", 10)));
  // A boundary of blanks: the first page on Oracle; a boundary at 20 blanks on SQL Server.
  std::vector<std::string> blanks = Keys(FreeSpaces("*ALL", "*ALL", "   ", "5", "NEXT"), "rs_SPACE_NO");
  // Oracle treats the blanks as no boundary and answers the five highest numbers. On SQL Server
  // they are a boundary, and since NEXT runs downward here, nothing is left below it.
  if (oracle()) {
    EXPECT_EQ(blanks, std::vector<std::string>(all.rbegin(), all.rbegin() + 5));
  } else {
    EXPECT_TRUE(blanks.empty());
  }
}

// Runs every test above once for each engine letter.
INSTANTIATE_TEST_SUITE_P(Engines, BoxSpaceListings, ::testing::Values('S', 'O'), test::EngineName);

}  // namespace
}  // namespace nw
