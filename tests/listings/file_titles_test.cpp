/*
 * Tests browsing file titles level by level under a disposition, and finding the file parts that a
 * set of titles leads to, on SQL Server and on Oracle. List asks for the titles one level below
 * the given ones, while Parts has the titles made into a key and gets the parts filed under it.
 * Both take a boundary value, a page size and a direction, which the tests vary to page forward
 * and backward. Results are compared in order, and failures through both the error Variant and the
 * event log.
 */
#include "automation/convert.h"
#include "listings/listing_fixture.h"
#include "platform/host/event_log.h"

namespace nw {
namespace {

namespace s = tools::sample;
using test::Rows;
using Titles = std::vector<std::string>;

class FileTitles : public test::SharedListingTest {
 protected:
  const std::string prefix_ = str(s::kMainTablePrefix);

  // All five entries of t are read unchecked: disposition first, then Title1 to Title4, with empty
  // strings for unused levels. Size is text, so a test can pass one that is no number. The default
  // of 20 exceeds the longest list expected here, so it cuts nothing.
  RecordsetPtr List(const Titles& t, const std::string& extra = "", const std::string& locate = "",
                    const std::string& size = "20", const std::string& direction = "NEXT", Variant* error = nullptr) {
    return bus().GetFileTitleListRecord(prefix_, t[0], t[1], t[2], t[3], t[4], extra, locate, size, direction,
                                        conn(), error);
  }
  RecordsetPtr Parts(const Titles& t, const std::string& extra = "", const std::string& size = "20",
                     const std::string& direction = "NEXT", Variant* error = nullptr) {
    return bus().GetFileTitleProfileRecord(prefix_, t[0], t[1], t[2], t[3], t[4], extra, size, direction, conn(),
                                           error);
  }
};

// Title1 is padded to 50 characters and Title2, below, to 49. The subtraction is unsigned: a title
// longer than its width would wrap to a huge count and the string constructor would throw.
const std::string kPadded1 = std::string(s::kTitle1) + std::string(50 - s::kTitle1.size(), ' ');
const std::string kPadded2 = std::string(s::kTitle2) + std::string(49 - s::kTitle2.size(), ' ');

TEST_P(FileTitles, EachLevelListsTheTitlesBelowTheGivenOnes) {
  struct Case {
    Titles titles;  // disposition, Title1 to Title4
    Titles listed;
  };
  // The first empty or blank title sets the level listed, and padded titles match like bare ones.
  // Just the first level puts the disposition before each title. The disposition also separates
  // equal titles: ADMINISTRATION/POLICY/STAFF leads to LEAVE and RECRUITMENT under 001 but to
  // TRAINING under 004.
  const Case cases[] = {
      {{"001", "", "", "", ""}, {"001ADMINISTRATION", "001CORPORATE", "001TOPIC 0001", "001TOPIC 0002"}},
      {{"001", "ADMINISTRATION", " ", "", ""}, {"INSURANCE CLAIM", "POLICY", "PREMISES"}},
      {{"001", kPadded1, "", "", ""}, {"INSURANCE CLAIM", "POLICY", "PREMISES"}},
      {{"001", "ADMINISTRATION", "PREMISES", "", ""}, {"LEASES", "REPAIRS"}},
      {{"001", kPadded1, kPadded2, "", ""}, {"STAFF"}},
      {{"001", "ADMINISTRATION", "POLICY", "", ""}, {"STAFF"}},
      {{"001", "ADMINISTRATION", "POLICY", "STAFF", ""}, {"LEAVE", "RECRUITMENT"}},
      // Title4 has no effect.
      {{"001", kPadded1, kPadded2, "STAFF", "LEAVE"}, {"LEAVE", "RECRUITMENT"}},
      {{"004", "ADMINISTRATION", "POLICY", "STAFF", ""}, {"TRAINING"}},
      {{"003", "", "", "", ""}, {"003ADMINISTRATION"}},
      {{"003", "ADMINISTRATION", "", "", ""}, {"BUDGET AND FORECASTS"}},
      {{"009", "", "", "", ""}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.titles[0] + "/" + c.titles[1] + "/" + c.titles[2] + "/" + c.titles[3]);
    RecordsetPtr rs = List(c.titles);
    // An unknown disposition such as 009 gives an empty recordset, not a null one.
    ASSERT_TRUE(rs);
    EXPECT_EQ(Keys(rs, "title"), c.listed);
  }
  // The second level names each title's key7: disposition, first and second title.
  RecordsetPtr second = List({"001", "ADMINISTRATION", "", "", ""});
  const Titles key7 = Keys(second, "key7");
  ASSERT_EQ(key7.size(), 3u);
  // Entry 1 is POLICY, the second of three titles. Before it stand 3 characters of disposition and
  // Title1 padded to 50, so the second title begins at offset 53.
  EXPECT_EQ(key7[1], "001" + kPadded1 + str(s::kTitle2));
}

TEST_P(FileTitles, BoundaryLocateAndPageSize) {
  const Titles level1{"001", "", "", "", ""}, level2{"001", "ADMINISTRATION", "", "", ""};
  const Titles level3{"001", "ADMINISTRATION", "PREMISES", "", ""};
  const Titles level4{"001", "ADMINISTRATION", "POLICY", "STAFF", ""};
  struct Case {
    Titles titles;
    const char* extra;
    const char* locate;
    const char* direction;
    Titles listed;
  };
  // The boundary title itself is left out: after CORPORATE come the two topics, before it
  // ADMINISTRATION. At the first level it is given without the disposition, although the listed
  // titles carry it. With no boundary, a direction other than "NEXT" starts at the last title and
  // runs downward.
  const Case cases[] = {
      {level1, "CORPORATE", "", "NEXT", {"001TOPIC 0001", "001TOPIC 0002"}},
      {level1, "CORPORATE", "", "PREVIOUS", {"001ADMINISTRATION"}},
      {level2, "POLICY", "", "NEXT", {"PREMISES"}},
      {level2, "POLICY", "", "PREVIOUS", {"INSURANCE CLAIM"}},
      {level3, "LEASES", "", "NEXT", {"REPAIRS"}},
      {level4, "RECRUITMENT", "", "PREVIOUS", {"LEAVE"}},
      // Locate starts the list at the first title not below it, in capitals.
      {level3, "", "m", "NEXT", {"REPAIRS"}},
      {level2, "", "pol", "NEXT", {"POLICY", "PREMISES"}},
      {level1, "", "top", "NEXT", {"001TOPIC 0001", "001TOPIC 0002"}},
      {level2, "INSURANCE CLAIM", "P", "NEXT", {"POLICY", "PREMISES"}},
      // Only "NEXT" in capitals pages forward.
      {level4, "", "", "next", {"RECRUITMENT", "LEAVE"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.titles[1] + "/" + c.titles[2] + "/" + c.titles[3] + " " + c.extra + " " + c.locate + " " +
                 c.direction);
    EXPECT_EQ(Keys(List(c.titles, c.extra, c.locate, "20", c.direction), "title"), c.listed);
  }
  // On Oracle every title of the level, whatever the page size.
  EXPECT_EQ(Rows(*List(level1, "", "", "1")).size(), oracle() ? 4u : 1u);
  // Zero does not mean unlimited: SQL Server gives no rows, but still a recordset, which the
  // dereference needs.
  EXPECT_EQ(Rows(*List(level1, "", "", "0")).size(), oracle() ? 4u : 0u);
}

TEST_P(FileTitles, TheTitleKeyFindsItsParts) {
  struct Case {
    Titles titles;
    const char* key;  // the title key after the disposition and its blank
    Titles parts;     // file/part in internal-number order
  };
  const std::string blank(15, ' ');
  // The last case finds nothing because TRAINING stands under disposition 004, and the disposition
  // is part of the key.
  const Case cases[] = {
      {{"001", "ADMINISTRATION", "POLICY", "STAFF", "LEAVE"},
       "ADMINISTRATION POLICY         STAFF          LEAVE          ", {"F100/01", "F800/01"}},
      // Titles are trimmed first.
      {{"001", " ADMINISTRATION ", kPadded2, "STAFF", "RECRUITMENT"},
       "ADMINISTRATION POLICY         STAFF          RECRUITMENT    ", {"F800/02"}},
      // A title of 15 characters enters whole; a longer one as its first 10 and last 5.
      {{"001", "ADMINISTRATION", "INSURANCE CLAIM", "", ""}, nullptr, {"F800/03"}},
      {{"003", "ADMINISTRATION", "BUDGET AND FORECASTS", "", ""}, nullptr, {"F200/01"}},
      // A blank title enters as 15 blanks.
      {{"001", "CORPORATE", "", "", ""}, nullptr, {"F700/01"}},
      {{"001", "ADMINISTRATION", "POLICY", "STAFF", "TRAINING"}, nullptr, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.titles[1] + "/" + c.titles[2] + "/" + c.titles[3] + "/" + c.titles[4]);
    RecordsetPtr rs = Parts(c.titles);
    ASSERT_TRUE(rs);
    Titles files = Keys(rs, "rs_file_no"), numbers = Keys(rs, "rs_file_part_no"), got;
    // Joins two columns by index, which relies on Keys giving one entry for each row, in the same
    // order, for both.
    for (size_t i = 0; i < files.size(); ++i) got.push_back(files[i] + "/" + numbers[i]);
    EXPECT_EQ(got, c.parts);
    // A null key leaves this check out; two of those cases have their keys compared after the
    // loop.
    if (c.key) {
      // The untrimmed key is 64 characters: 3 of disposition, a blank and four titles of 15. RTrim
      // drops the blanks after the last title, 10 of them after LEAVE, as the value read has none
      // there.
      for (const std::string& key : Keys(rs, "rs_file_key2")) EXPECT_EQ(key, c.titles[0] + " " + RTrim(c.key));
    }
  }
  const Titles abbreviated = Keys(Parts({"003", "ADMINISTRATION", "BUDGET AND FORECASTS", "", ""}), "rs_file_key2");
  ASSERT_EQ(abbreviated.size(), 1u);
  // "BUDGET AND FORECASTS" has 20 characters, so it enters as "BUDGET AND" plus "CASTS". The
  // middle is lost, and long titles that differ only there share a key.
  EXPECT_EQ(abbreviated[0], "003 ADMINISTRATION BUDGET ANDCASTS");
  const Titles whole = Keys(Parts({"001", "ADMINISTRATION", "INSURANCE CLAIM", "", ""}), "rs_file_key2");
  ASSERT_EQ(whole.size(), 1u);
  EXPECT_EQ(whole[0], "001 ADMINISTRATION INSURANCE CLAIM");

  // Paged by internal number; on Oracle every part, whatever the page size.
  const Titles leave{"001", "ADMINISTRATION", "POLICY", "STAFF", "LEAVE"};
  struct Page {
    const char* extra;
    const char* direction;
    Titles sql_server, oracle;  // internal numbers at page size 1
  };
  // LEAVE has two parts, 00000001 and 00000011. The boundary is excluded, so paging on from the
  // last one gives an empty page. With "next" the order is descending: SQL Server's page of one
  // holds 00000011, while Oracle lists both.
  const Page pages[] = {
      {"", "NEXT", {"00000001"}, {"00000001", "00000011"}},
      {"00000001", "NEXT", {"00000011"}, {"00000011"}},
      {"00000011", "PREVIOUS", {"00000001"}, {"00000001"}},
      {"00000011", "NEXT", {}, {}},
      {"", "next", {"00000011"}, {"00000011", "00000001"}},
  };
  for (const Page& p : pages) {
    SCOPED_TRACE(std::string(p.extra) + " " + p.direction);
    EXPECT_EQ(Keys(Parts(leave, p.extra, "1", p.direction), "rs_file_internal_no"), oracle() ? p.oracle : p.sql_server);
  }
}

TEST_P(FileTitles, FailuresAnswerNothingAndReportTheirLabel) {
  struct Case {
    bool parts;
    const char* prefix;
    const char* size;
    const char* text;
  };
  // A case has one fault, either the size or the prefix, so nothing here depends on which is
  // checked first.
  const Case cases[] = {
      {false, "ABC_", "x", " GetFileTitleListRecord:Type mismatch"},
      {true, "ABC_", "x", " GetFileTitleProfileRecord:Type mismatch"},
      {false, "A'C_", "5", " GetFileTitleListRecord:Invalid database prefix"},
      {true, "", "5", " GetFileTitleProfileRecord:Invalid database prefix"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.prefix) + " " + c.size);
    host::EventLogCapture log;
    Variant error;
    // Called directly because the helpers always pass the valid prefix. The title list takes one
    // more argument than the parts list, the locate text before the size.
    RecordsetPtr rs = c.parts ? bus().GetFileTitleProfileRecord(c.prefix, "001", "A", "", "", "", "", c.size, "NEXT",
                                                               conn(), &error)
                              : bus().GetFileTitleListRecord(c.prefix, "001", "A", "", "", "", "", "", c.size,
                                                             "NEXT", conn(), &error);
    EXPECT_FALSE(rs);
    // Searching backward from position 0 can match only at the very start, so this checks how the
    // text begins.
    EXPECT_EQ(error.str().rfind("VestrolaNW error: ", 0), 0u) << error.str();
    EXPECT_NE(error.str().find(c.text), std::string::npos) << error.str();
    ASSERT_EQ(log.entries().size(), 1u);
    // The caller and the event log get the same text, and the failure is logged once.
    EXPECT_EQ(log.entries()[0].text, error.str());
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, FileTitles, ::testing::Values('S', 'O'), test::EngineName);

}  // namespace
}  // namespace nw
