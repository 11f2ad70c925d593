/*
 * Tests two listings of file parts, GetFileProfileRecord and GetFileProfileRecord2, and the probe
 * CheckFileProfilePageExists, with each test run for 'S' and 'O'. Many expected rows are worked
 * out from the registry table itself: Registry reads it, PartsWhere filters it, and the result is
 * compared with the "file/part" strings that Parts and Joined make from the listings. Page calls
 * the plain listing and Restricted the one that also takes a user; several tests run the same
 * criteria through both, so that a difference between them shows.
 */
#include <algorithm>
#include <functional>
#include <set>

#include "automation/convert.h"
#include "listings/listing_fixture.h"
#include "platform/host/event_log.h"
#include "platform/host/trace.h"

namespace nw {
namespace {

namespace s = tools::sample;
using test::KeyRows;
using test::Rows;

// The order counts: WalkAll hands the boundary back in it, so b[0] is the file and b[1] the part.
constexpr const char* kFields[] = {"rs_file_no", "rs_file_part_no"};

class FileListings : public test::SharedListingTest {
 protected:
  const std::string prefix_ = str(s::kMainTablePrefix);
  // Members are initialised in the order they are declared, so prefix_ has to stay above.
  const std::string table_ = prefix_ + "file";

  RecordsetPtr Page(const std::string& by, const std::string& file, const std::string& part,
                    const std::string& extra_file, const std::string& extra_part, const std::string& size,
                    const std::string& direction, Variant* error = nullptr) {
    return bus().GetFileProfileRecord(prefix_, by, file, part, extra_file, extra_part, size, direction, conn(),
                                      error);
  }
  RecordsetPtr Restricted(std::string_view user, const std::string& by, const std::string& file,
                          const std::string& part, const std::string& extra_file, const std::string& extra_part,
                          const std::string& size, const std::string& direction, Variant* error = nullptr) {
    return bus().GetFileProfileRecord2(prefix_, by, file, part, extra_file, extra_part, size, direction, "5",
                                       str(user), conn(), error);
  }
  // File and part of every row, as "F100/01".
  static std::vector<std::string> Parts(const RecordsetPtr& rs) {
    std::vector<std::string> parts;
    // No recordset and no rows give the same empty list, so tests that must rule out a failure
    // assert the recordset first.
    if (!rs) return parts;
    std::vector<std::string> files = Keys(rs, kFields[0]), numbers = Keys(rs, kFields[1]);
    for (size_t i = 0; i < files.size(); ++i) parts.push_back(files[i] + "/" + numbers[i]);
    return parts;
  }
  static std::vector<std::string> Joined(const KeyRows& rows) {
    std::vector<std::string> parts;
    for (const auto& r : rows) parts.push_back(r[0] + "/" + r[1]);
    return parts;
  }
  // The file parts of the registry, in key order.
  struct Part {
    // Filled by position from the columns named in Registry; a change of order in one needs the
    // same in the other. sec is the id that PartsWithIds compares.
    std::string file, part, barcode, old_no, sec;
    std::string key() const { return file + "/" + part; }
  };
  // Read from the table, not through a listing, so an error in a listing cannot also change the
  // expected rows.
  std::vector<Part> Registry() {
    std::vector<Part> parts;
    for (const auto& r : TableKeyRows(table_, "file_no, file_part_no, file_barcode_no, file_old_no, file_sec"))
      parts.push_back({r[0], r[1], r[2], r[3], r[4]});
    return parts;
  }
  std::vector<std::string> PartsWhere(const std::function<bool(const Part&)>& keep) {
    std::vector<std::string> parts;
    for (const Part& p : Registry())
      if (keep(p)) parts.push_back(p.key());
    return parts;
  }
  std::vector<std::string> AllParts() {
    return PartsWhere([](const Part&) { return true; });
  }
  // With an empty set no part passes, which is the expectation for a user without access.
  std::vector<std::string> PartsWithIds(const std::set<std::string>& ids) {
    return PartsWhere([&](const Part& p) { return ids.count(p.sec) > 0; });
  }
  // The page functions read it when they are called, so it has to be set before each walk.
  std::string size_;
};

TEST_P(FileListings, PagingBothWaysReturnsEveryPartOnceInKeyOrder) {
  const std::vector<std::string> all = AllParts();
  // F800 needs at least three parts: with fewer, a page of two could hold the whole file and the
  // boundary part would not be put to the test at that size.
  ASSERT_GT(std::count_if(all.begin(), all.end(), [](const std::string& p) { return p.rfind("F800/", 0) == 0; }),
            2);
  // Both listings page by the two-part key when the boundary part is given: a file with
  // more parts than a page still pages on.
  const test::KeyedPageFn listings[] = {
      [&](const std::vector<std::string>& b, const std::string& direction) {
        return Page("FolderNumber", "*", "*", b[0], b[1], size_, direction);
      },
      [&](const std::vector<std::string>& b, const std::string& direction) {
        return Restricted(s::kUserLevel9NoIds, "FolderNumber", "*", "*", b[0], b[1], size_, direction);
      },
  };
  const std::vector<std::string> fields(std::begin(kFields), std::end(kFields));
  for (int size : {1, 2, 3}) {
    size_ = std::to_string(size);
    for (size_t l = 0; l < std::size(listings); ++l) {
      SCOPED_TRACE("listing " + std::to_string(l + 1) + ", page size " + size_);
      EXPECT_EQ(Joined(WalkAll(listings[l], fields, size, true)), all);
      // The backward walk is held against the same ascending list, so rows lost, doubled or
      // swapped at a page end show in either direction.
      EXPECT_EQ(Joined(WalkAll(listings[l], fields, size, false)), all);
    }
  }
  // Barcode and old series number: the key alone is the boundary.
  const std::pair<const char*, const char*> keys[] = {{"BarcodeNumber", "file_barcode_no"},
                                                      {"OldSeriesNumber", "file_old_no"}};
  for (const auto& key : keys) {
    // The recordset names a column as the table does with rs_ in front: file_barcode_no becomes
    // rs_file_barcode_no.
    const std::string by = key.first, column = key.second, field = "rs_" + column;
    const std::vector<std::string> expected = TableKeys(table_, column);
    for (int size : {2, 3}) {
      SCOPED_TRACE(std::string(by) + " " + std::to_string(size));
      test::PageFn plain = [&](const std::string& extra, const std::string& direction) {
        return Page(by, "*", "*", extra, "", std::to_string(size), direction);
      };
      test::PageFn restricted = [&](const std::string& extra, const std::string& direction) {
        // The plain listing gets an empty part and this one "01"; both must give the same keys, as
        // the part has no say in this boundary.
        return Restricted(s::kUserLevel9NoIds, by, "*", "*", extra, "01", std::to_string(size), direction);
      };
      for (const test::PageFn& page : {plain, restricted}) {
        EXPECT_EQ(WalkAll(page, field, size, true), expected);
        EXPECT_EQ(WalkAll(page, field, size, false), expected);
      }
    }
  }
}

TEST_P(FileListings, CriteriaOfEachKey) {
  using Keep = std::function<bool(const Part&)>;
  auto starts = [](const std::string& text, std::string_view prefix) { return text.rfind(prefix, 0) == 0; };
  struct Case {
    const char* by;
    const char* file;  // SearchCriteria1
    const char* part;  // SearchCriteria2
    Keep keep;         // the parts expected
  };
  const Keep none = [](const Part&) { return false; };
  // A wildcard at the end becomes a range, not a pattern: F8? covers F8 to F8Z, and F800 lies
  // within it though two characters follow F8. A star alone sets no limit, while an empty file or
  // barcode criterion finds nothing.
  const Case cases[] = {
      {"FolderNumber", "*", "*", [](const Part&) { return true; }},
      // Up to F1 and 20 "Z"; up to F8Z; a wildcard inside matches nothing.
      {"FolderNumber", "F1*", "*", [&](const Part& p) { return starts(p.file, "F1"); }},
      {"FolderNumber", "F8?", "*", [&](const Part& p) { return p.file == "F800"; }},
      {"FolderNumber", "F?", "*", [&](const Part& p) { return starts(p.file, "F"); }},
      {"FolderNumber", "F*0", "*", none},
      {"FolderNumber", "", "*", none},
      {"FolderNumber", "O'F1", "*", [](const Part& p) { return p.file == "O'F1"; }},
      {"FolderNumber", "*", "02", [](const Part& p) { return p.part == "02"; }},
      {"FolderNumber", "*", "0*", [&](const Part& p) { return starts(p.part, "0"); }},
      {"FolderNumber", s::kFileThreeParts.data(), "0?", [](const Part& p) { return p.file == "F800"; }},
      {"FolderNumber", s::kFileNumber.data(), "01", [](const Part& p) { return p.key() == "F100/01"; }},
      // The part criterion is the listing's only when it lists by file number.
      {"BarcodeNumber", "BCF8*", "99", [&](const Part& p) { return starts(p.barcode, "BCF8"); }},
      {"BarcodeNumber", "BCF800-0?", "*", [&](const Part& p) { return starts(p.barcode, "BCF800-0"); }},
      {"BarcodeNumber", s::kFileBarcode.data(), "*", [](const Part& p) { return p.key() == "F100/01"; }},
      {"BarcodeNumber", "", "*", none},
      {"OldSeriesNumber", "OLD-6*", "*", [&](const Part& p) { return starts(p.old_no, "OLD-6"); }},
      {"OldSeriesNumber", "OLD-O'1", "*", [](const Part& p) { return p.file == "O'F1"; }},
      {"OldSeriesNumber", "*", "*", [](const Part&) { return true; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.by) + " " + c.file + " " + c.part);
    std::vector<std::string> want = PartsWhere(c.keep);
    // The rows may come in the order of the key searched by, which need not be that of the
    // registry, so both sides are sorted and only their contents are compared.
    std::sort(want.begin(), want.end());
    for (bool restricted : {false, true}) {
      RecordsetPtr rs = restricted ? Restricted(s::kUserLevel9NoIds, c.by, c.file, c.part, "", "", "100", "NEXT")
                                   : Page(c.by, c.file, c.part, "", "", "100", "NEXT");
      ASSERT_TRUE(rs);
      std::vector<std::string> got = Parts(rs);
      std::sort(got.begin(), got.end());
      EXPECT_EQ(got, want) << (restricted ? "restricted" : "plain");
    }
  }
}

TEST_P(FileListings, BoundariesAndDirections) {
  // Order counts here, since the lists are compared unsorted: backward pages run down from the
  // boundary. The two listings part ways only for F800 without a part going forward, where the
  // restricted one skips the whole file and begins at G00001/01.
  struct Case {
    const char* extra_file;
    const char* extra_part;
    const char* direction;
    std::vector<std::string> plain;       // GetFileProfileRecord, page size 4
    std::vector<std::string> restricted;  // GetFileProfileRecord2 with full access
  };
  // From F800/02, "next" gives F800/01 and then F700/01, so it runs backward. Going backward
  // without a part, both listings leave out all of F800.
  const Case cases[] = {
      // Without a part the plain listing starts again at the boundary file, all its parts.
      {"F800", "", "NEXT", {"F800/01", "F800/02", "F800/03", "G00001/01"},
       {"G00001/01", "G00002/01", "G00003/01", "G00003/02"}},
      {"F800", "", "PREVIOUS", {"F700/01", "F600/01", "F500/01", "F400/01"},
       {"F700/01", "F600/01", "F500/01", "F400/01"}},
      // With a part both go on within the boundary file.
      {"F800", "01", "NEXT", {"F800/02", "F800/03", "G00001/01", "G00002/01"},
       {"F800/02", "F800/03", "G00001/01", "G00002/01"}},
      {"F800", "03", "PREVIOUS", {"F800/02", "F800/01", "F700/01", "F600/01"},
       {"F800/02", "F800/01", "F700/01", "F600/01"}},
      // Only "NEXT" in capitals pages forward.
      {"F800", "02", "next", {"F800/01", "F700/01", "F600/01", "F500/01"},
       {"F800/01", "F700/01", "F600/01", "F500/01"}},
      // The first and the last page.
      {"", "", "NEXT", {"F100/01", "F100/02", "F1234567890123456789/1", "F200/01"},
       {"F100/01", "F100/02", "F1234567890123456789/1", "F200/01"}},
      {"", "", "PREVIOUS", {"O'F1/01", "G00006/03", "G00006/02", "G00006/01"},
       {"O'F1/01", "G00006/03", "G00006/02", "G00006/01"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.extra_file) + "/" + c.extra_part + " " + c.direction);
    EXPECT_EQ(Parts(Page("FolderNumber", "*", "*", c.extra_file, c.extra_part, "4", c.direction)), c.plain);
    EXPECT_EQ(Parts(Restricted(s::kUserLevel9NoIds, "FolderNumber", "*", "*", c.extra_file, c.extra_part, "4",
                               c.direction)),
              c.restricted);
  }
  // A barcode boundary is the barcode alone, whatever part comes with it.
  EXPECT_EQ(Keys(Restricted(s::kUserLevel9NoIds, "BarcodeNumber", "BCF8*", "*", "BCF800-01", "03", "5", "NEXT"),
                 "rs_file_barcode_no"),
            (std::vector<std::string>{"BCF800-02", "BCF800-03"}));
}

TEST_P(FileListings, RestrictionFollowsTheUsersIds) {
  // A part is expected only when its file_sec is among the ids listed for the user. An id does not
  // bring others with it: the user with kSecTopSecret alone sees no part marked kSecInternal.
  const std::pair<std::string_view, std::set<std::string>> users[] = {
      {s::kUserWithIds, {str(s::kSecInternal), str(s::kSecRestricted)}},
      {s::kUserLevel9WithIds, {str(s::kSecTopSecret)}},
      // Only the empty id: nothing.
      {s::kUserNoAccess, {}},
  };
  for (const auto& [user, ids] : users) {
    SCOPED_TRACE(user);
    RecordsetPtr rs = Restricted(user, "FolderNumber", "*", "*", "", "", "100", "NEXT");
    ASSERT_TRUE(rs);
    EXPECT_EQ(Parts(rs), PartsWithIds(ids));
  }
  // This user is expected to see every part, which is why the other tests use it to compare the
  // two listings without the restriction getting in the way.
  EXPECT_EQ(Parts(Restricted(s::kUserLevel9NoIds, "FolderNumber", "*", "*", "", "", "100", "NEXT")), AllParts());
  // A SearchBy that names no key: the first rows the restriction passes, in no order.
  std::vector<std::string> unordered =
      Parts(Restricted(s::kUserWithIds, "Title", "", "", "", "", "100", "NEXT"));
  std::sort(unordered.begin(), unordered.end());
  EXPECT_EQ(unordered, PartsWithIds({str(s::kSecInternal), str(s::kSecRestricted)}));
  // The page size still cuts the list when no key is named.
  EXPECT_EQ(Rows(*Restricted(s::kUserLevel9NoIds, "Title", "", "", "", "", "3", "NEXT")).size(), 3u);
}

TEST_P(FileListings, PageSizeZeroAndFailures) {
  // No rows on SQL Server (TOP 0); no limit on Oracle.
  for (bool restricted : {false, true}) {
    RecordsetPtr rs = restricted ? Restricted(s::kUserLevel9NoIds, "FolderNumber", "*", "*", "", "", "0", "NEXT")
                                 : Page("OldSeriesNumber", "*", "*", "", "", "0", "NEXT");
    // Rows reads through the pointer, so a failed call has to stop the test here.
    ASSERT_TRUE(rs);
    EXPECT_EQ(Rows(*rs).size(), oracle() ? AllParts().size() : 0u);
  }
  // text follows the method's label in the error. Left empty, it accepts whatever message the
  // database gives.
  struct Case {
    bool restricted;
    const char* prefix;
    const char* by;
    const char* size;
    const char* text;  // after the label
  };
  const Case cases[] = {
      {false, "ABC_", "FolderNumber", "x", "Type mismatch"},
      {true, "ABC_", "FolderNumber", "x", "Type mismatch"},
      {false, "AB;C_", "FolderNumber", "5", "Invalid database prefix"},
      {true, "AB;C_", "FolderNumber", "5", "Invalid database prefix"},
      {true, "", "FolderNumber", "5", "Invalid procedure call or argument"},
      // No known key: the statement has no source and the database refuses it.
      {false, "ABC_", "Title", "5", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.prefix) + " " + c.by + " " + c.size);
    host::EventLogCapture log;
    Variant error;
    RecordsetPtr rs =
        c.restricted ? bus().GetFileProfileRecord2(c.prefix, c.by, "*", "*", "", "", c.size, "NEXT", "5",
                                                   str(s::kUserWithIds), conn(), &error)
                     : bus().GetFileProfileRecord(c.prefix, c.by, "*", "*", "", "", c.size, "NEXT", conn(), &error);
    EXPECT_FALSE(rs);
    // The closing colon keeps the two labels apart, since one name begins with the other.
    const std::string label = c.restricted ? " GetFileProfileRecord2:" : " GetFileProfileRecord:";
    EXPECT_EQ(error.str().rfind("VestrolaNW error: ", 0), 0u) << error.str();
    EXPECT_NE(error.str().find(label + c.text), std::string::npos) << error.str();
    // Needed before the first entry is read; the log must hold the same text the caller gets.
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].text, error.str());
  }
}

TEST_P(FileListings, ProbeSaysWhetherAPartLiesBeyond) {
  struct Case {
    const char* file;
    const char* part;
    const char* direction;
    bool beyond;
  };
  // A word other than NEXT and PREVIOUS looks for a lower part within the same file: F800/03 has
  // 01 and 02 below it, F100/02 has 01, but O'F1/01 has none and gives false although other files
  // come before it. ZZZ sorts after every file, so nothing lies beyond.
  const Case cases[] = {
      {"F100", "01", "NEXT", true},     {"F100", "01", "PREVIOUS", false},  // the first part
      {"F800", "02", "NEXT", true},     {"F800", "02", "PREVIOUS", true},   // a middle one
      {"F800", "03", "next", true},     {"F100", "02", "Back", true},       // by its part alone
      {"O'F1", "01", "NEXT", false},    {"O'F1", "01", "next", false},      // the last one
      {"O'F1", "01", "PREVIOUS", true}, {"ZZZ", "01", "NEXT", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + "/" + c.part + " " + c.direction);
    // Filled beforehand to show that a successful probe leaves the caller's error as it was.
    Variant error("earlier");
    EXPECT_EQ(bus().CheckFileProfilePageExists(prefix_, c.file, c.part, c.direction, conn(), &error), c.beyond);
    EXPECT_EQ(error.str(), "earlier");
  }
  // A failed query: SQL Server hands each query's error text back through GetRecords, which
  // logs its own; on Oracle the first failure stops the method.
  host::EventLogCapture log;
  Variant error;
  EXPECT_FALSE(bus().CheckFileProfilePageExists(prefix_, "F100", "01", "NEXT", reg_.ClosedConnection(), &error));
  const std::string text = error.str();
  EXPECT_EQ(text.rfind("VestrolaNW error: ", 0), 0u) << text;
  const size_t first = text.find(" first error:"), second = text.find(" second error:");
  ASSERT_NE(first, std::string::npos) << text;
  ASSERT_GT(second, first) << text;
  if (oracle()) {
    EXPECT_NE(text.find(" CheckFileProfilePageExists "), std::string::npos) << text;
    // " second error:" is 14 characters long, so the text ends with it: the second query was not
    // run and has no error to add.
    EXPECT_EQ(second, text.size() - 14) << text;
    EXPECT_EQ(log.entries().size(), 1u);
  } else {
    // The outer number is 0 and the description empty, because the failures were handed over as
    // text and did not interrupt the method.
    EXPECT_EQ(text.rfind("VestrolaNW error: 0  CheckFileProfilePageExists  first error:VestrolaNW error: ", 0), 0u)
        << text;
    EXPECT_NE(text.find(" GetRecords:", second), std::string::npos) << text;
    // Two entries come from GetRecords, one for each query, and the third is the method's own,
    // which is written last.
    EXPECT_EQ(log.entries().size(), 3u);
  }
  EXPECT_EQ(log.entries().back().text, text);
  Variant bad;
  // The prefix is refused before a query can fail, so both error markers are present with nothing
  // after them. The log checks above have to come first, as the capture is still open here.
  EXPECT_FALSE(bus().CheckFileProfilePageExists("A B_", "F100", "01", "NEXT", conn(), &bad));
  EXPECT_NE(bad.str().find(" CheckFileProfilePageExists Invalid database prefix first error: second error:"),
            std::string::npos)
      << bad.str();
}

INSTANTIATE_TEST_SUITE_P(Engines, FileListings, ::testing::Values('S', 'O'), test::EngineName);

}  // namespace
}  // namespace nw
