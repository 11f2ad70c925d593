// A found full-text path mapped back to its component row, document and version, in both
// dialects on the sample registry.
#include "automation/convert.h"
#include "listings/listing_fixture.h"
#include "platform/host/event_log.h"

namespace nw {
namespace {

namespace s = tools::sample;

// Runs once per engine. List calls ISYS_GetSearchList through the shared bus object, and the error
// text comes back through a pointer that may be null.
class SearchList : public test::SharedListingTest {
 protected:
  RecordsetPtr List(const std::string& path, const std::string& prefix, Variant* error,
                    const ConnectionPtr& connection = nullptr) {
    // The arguments need to be named Variants, and images stays Empty. Without a connection
    // argument the fixture's open one is used.
    Variant name(path), pre(prefix), images;
    return bus().ISYS_GetSearchList(name, pre, images, connection ? connection : conn(), error);
  }
};

TEST_P(SearchList, AFoundPathGivesItsStoredFilesRows) {
  struct Case {
    std::string path;
    std::vector<std::string> stored_names;  // of the rows found
  };
  const std::string found = reg_.dir() + "\\images\\00000001\\00000002.DOC";
  // The last two parts of the path form the key, so the drive and the folders before them do not
  // matter. The quote must not break the query, and % must not act as a wildcard, or the last row
  // would find the files in 00000001.
  const Case cases[] = {
      {found, {"00000001\\00000002.DOC"}},
      {"D:\\images\\00000001\\00000001.DOC", {"00000001\\00000001.DOC"}},
      {"\\a\\b", {}},                          // looks for a\b
      {"D:\\images\\00000001\\00000002.DOC\\", {}},  // the last character is never counted
      {"D:\\x\\O'Brien\\it's.DOC", {}},
      {"D:\\x\\00000001\\%", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    host::EventLogCapture log;
    Variant error;
    RecordsetPtr rs = List(c.path, str(s::kMainTablePrefix), &error);
    ASSERT_TRUE(rs) << CStr(error);
    EXPECT_TRUE(error.isEmpty());
    EXPECT_TRUE(log.entries().empty());
    EXPECT_EQ(Keys(rs, "comp_filename"), c.stored_names);
    // The recordset has its 15 fields even when no row was found.
    EXPECT_EQ(rs->FieldCount(), 15);
  }
  // A null error pointer is allowed.
  RecordsetPtr rs = List(found, str(s::kMainTablePrefix), nullptr);
  ASSERT_TRUE(rs);
  EXPECT_EQ(Keys(rs, "doc_internal_no"), std::vector<std::string>{str(s::kDocInternalNo)});
  EXPECT_EQ(Keys(rs, "comp_att_no"), std::vector<std::string>{str(s::kAttachNo)});
  EXPECT_EQ(Keys(rs, "comp_ver_no"), std::vector<std::string>{"0002"});
  EXPECT_EQ(Keys(rs, "doc_registration"), std::vector<std::string>{str(s::kDocRegistration)});
}

TEST_P(SearchList, FailuresAnswerNothingWithTheirText) {
  struct Case {
    std::string path;
    std::string prefix;
    bool closed;
    std::string description;
  };
  // A path needs two backslashes to give a folder and a file name: x\00000118.PDF has one and
  // fails, while \a\b above passes. An empty description means that the text is checked just up to
  // the method name, since the rest is left open here.
  const Case cases[] = {
      {"00000118.PDF", "ABC_", false, "Type mismatch"},
      {"x\\00000118.PDF", "ABC_", false, "Type mismatch"},
      {"", "ABC_", false, "Type mismatch"},
      {"D:\\a\\b\\c", "ABC_ ; drop table x", false, "Invalid database prefix"},
      {"D:\\a\\b\\c", "", false, "Invalid database prefix"},
      {"D:\\a\\b\\c", "NOPE_", false, ""},
      {"D:\\a\\b\\c", "ABC_", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " " + c.prefix);
    host::EventLogCapture log;
    Variant error;
    EXPECT_FALSE(List(c.path, c.prefix, &error, c.closed ? reg_.ClosedConnection() : nullptr));
    ASSERT_TRUE(error.isString());
    // rfind with position 0 tests for a prefix without searching further.
    EXPECT_EQ(error.str().rfind("Quorvix NW error: ", 0), 0u) << error.str();
    EXPECT_NE(error.str().find(" ISYS_GetSearchList " + c.description), std::string::npos) << error.str();
    if (c.description == "Type mismatch") {
      EXPECT_EQ(error.str(), "Quorvix NW error: 13 QuorvixNWBO ISYS_GetSearchList Type mismatch");
    }
    // One failure makes one log entry, with the same text the caller gets.
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].text, error.str());
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, SearchList, ::testing::Values('S', 'O'), test::EngineName);

}  // namespace
}  // namespace nw
