#include <algorithm>
#include <map>

#include "automation/convert.h"
#include "listings/listing_fixture.h"
#include "platform/host/event_log.h"
#include "platform/host/trace.h"

namespace nw {
namespace {

namespace s = tools::sample;

// arrSearch as a page fills it: column -> {mode or operator, value}.
using Criteria = std::map<int, std::pair<std::string, std::string>>;

enum { kFormat, kCreatedFrom, kCreatedTo, kReceived, kDescription, kAuthor, kSecurity, kMemo1, kMemo2 };

Variant SearchArray(const Criteria& criteria, int32_t last_column = 8) {
  SafeArray a = SafeArray::Matrix(0, 1, 0, last_column);
  for (int32_t c = 0; c <= last_column; ++c) {
    a.at({0, c}) = Variant("");
    a.at({1, c}) = Variant("");
  }
  for (const auto& [c, v] : criteria) {
    a.at({0, c}) = Variant(v.first);
    a.at({1, c}) = Variant(v.second);
  }
  return Variant(std::move(a));
}

// The seeded attachments by document and number, as the digit of their bookmark.
const std::map<std::string, char> kAttachments = {{"00001234/0001", '1'}, {"00001234/0002", '2'},
                                                  {"00001235/0001", '3'}, {"00001237/0001", '4'},
                                                  {"00001239/0001", '5'}};

class AttachmentSearch : public test::SharedListingTest {
 protected:
  const std::string prefix_ = str(s::kMainPrefix);

  // The attachments of the rows, one digit a row, sorted.
  static std::string Found(const RecordsetPtr& rs, const char* doc, const char* number) {
    if (!rs) return "failed";
    std::string found;
    std::vector<std::string> docs = Keys(rs, doc), numbers = Keys(rs, number);
    for (size_t i = 0; i < docs.size(); ++i) {
      auto it = kAttachments.find(Trim(docs[i]) + "/" + numbers[i]);
      found += it == kAttachments.end() ? '?' : it->second;
    }
    std::sort(found.begin(), found.end());
    return found;
  }
  // One row per version and version-1 component of attachments with an address row.
  std::string Profile(const Criteria& criteria, Variant* error = nullptr) {
    return Found(bus().SearchAttachProfile(prefix_, SearchArray(criteria), conn(), error), "comp_docintno",
                 "comp_att_no");
  }
  // One row per attachment the user may see.
  std::string Profile2(const Criteria& criteria, std::string_view user = s::kUserLevel9NoIds,
                       Variant* error = nullptr) {
    return Found(bus().SearchAttachProfile2(prefix_, SearchArray(criteria), conn(), str(user), error),
                 "doc_internal_no", "atts_no");
  }
};

TEST_P(AttachmentSearch, EachColumnOfTheSearch) {
  struct Case {
    const char* name;
    Criteria criteria;
    const char* profile;   // SearchAttachProfile: a digit per row
    const char* profile2;  // SearchAttachProfile2, full access
  };
  const Case cases[] = {
      // Attachments 3 and 4 have no address row: only the second search finds them.
      {"all", {{kFormat, {"", "ALL"}}}, "11122225", "12345"},
      {"nothing asked", {}, "11122225", "12345"},
      {"format", {{kFormat, {"", "EMAIL"}}}, "111", "1"},
      {"format all in lower case", {{kFormat, {"", "all "}}}, "11122225", "12345"},
      {"created between", {{kCreatedFrom, {">=", "2003-01-11"}}, {kCreatedTo, {"<=", "14/01/2003"}}}, "5", "345"},
      {"received", {{kReceived, {">", "2003-01-14"}}}, "22225", "25"},
      // The e-mail formats put their prefix before the description in the first search only.
      {"description contains, e-mail", {{kFormat, {"", "EMAIL"}}, {kDescription, {"Contains", "site plan"}}}, "",
       "1"},
      {"description contains the prefixed text", {{kDescription, {"Contains", "EMAIL: report"}}}, "111", "1"},
      {"description equal, e-mail",
       {{kFormat, {"", "EMAIL"}}, {kDescription, {"Equal", "report on the site plan"}}}, "111", ""},
      {"description in capitals", {{kDescription, {"Contains", "REPORT"}}}, "111", "1"},
      {"description of an EATTACH with a quote", {{kFormat, {"", "EATTACH"}}, {kDescription, {"Contains", "O'Neill"}}},
       "5", "5"},
      {"description equal, EATTACH", {{kFormat, {"", "EATTACH"}}, {kDescription, {"", "O'Neill minutes"}}}, "5", ""},
      {"description, mode in lower case is equality", {{kDescription, {"contains", "Budget"}}}, "2222", "2"},
      {"author contains a quote", {{kAuthor, {"Contains", "O'"}}}, "5", "35"},
      {"author equal", {{kAuthor, {"Equal", "M. Boss"}}}, "2222", "2"},
      {"security code", {{kSecurity, {"", str(s::kSecCodeInternal)}}}, "111", "1"},
      {"security code that does not exist", {{kSecurity, {"", "NOSUCH"}}}, "", ""},
      {"memo contains", {{kMemo1, {"Contains", "to2@"}}}, "111", "1"},
      {"memo contains in capitals", {{kMemo1, {"Contains", "FINANCE"}}}, "2222", "2"},
      // Any other mode: a line that ends in the value.
      {"memo line", {{kMemo1, {"Line", "to1@example.org"}}}, "111", "1"},
      {"memo line, not at its end", {{kMemo1, {"Line", "to1@example"}}}, "", ""},
      {"second memo line", {{kMemo2, {"", "cc@example.org"}}}, "111", "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Profile(c.criteria), c.profile);
    EXPECT_EQ(Profile2(c.criteria), c.profile2);
  }
}

TEST_P(AttachmentSearch, DateComparisons) {
  struct Case {
    const char* op;
    const char* date;
    const char* found;  // SearchAttachProfile2 on the creation date
  };
  // Created: 1 on 2003-01-10, 2 on 2003-02-01, 3 on 01-11, 4 on 01-13, 5 on 01-14.
  const Case cases[] = {
      {"=", "2003-01-11", "3"},     {"<>", "2003-01-11", "1245"}, {"<", "2003-01-11", "1"},
      {">", "2003-01-13", "25"},    {"<=", "11/01/2003", "13"},  {">=", "2003-02-01", "2"},
      // No operator, no date or no comparison operator: no condition.
      {"", "2003-01-11", "12345"},  {"=", "", "12345"},        {"= 1; --", "2003-01-11", "12345"},
      {"LIKE", "2003-01-11", "12345"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.op) + " " + c.date);
    host::TraceCapture trace;
    host::EventLogCapture log;
    EXPECT_EQ(Profile2({{kCreatedFrom, {c.op, c.date}}}), c.found);
    EXPECT_EQ(trace.contains("atts_date_created"), std::string(c.found) != "12345");
    EXPECT_FALSE(trace.contains("; --"));
    EXPECT_TRUE(log.entries().empty());
  }
  // A date that cannot be read drops its condition and leaves one entry in the event log.
  host::EventLogCapture log;
  EXPECT_EQ(Profile2({{kReceived, {">", "someday"}}, {kFormat, {"", "TIFF"}}}), "34");
  ASSERT_EQ(log.entries().size(), 1u);
  const std::string entry = log.entries()[0].text;
  EXPECT_EQ(entry.rfind(" VestrolaNW error: 13 ", 0), 0u) << entry;
  EXPECT_NE(entry.find(" CreateSQLDateCompare:Type mismatch"), std::string::npos) << entry;
}

TEST_P(AttachmentSearch, TheSecondSearchShowsWhatTheUserMaySee) {
  struct Case {
    std::string_view user;
    const char* all;        // every attachment
    const char* addressed;  // with a memo criterion: only those with an address row
  };
  // JSMITH holds 000012 and 000034: attachment 3 (000056) and the document of 4 (000078) are
  // not his.
  const Case cases[] = {
      {s::kUserLevel9NoIds, "12345", "125"},
      {s::kUserWithIds, "125", "125"},
      {s::kUserLevel9WithIds, "4", ""},
      {s::kUserNoAccess, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user);
    EXPECT_EQ(Profile2({}, c.user), c.all);
    EXPECT_EQ(Profile2({{kMemo2, {"Contains", ""}}, {kMemo1, {"Contains", "@"}}}, c.user), c.addressed);
  }
  // One row per attachment: a version's file name and the count of versions.
  RecordsetPtr rs = bus().SearchAttachProfile2(prefix_, SearchArray({{kFormat, {"", "XLS"}}}), conn(),
                                               str(s::kUserWithIds));
  ASSERT_TRUE(rs);
  ASSERT_EQ(test::Rows(*rs).size(), 1u);
  EXPECT_EQ(Trim(FieldText(rs->Collect(Variant("vers_filename")))), "BUDGET.XLS");
  EXPECT_EQ(Trim(FieldText(rs->Collect(Variant("atts_num_versions")))), "0002");
  EXPECT_EQ(Trim(FieldText(rs->Collect(Variant("atts_description")))), "Budget");
}

TEST_P(AttachmentSearch, FailuresReportTheStatementSoFar) {
  struct Case {
    bool second;
    Variant search;
    const char* prefix;
    const char* text;    // after " VestrolaNW error: " and the number
    const char* traced;  // how the statement so far begins; "" for none
    bool no_array;
  };
  const Case cases[] = {
      {false, Variant("EMAIL"), "ABC", " SearchAttachProfile:Type mismatch", "SELECT ", true},
      {true, Variant("EMAIL"), "ABC", " SearchAttachProfile2:Type mismatch", "", true},
      {false, SearchArray({}, 7), "ABC", " SearchAttachProfile:Subscript out of range", "SELECT ", false},
      // The second search reads the memo columns first.
      {true, SearchArray({}, 7), "ABC", " SearchAttachProfile2:Subscript out of range", "", false},
      {false, SearchArray({}), "AB C", " SearchAttachProfile:Invalid database prefix", "", false},
      {true, SearchArray({}), "", " SearchAttachProfile2:Invalid database prefix", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " " + c.prefix);
    host::TraceCapture trace;
    host::EventLogCapture log;
    Variant error;
    RecordsetPtr rs = c.second ? bus().SearchAttachProfile2(c.prefix, c.search, conn(), str(s::kUserWithIds), &error)
                               : bus().SearchAttachProfile(c.prefix, c.search, conn(), &error);
    EXPECT_FALSE(rs);
    const std::string text = error.str();
    EXPECT_EQ(text.rfind(" VestrolaNW error: ", 0), 0u) << text;
    EXPECT_NE(text.find(c.text), std::string::npos) << text;
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].text, text);
    EXPECT_EQ(trace.contains("No Array"), c.no_array);
    const std::string line = std::string(c.second ? "SearchAttachProfile2" : "SearchAttachProfile") + ": SQL = ";
    ASSERT_FALSE(trace.lines().empty());
    const std::string last = trace.lines().back();
    ASSERT_EQ(last.rfind(line, 0), 0u) << last;
    const std::string so_far = last.substr(line.size());
    if (*c.traced) {
      EXPECT_EQ(so_far.rfind(c.traced, 0), 0u) << last;
    } else {
      EXPECT_EQ(so_far, "") << last;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, AttachmentSearch, ::testing::Values('S', 'O'), test::EngineName);

}  // namespace
}  // namespace nw
