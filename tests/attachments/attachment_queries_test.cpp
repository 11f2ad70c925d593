// The attachment and version queries on the sample registry of each engine: the name
// searches by pattern, the checked-out list, numbers and counts, the newest components, one
// attachment's security id and profile, the version recount, and the failure texts.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "attachments/row_write_hook.h"
#include "attachments_fixture.h"
#include "component/on_exit.h"
#include "platform/host/event_log.h"
#include "platform/host/trace.h"
#include "platform/sql/functions.h"
#include "tools/sample_registry.h"
#include "tools/sample_schema.h"

namespace nw::test {
namespace {

using QueriesTest = SharedEngineTest;

// The sample's first versions with a component: REPORT.DOC (one component), BUDGET.XLS
// (two), SCAN.TIF, OLDSCAN.TIF and MINUTES.MSG; REPORT.DOC has three versions of one
// component each. SQL Server's LIKE ignores letter case; Oracle upper-cases the pattern and
// compares names from their start; "*all" is every name on Oracle only.
TEST_P(QueriesTest, NameSearchesFollowThePatternRules) {
  struct Case {
    const char* pattern;
    int first[2];       // GetAttachName rows, S and O
    int components[2];  // GetAttachName2 rows
    int prev_next[2];   // GetAttachNamePrevNext rows, no bound
    int count[2];       // GetAttachNameCount
  } cases[] = {
      {"*ALL", {6, 6}, {8, 8}, {8, 8}, {6, 6}},
      {"*.*", {6, 6}, {8, 8}, {8, 8}, {6, 6}},
      {"report*", {1, 1}, {3, 3}, {3, 3}, {1, 1}},
      {"REPORT*", {1, 1}, {3, 3}, {3, 3}, {1, 1}},
      {"*all", {0, 6}, {0, 8}, {0, 8}, {0, 6}},
      {"*.XLS", {2, 2}, {2, 2}, {2, 2}, {2, 2}},
      {"o'b*", {0, 0}, {0, 0}, {0, 0}, {0, 0}},
      {"%CAN*", {2, 2}, {2, 2}, {2, 2}, {2, 2}},  // "%" is a wildcard on both
      {"*.xls", {2, 2}, {2, 2}, {2, 2}, {2, 2}},
  };
  const int e = oracle() ? 1 : 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    Variant error;
    RecordsetPtr first = bus().GetAttachName("ABC_", c.pattern, conn(), &error);
    ASSERT_TRUE(first) << CStr(error);
    EXPECT_EQ(first->RecordCount(), c.first[e]);
    Variant components = bus().GetAttachName2("ABC_", c.pattern, conn(), &error);
    ASSERT_TRUE(components.isObject()) << CStr(error);
    EXPECT_EQ(std::dynamic_pointer_cast<ado::Recordset>(components.object())->RecordCount(), c.components[e]);
    RecordsetPtr prev_next =
        bus().GetAttachNamePrevNext(Variant(""), Variant(""), Variant(""), Variant(""), "ABC_", c.pattern, conn(), &error);
    ASSERT_TRUE(prev_next) << CStr(error);
    EXPECT_EQ(prev_next->RecordCount(), c.prev_next[e]);
    EXPECT_EQ(CLng(bus().GetAttachNameCount("ABC_", c.pattern, conn(), &error)), c.count[e]);
    EXPECT_TRUE(error.isEmpty()) << CStr(error);
  }
}

TEST_P(QueriesTest, TheNextPageStartsAfterTheGivenComponent) {
  Variant error;
  auto after = [&](const char* doc, const char* att, const char* ver, const char* no) {
    RecordsetPtr rs =
        bus().GetAttachNamePrevNext(Variant(doc), Variant(att), Variant(ver), Variant(no), "ABC_", "*ALL", conn(), &error);
    return Column(*rs, "comp_orig_filename");
  };
  const std::vector<std::string> rest = after("00001234", "0002", "0001", "0001");  // bookmark 4
  ASSERT_EQ(rest.size(), 4u);
  EXPECT_EQ(Trim(rest[0]), "C:\\DOCS\\BUDGET2.XLS");
  EXPECT_EQ(after("00001234", "0001", "0001", "0001").size(), 7u);
  EXPECT_TRUE(after("00009999", "0001", "0001", "0001").empty());
  EXPECT_TRUE(error.isEmpty()) << CStr(error);
}

TEST_P(QueriesTest, CheckedOutVersionsAreListedAndCounted) {
  host::TraceCapture trace;
  Variant error;
  RecordsetPtr rs = bus().GetAllAttachCheckedOut("ABC_", conn(), &error);
  ASSERT_TRUE(rs) << CStr(error);
  ASSERT_EQ(rs->RecordCount(), 1);
  EXPECT_EQ(Trim(FieldText(rs->Collect(Variant("vers_checkoutby")))), "jsmith");
  EXPECT_EQ(FieldText(rs->Collect(Variant("vers_no"))), "0003");
  const std::vector<std::string> lines = trace.lines();
  ASSERT_GE(lines.size(), 3u);
  const size_t n = lines.size();
  EXPECT_EQ(lines[n - 3], lines[n - 2]);
  EXPECT_TRUE(lines[n - 2].starts_with("select ")) << lines[n - 2];
  EXPECT_EQ(lines[n - 1], "Recordcount: 1");
}

TEST_P(QueriesTest, NumbersAndCountsOfAttachments) {
  EXPECT_EQ(bus().getNextAttachNo("ABC", "00001234"), Variant(int16_t{3}));
  EXPECT_EQ(bus().getNextAttachNo("ABC", "1234"), Variant(int16_t{3}));
  EXPECT_EQ(bus().getNextAttachNo("ABC", "00001236"), Variant(int16_t{1}));

  // The key is the text as a number formatted to eight digits; on Oracle that of its last
  // eight characters after eight zeros. A text that is no number stays as it is and counts
  // none; one that would be rounded or cut to another document's number is refused.
  const int kRefused = -1;
  struct Case {
    const char* key;
    int sql_server, oracle;
  };
  const Case cases[] = {
      {"00001234", 2, 2},   {"1234", 2, 2},          {"1236", 0, 0},
      {"+1234", 2, 0},      {"1234.0", 2, 2},        {" 1234 ", 2, 0},  // "000+1234", "00 1234 " name none
      {"  1234", 2, 0},     {"1234  ", 2, 2},        {"1.234e3", 2, 2},
      {"000001234", 2, 2},  {"abc", 0, 0},           {"", 0, 0},
      {"1234x", 0, 0},      {"-1234", 0, 0},         {"1.5", kRefused, kRefused},
      {"1234.5", kRefused, kRefused},                {"100001234", 0, kRefused},
      {"abc12345678", 0, kRefused},                  {"x1234", 0, 0},
  };
  const std::string refusal =
      "Error in countAttachments: 5 QuorvixNWBO countAttachments:doc_internal_no must be a whole number of at most 8 "
      "digits";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("[") + c.key + "]");
    host::EventLogCapture log;
    Variant message;
    const int expected = oracle() ? c.oracle : c.sql_server;
    EXPECT_EQ(bus().countAttachments(c.key, "ABC_", message), std::max(expected, 0));
    if (expected == kRefused) {
      EXPECT_EQ(message, Variant(refusal));
      EXPECT_TRUE(log.contains(refusal));
    } else {
      EXPECT_TRUE(message.isEmpty()) << CStr(message);
      EXPECT_TRUE(log.entries().empty());
    }
  }
}

// The two readers without a failure handler take any key as Format makes it: a text that
// reads as a whole number is that number zero-filled and never cut, any other text is
// compared as it is, so a key that names no attachment answers as a missing one on both
// engines; a number with a fraction would be rounded to another's key and fails the call.
TEST_P(QueriesTest, KeysThatNameNoAttachmentAnswerAsMissingOnes) {
  constexpr int16_t kRefused = -1;
  struct Case {
    const char* doc;
    const char* att;
    int16_t next;     // getNextAttachNo of doc
    const char* sec;  // GetAttsSec of doc and att
  };
  const Case cases[] = {
      {" 1234 ", "1", 3, "000012"},
      {"000001234", "00002", 3, "000034"},  // zeros beyond the width go, the value stays
      {"", "", 1, "0"},
      {"   ", "0001", 1, "0"},
      {"abc", "0001", 1, "0"},
      {"ABC", "x", 1, "0"},
      {"123456789", "0001", 1, "0"},  // nine digits: never cut to 12345678
      {"100001234", "0001", 1, "0"},  // nor to 00001234
      {"00001234", "10001", 3, "0"},
      {"1234'--", "0001", 1, "0"},
      {"-1234", "-1", 1, "0"},
      {"12.5", "1", kRefused, nullptr},
      {"1234", "1.5", 3, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("[") + c.doc + "] [" + c.att + "]");
    if (c.next == kRefused) {
      EXPECT_EQ(ErrorNumberOf([&] { bus().getNextAttachNo("ABC", c.doc); }), kErrInvalidProcCall);
    } else {
      EXPECT_EQ(bus().getNextAttachNo("ABC", c.doc), Variant(c.next));
    }
    if (c.sec) {
      EXPECT_EQ(bus().GetAttsSec("ABC", c.doc, c.att, conn()), c.sec);
    } else {
      EXPECT_EQ(ErrorNumberOf([&] { bus().GetAttsSec("ABC", c.doc, c.att, conn()); }), kErrInvalidProcCall);
    }
  }
}

TEST_P(QueriesTest, TheNewestVersionsComponentsOutliveTheirConnection) {
  Variant message;
  RecordsetPtr budget = bus().getMostRecentVer("00001234", "0002", "ABC_", message);
  RecordsetPtr report = bus().getMostRecentVer("00001234", "0001", "ABC_", message);
  ASSERT_TRUE(budget && report) << CStr(message);
  // Read after the method has returned and closed its connection.
  EXPECT_EQ(Column(*budget, "COMP_VER_NO"), (std::vector<std::string>{"0001", "0001"}));
  EXPECT_EQ(budget->FieldCount(), oracle() ? 1 : 14);  // select * on SQL Server
  EXPECT_EQ(Column(*report, "comp_ver_no"), std::vector<std::string>{"0003"});
}

TEST_P(QueriesTest, OneAttachmentsSecurityIdAndProfile) {
  EXPECT_EQ(bus().GetAttsSec("ABC", "00001234", "0001", conn()), "000012");
  EXPECT_EQ(bus().GetAttsSec("ABC", "1234", "2", conn()), "000034");
  EXPECT_EQ(bus().GetAttsSec("ABC", "00001234", "0009", conn()), "0");

  Variant error;
  RecordsetPtr rs = bus().GetAttsRecord("ABC_", "00001234", "0002", conn(), &error);
  ASSERT_TRUE(rs) << CStr(error);
  ASSERT_EQ(rs->RecordCount(), 1);
  EXPECT_EQ(Trim(FieldText(rs->Collect(Variant("atts_description")))), "Budget");
  EXPECT_EQ(FieldText(rs->Collect(Variant("atts_sec"))).substr(0, 6), "000034");
  EXPECT_EQ(CStr(rs->Collect(Variant("bookmark"))), "2");
  // Blanks after a key name the same attachment, cut to the column on Oracle or compared as
  // fixed-width text on SQL Server.
  for (const auto& [doc, att] : {std::pair{"00001234 ", "0002"}, {"00001234", "0002 "}, {"00001234   ", "0002    "}}) {
    rs = bus().GetAttsRecord("ABC_", doc, att, conn(), &error);
    ASSERT_TRUE(rs) << CStr(error);
    ASSERT_EQ(rs->RecordCount(), 1) << "[" << doc << "] [" << att << "]";
    EXPECT_EQ(CStr(rs->Collect(Variant("bookmark"))), "2");
  }
  EXPECT_TRUE(error.isEmpty()) << CStr(error);

  // A key that names no attachment matches nothing, cut to its column on Oracle or not; digits
  // that Oracle's statement would cut to another attachment's key are refused there.
  host::EventLogCapture log;
  for (const auto& [doc, att] : {std::pair{"abc", "0001"}, {"00001234", "x"}, {"", ""}, {"abcdefghij", "0001"},
                                 {"00001234", "abcde"}, {"1234567x9", "0001"}, {"00001234", "x0001"}}) {
    rs = bus().GetAttsRecord("ABC_", doc, att, conn(), &error);
    ASSERT_TRUE(rs) << CStr(error);
    EXPECT_EQ(rs->RecordCount(), 0) << doc << " " << att;
  }
  if (!oracle()) {
    for (const auto& [doc, att] : {std::pair{"000012345", "0001"}, {"00001234", "00001"}, {"100001234", "1\r\nX"}}) {
      rs = bus().GetAttsRecord("ABC_", doc, att, conn(), &error);
      ASSERT_TRUE(rs) << CStr(error);
      EXPECT_EQ(rs->RecordCount(), 0) << doc << " " << att;
    }
    EXPECT_TRUE(log.entries().empty());
    return;
  }
  EXPECT_FALSE(bus().GetAttsRecord("ABC_", "000012345", "0001", conn(), &error));
  ASSERT_TRUE(error.isString());
  EXPECT_TRUE(error.str().starts_with(
      "VestrolaNW error: 5 QuorvixNWBO GetAttsRecord:strDocInternalNo must be at most 8 characters SELECT "))
      << error.str();
  EXPECT_NE(error.str().find("000012345"), std::string::npos);
  EXPECT_TRUE(log.contains(error.str()));
  EXPECT_FALSE(bus().GetAttsRecord("ABC_", "00001234 5", "0001", conn(), &error));
  EXPECT_NE(error.str().find("GetAttsRecord:strDocInternalNo must be at most 8 characters"), std::string::npos);
  for (const char* att : {"00001", "0001x", "0001 x"}) {
    EXPECT_FALSE(bus().GetAttsRecord("ABC_", "00001234", att, conn(), &error));
    EXPECT_NE(error.str().find("GetAttsRecord:strcompno must be at most 4 characters"), std::string::npos) << att;
  }
  // The statement the text quotes holds the caller's key: its line breaks show as "?".
  EXPECT_FALSE(bus().GetAttsRecord("ABC_", "00001234\r\nFORGED", "0001", conn(), &error));
  EXPECT_EQ(error.str().find_first_of("\r\n"), std::string::npos) << error.str();
}

// Every method with a failure handler, failing on a prefix that cannot name a table: its own
// beginning and label, the event log, and its default answer.
TEST_P(QueriesTest, EachMethodReportsFailuresInItsOwnWords) {
  const std::string bad = "A-B_";
  struct Case {
    const char* text;  // the whole error text
    std::function<bool(Variant&)> call;  // true when the answer is the default
  } cases[] = {
      {" VestrolaNW error: 5 QuorvixNWBO GetAttachName:Invalid database prefix",
       [&](Variant& e) { return bus().GetAttachName(bad, "*", conn(), &e) == nullptr; }},
      {"VestrolaNW error: 5 QuorvixNWBO GetAttachName2:Invalid database prefix",
       [&](Variant& e) { return bus().GetAttachName2(bad, "*", conn(), &e).isEmpty(); }},
      {"VestrolaNW error: 5 QuorvixNWBO GetAttachNamePrevNext:Invalid database prefix",
       [&](Variant& e) {
         return bus().GetAttachNamePrevNext(Variant(""), Variant(""), Variant(""), Variant(""), bad, "*", conn(), &e) ==
                nullptr;
       }},
      {"VestrolaNW error: 5 QuorvixNWBO GetAttachNameCount:Invalid database prefix",
       [&](Variant& e) { return bus().GetAttachNameCount(bad, "*", conn(), &e).isEmpty(); }},
      {"Test1 VestrolaNW error: 5 QuorvixNWBO GetAllAttachCheckedOut:Invalid database prefix",
       [&](Variant& e) { return bus().GetAllAttachCheckedOut(bad, conn(), &e) == nullptr; }},
      {"Error in countAttachments: 5 QuorvixNWBO countAttachments:Invalid database prefix",
       [&](Variant& e) { return bus().countAttachments("1234", bad, e) == 0; }},
      {"Error in getMostRecentVer: 5 QuorvixNWBO GetMostRecentVer:Invalid database prefix",
       [&](Variant& e) { return bus().getMostRecentVer("00001234", "0001", bad, e) == nullptr; }},
      {"VestrolaNW error: 5 QuorvixNWBO UpdateNoVersions:Invalid database prefix",
       [&](Variant& e) { return bus().updateNoVersions(bad, "1234", "1", conn(), &e).empty(); }},
      {"VestrolaNW error: 5 QuorvixNWBO GetAttsRecord:Invalid database prefix",
       [&](Variant& e) { return bus().GetAttsRecord(bad, "00001234", "0001", conn(), &e) == nullptr; }},
      {"VestrolaNW error: 5 QuorvixNWBO GetAttsCheckedOut:Invalid database prefix",
       [&](Variant& e) { return !bus().GetAttsCheckedOut(bad, "00001234", "0001", "0003", conn(), &e); }},
      {"VestrolaNW error: 5 QuorvixNWBO getDocRegNo:Invalid database prefix",
       [&](Variant& e) { return bus().getDocRegNo(bad, "00001234", conn(), &e).empty(); }},
      {"VestrolaNW error: 5 QuorvixNWBO getNewVersNo:Invalid database prefix",
       [&](Variant& e) { return bus().getNewVersNo(bad, "00001234", "0001", conn(), &e).empty(); }},
  };
  for (const Case& c : cases) {
    host::EventLogCapture log;
    Variant error;
    EXPECT_TRUE(c.call(error)) << c.text;
    EXPECT_EQ(error, Variant(c.text));
    EXPECT_TRUE(log.contains(c.text)) << c.text;
  }
  // Without a handler the error reaches the caller.
  EXPECT_EQ(ErrorNumberOf([&] { bus().getNextAttachNo("A-B", "1234"); }), kErrInvalidProcCall);
  EXPECT_EQ(ErrorNumberOf([&] { bus().GetAttsSec("A-B", "1234", "1", conn()); }), kErrInvalidProcCall);
  EXPECT_EQ(ErrorNumberOf([&] { bus().checkOutUpdateVers(bad, "1234", "1", "1", "u", "p", conn()); }),
            kErrInvalidProcCall);
}

INSTANTIATE_TEST_SUITE_P(Engines, QueriesTest, ::testing::Values('S', 'O'), EngineName);

class QueryWritesTest : public AttachmentTest {
 protected:
  // atts_num_versions of the first attachment (00001234/0001).
  std::string StoredVersions() {
    RecordsetPtr rs = OpenStandardRecordset(oracle() ? "select HEXTOCHAR(RAWTOHEX(atts_num_versions)) as n from "
                                                       "ABC_atts where bookmark = 1"
                                                     : "select atts_num_versions as n from ABC_atts where bookmark = 1",
                                            conn());
    return FieldText(rs->Collect(Variant("n")));
  }
};

TEST_P(QueryWritesTest, TheVersionRecountStoresTheCountAndAnswersBothStatements) {
  Native("UPDATE ABC_atts SET atts_num_versions = '0001' WHERE bookmark = 1");
  Variant error;
  const std::string answer = bus().updateNoVersions("ABC_", "1234", "1", conn(), &error);
  const std::string expected =
      oracle() ? "select count(*) as numVersions From ABC_vers where vers_docintno = HEXTORAW('3030303031323334')  and "
                 "vers_att_no = HEXTORAW('30303031')  ---- Update ABC_atts set atts_num_versions = HEXTORAW('30303033')  "
                 "where atts_docintno = HEXTORAW('3030303031323334')  and atts_no = HEXTORAW('30303031') "
               : "select count(*) as numVersions From ABC_vers where vers_docintno = '00001234'  and vers_att_no = "
                 "'0001'  ---- Update ABC_atts set atts_num_versions = '0003'  where atts_docintno = '00001234'  and "
                 "atts_no = '0001' ";
  EXPECT_EQ(answer, expected);
  EXPECT_TRUE(error.isEmpty()) << CStr(error);
  auto stored = OpenStandardRecordset(oracle() ? "select HEXTOCHAR(RAWTOHEX(atts_num_versions)) as n from ABC_atts "
                                                 "where bookmark = 1"
                                               : "select atts_num_versions as n from ABC_atts where bookmark = 1",
                                      conn());
  EXPECT_EQ(FieldText(stored->Collect(Variant("n"))), "0003");
  // Any text that formats as the same number names the same attachment.
  Native("UPDATE ABC_atts SET atts_num_versions = '0001' WHERE bookmark = 1");
  EXPECT_EQ(bus().updateNoVersions("ABC_", "+1234", "1.0", conn(), &error), expected);
  EXPECT_TRUE(error.isEmpty()) << CStr(error);
  // One that would be rounded to another's is refused before anything is written.
  EXPECT_EQ(bus().updateNoVersions("ABC_", "1234", "1.5", conn(), &error), "");
  EXPECT_EQ(error, Variant("VestrolaNW error: 5 QuorvixNWBO UpdateNoVersions:versAttNo must be a whole number of at "
                           "most 4 digits"));
  error = Variant();
  // Keys that name no attachment update nothing; both statements are still answered.
  for (const auto& [doc, att] : {std::pair{"1234x", "1"}, {"abc", "2"}, {"100001234", "1"}, {"1234", "10001"}}) {
    const std::string recount = bus().updateNoVersions("ABC_", doc, att, conn(), &error);
    EXPECT_NE(recount.find(" ---- Update ABC_atts set atts_num_versions = "), std::string::npos) << recount;
    EXPECT_TRUE(error.isEmpty()) << CStr(error);
  }
  stored = OpenStandardRecordset(oracle() ? "select count(*) as n from ABC_atts where atts_num_versions = "
                                            "HEXTORAW('30303030')"
                                          : "select count(*) as n from ABC_atts where atts_num_versions = '0000'",
                                 conn());
  EXPECT_EQ(CStr(stored->Collect(Variant("n"))), "0");
  stored = OpenStandardRecordset(oracle() ? "select HEXTOCHAR(RAWTOHEX(atts_num_versions)) as n from ABC_atts "
                                            "where bookmark = 1"
                                          : "select atts_num_versions as n from ABC_atts where bookmark = 1",
                                 conn());
  EXPECT_EQ(FieldText(stored->Collect(Variant("n"))), "0003");
}

// The four members key a document and an attachment alike: any text that reads as the same
// whole number names the same rows (on Oracle countAttachments first takes the last eight
// characters after eight zeros, so "+1234" is "000+1234" there and names none).
TEST_P(QueryWritesTest, TheFourMembersKeyANumberAlike) {
  struct Case {
    const char* doc;
    const char* att;
    int16_t oracle_count;
  };
  const Case cases[] = {
      {"1234", "1", 2}, {"+1234", "+1", 0}, {"1234.0", "1.0", 2}, {"1,234", "0,001", 2}, {" 1234", "0001 ", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("[") + c.doc + "] [" + c.att + "]");
    EXPECT_EQ(bus().getNextAttachNo("ABC", c.doc), Variant(int16_t{3}));
    EXPECT_EQ(bus().GetAttsSec("ABC", c.doc, c.att, conn()), "000012");
    Variant message;
    EXPECT_EQ(bus().countAttachments(c.doc, "ABC_", message), oracle() ? c.oracle_count : 2);
    EXPECT_TRUE(message.isEmpty()) << CStr(message);
    Native("UPDATE ABC_atts SET atts_num_versions = '0001' WHERE bookmark = 1");
    Variant error;
    const std::string recount = bus().updateNoVersions("ABC_", c.doc, c.att, conn(), &error);
    EXPECT_TRUE(error.isEmpty()) << CStr(error);
    EXPECT_NE(recount.find(oracle() ? "3030303031323334" : "'00001234'"), std::string::npos) << recount;
    EXPECT_EQ(StoredVersions(), "0003");
  }
}

// A check-in's version row written between the recount's count and its write would be
// counted by neither: it cannot land there, and is counted by the next recount.
TEST_P(QueryWritesTest, NoVersionLandsBetweenTheRecountAndItsWrite) {
  const std::string database = reg_.dir() + "/" + std::string(tools::sample::kDatabaseFile);
  const std::string check_in =
      "INSERT INTO ABC_vers (vers_docintno, vers_att_no, vers_no) VALUES ('00001234', '0001', '0004')";
  auto write_beside = [&] {
    sqlite3* db = nullptr;
    int rc = sqlite3_open(database.c_str(), &db);
    sql::RegisterFunctions(db);  // the collation of the SQL Server layout's text columns
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, check_in.c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return rc;
  };
  int between = -1;
  SetRowWriteHook([&](std::string_view step) {
    if (step == "counted") between = write_beside();
  });
  OnExit unhook([] { SetRowWriteHook(nullptr); });
  Variant error;
  EXPECT_NE(bus().updateNoVersions("ABC_", "1234", "1", conn(), &error), "");
  EXPECT_TRUE(error.isEmpty()) << CStr(error);
  EXPECT_EQ(between, SQLITE_BUSY);
  EXPECT_EQ(StoredVersions(), "0003");
  EXPECT_FALSE(conn()->in_transaction());
  SetRowWriteHook(nullptr);
  ASSERT_EQ(write_beside(), SQLITE_OK);
  EXPECT_NE(bus().updateNoVersions("ABC_", "1234", "1", conn(), &error), "");
  EXPECT_EQ(StoredVersions(), "0004");
  // Without a connection the count fails as it always has, and nothing is begun.
  EXPECT_EQ(bus().updateNoVersions("ABC_", "1234", "1", nullptr, &error), "");
  EXPECT_NE(CStr(error).find("ADODB.Recordset UpdateNoVersions:The connection cannot be used"), std::string::npos)
      << CStr(error);
}

// A database whose prefix starts with "_" is as good as any other; a leading digit is still
// refused (no server takes such a name unquoted).
TEST_P(QueryWritesTest, APrefixMayStartWithAnUnderscore) {
  const tools::Layout layout = oracle() ? tools::Layout::kOracle : tools::Layout::kSqlServer;
  for (const std::string& sql : tools::CreateStatements(tools::SampleTable("atts"), "_AB", layout, false)) Native(sql);
  Native("INSERT INTO _AB_atts SELECT * FROM ABC_atts");
  EXPECT_EQ(bus().GetAttsSec("_AB", "00001234", "0001", conn()), "000012");
  EXPECT_EQ(bus().getNextAttachNo("_AB", "1234"), Variant(int16_t{3}));
  Variant message;
  EXPECT_EQ(bus().countAttachments("1234", "_AB_", message), 2);
  EXPECT_TRUE(message.isEmpty()) << CStr(message);
  EXPECT_EQ(ErrorNumberOf([&] { bus().GetAttsSec("5AB", "00001234", "0001", conn()); }), kErrInvalidProcCall);
}

TEST_P(QueryWritesTest, TheNextAttachmentNumberOverflowsAt32767) {
  Native("UPDATE ABC_atts SET atts_no = '32767' WHERE bookmark = 3");
  EXPECT_EQ(ErrorNumberOf([&] { bus().getNextAttachNo("ABC", "00001235"); }), kErrOverflow);
}

INSTANTIATE_TEST_SUITE_P(Engines, QueryWritesTest, ::testing::Values('S', 'O'), EngineName);

}  // namespace
}  // namespace nw::test
