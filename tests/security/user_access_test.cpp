/*
 * Checks what a user may do and which action officer the user has, method by method with its own
 * way of failing. Some return a neutral value and put the error into a message variable, some also
 * write the event log, GetUserAO throws, and GetUserAccessDetails1 fills a success flag. The tests
 * preset output variables with a marker to prove whether a call wrote to them. Each failure test
 * opens its captures before it makes the registry unreachable or passes bad input.
 */
#include "automation/convert.h"
#include "component/literals.h"
#include "platform/host/event_log.h"
#include "platform/host/trace.h"
#include "security/security_fixture.h"

namespace nw {
namespace {

namespace s = tools::sample;

class UserAccess : public test::SecurityTest {};

TEST_P(UserAccess, SearchPrivilegesOfALevel) {
  // The flags are one character each, in the order given beside the field.
  struct Case {
    std::string_view prefix;
    std::string level;
    const char* flags;  // search, to-do, administrator
  };
  const Case cases[] = {
      {s::kMainPrefix, "5", "YNY"},    // "Y" only at position 93
      {s::kMainPrefix, "9", "YYY"},    // "y" at position 87 counts
      {s::kMainPrefix, "1", "NNN"},
      {s::kMainPrefix, "7", "NNN"},    // no code row
      {s::kMainPrefix, "5'", "NNN"},   // a quote is data
      {s::kSecondPrefix, "5", "YYN"},
  };
  for (const Case& c : cases) {
    // The marker shows that a successful call leaves the message alone, so a caller has to clear
    // an old message itself.
    Variant message("kept");
    EXPECT_EQ(bus().GetSearchPrivileges(c.level, str(c.prefix), message), c.flags) << c.prefix << " " << c.level;
    EXPECT_EQ(CStr(message), "kept");
  }
  host::EventLogCapture log;
  Variant message;
  // A failure gives empty text, while a level without a code row gives "NNN". Only the empty text
  // means that nothing could be decided.
  EXPECT_EQ(bus().GetSearchPrivileges("5", "AB;C", message), "");
  EXPECT_EQ(CStr(message), "Error in GetSearchPrivileges: 5 QuorvixNWBO GetSearchPrivileges:Invalid database prefix");
  ASSERT_EQ(log.entries().size(), 1u);
  EXPECT_EQ(log.entries()[0].text, CStr(message));
}

TEST_P(UserAccess, ModuleAccessText) {
  // These three are variables because the method is called with variants. The prefix carries its
  // separator here, and the blanks around the level are ignored when the row is looked up.
  Variant prefix{str(s::kMainTablePrefix)};
  Variant connection{ObjectPtr(conn())};
  Variant level(" 5 ");
  const std::string text = bus().GetModuleAccess(prefix, connection, level);
  // 119 - 71 + 1 = 49, so the returned text reaches to the last position of the range.
  EXPECT_EQ(text.size(), 49u);  // positions 71 to 119 of the seeded row, trailing blanks removed
  EXPECT_EQ(text.substr(0, 16), "YMODULE-ACCESS-A");
  // Index 0 is position 71, so this piece starts at 71 + 16 = 87. Its only Y is at index 6, which
  // is position 93, the one that gives level 5 its search privilege in the test above.
  EXPECT_EQ(text.substr(16, 11), "NNNNNNYNNNN");
  Variant none("7");
  // A missing row gives empty text, and so do the failures below, so the return value alone does
  // not tell them apart.
  EXPECT_EQ(bus().GetModuleAccess(prefix, connection, none), "");

  host::EventLogCapture log;
  Variant bad_prefix("AB;C_");
  EXPECT_EQ(bus().GetModuleAccess(bad_prefix, connection, level), "");
  Variant bare(str(s::kMainPrefix));  // the prefix without its separator names no table
  EXPECT_EQ(bus().GetModuleAccess(bare, connection, level), "");
  Variant not_a_connection("conn");
  EXPECT_EQ(bus().GetModuleAccess(prefix, not_a_connection, level), "");
  // Each failed call left one entry. The assertion is fatal because entry 2 is read below.
  ASSERT_EQ(log.entries().size(), 3u);
  EXPECT_EQ(log.entries()[0].text, "Invalid database prefix");  // the description alone
  EXPECT_EQ(log.entries()[2].text, ErrorDescription(kErrTypeMismatch));
}

// userAOCount counts over all databases, isAOAssigned within one. Blank and Null officers do not
// count, so JSMITH has 2 in all although a third row exists.
TEST_P(UserAccess, ActionOfficerCounts) {
  struct Case {
    std::string_view user;
    int16_t all;
    int16_t main;
  };
  const Case cases[] = {
      {s::kUserWithIds, 2, 1},       // two officers and a blank one
      {s::kUserLevel9NoIds, 1, 1},
      {s::kUserNoAccess, 0, 0},      // blank officer
      {s::kUserNullAo, 0, 0},        // Null officer
      {s::kUserWithQuote, 1, 1},
      {"NOSUCHUSER", 0, 0},
  };
  for (const Case& c : cases) {
    Variant message("kept");
    EXPECT_EQ(bus().userAOCount(str(c.user), message), c.all) << c.user;
    EXPECT_EQ(bus().isAOAssigned(str(c.user), str(s::kMainPrefix), message), c.main) << c.user;
    EXPECT_EQ(CStr(message), "kept");
  }
  Variant message;
  EXPECT_EQ(bus().isAOAssigned(str(s::kUserWithIds), str(s::kSecondPrefix), message), 1);
  EXPECT_EQ(bus().isAOAssigned(str(s::kUserWithIds), str(s::kEmptyPrefix), message), 0);
  // A prefix with a quote is no error for this method: it matches no database and gives 0, and the
  // message stays empty.
  EXPECT_EQ(bus().isAOAssigned(str(s::kUserWithIds), "A'B", message), 0);
  EXPECT_TRUE(message.isEmpty());
}

TEST_P(UserAccess, ActionOfficerCountFailures) {
  host::EventLogCapture log;
  host::TraceCapture trace;
  test::UnreachableRegistry away;
  // Separate variables, so that the message of the first call cannot satisfy the checks on the
  // second.
  Variant count_message, assigned_message;
  // The returned 0 looks the same as having no officer. Only the message tells a failure from a
  // real count of none.
  EXPECT_EQ(bus().userAOCount(str(s::kUserWithIds), count_message), 0);
  EXPECT_EQ(CStr(count_message).rfind("Error in userAOCount: ", 0), 0u);
  EXPECT_TRUE(trace.contains("userAOCount->ERROR: Error in userAOCount: "));
  EXPECT_TRUE(log.entries().empty());  // userAOCount logs nothing

  EXPECT_EQ(bus().isAOAssigned(str(s::kUserWithIds), str(s::kMainPrefix), assigned_message), 0);
  EXPECT_EQ(CStr(assigned_message).rfind("Error in isAOAssigned: ", 0), 0u);
  EXPECT_NE(CStr(assigned_message).find(" isAOAssigned:"), std::string::npos);
  // Unlike userAOCount, this method also logs, and the entry equals the message.
  ASSERT_EQ(log.entries().size(), 1u);
  EXPECT_EQ(log.entries()[0].text, CStr(assigned_message));
}

TEST_P(UserAccess, ActionOfficerOfAUserUntrimmed) {
  // The value keeps its column's blanks, ten characters in all, so a caller that compares it with
  // a short officer code must trim it.
  EXPECT_EQ(bus().GetUserAO(str(s::kMainPrefix), str(s::kUserWithIds)), "AO1       ");
  EXPECT_EQ(bus().GetUserAO(str(s::kSecondPrefix), str(s::kUserWithIds)), "AO5       ");
  EXPECT_EQ(bus().GetUserAO(str(s::kMainPrefix), str(s::kUserWithQuote)), "AO3       ");
  // No row, or a Null officer, fails the call.
  EXPECT_THROW(bus().GetUserAO(str(s::kMainPrefix), "NOSUCHUSER"), ComError);
  // The same Null officer that the counts treat as none is an error here.
  EXPECT_THROW(bus().GetUserAO(str(s::kSecondPrefix), str(s::kUserNullAo)), ComError);
  test::UnreachableRegistry away;
  EXPECT_THROW(bus().GetUserAO(str(s::kMainPrefix), str(s::kUserWithIds)), ComError);
}

class UserAccessDetails : public test::SecurityTest {
 protected:
  // codes starts with a marker, so a test can tell an output never written from one that was
  // emptied.
  struct Out {
    Variant codes = Variant("untouched"), names, levels, count, ao, success, message;
  };
  // The user is passed by reference because the method trims it in the caller's variable. Every
  // call returns a fresh Out, so nothing is left over from an earlier one.
  Out Call(Variant& user, std::string sql) {
    Out o;
    bus().GetUserAccessDetails1(user, sql, o.codes, o.names, o.levels, o.count, o.ao, o.success, o.message);
    return o;
  }
};

TEST_P(UserAccessDetails, DatabasesLevelsOfficerAndFirstIds) {
  if (oracle()) GTEST_SKIP() << "defined for SQL Server";
  Variant user("  JSMITH ");
  Out o = Call(user, "select udb_dbname, udb_dblevel, udb_aono from std_udb where udb_uid = 'JSMITH' "
                     "order by udb_dbname");
  EXPECT_EQ(o.success, Variant(true));
  EXPECT_EQ(o.message, Variant(""));
  EXPECT_EQ(o.count, Variant(int16_t{3}));
  EXPECT_EQ(user, Variant("JSMITH"));  // trimmed in the caller's variable
  ASSERT_TRUE(o.names.isArray());
  // Three rows give bounds 0 to 3, four elements: the arrays have one more than the count, and the
  // spare one stays empty. Loop by the count, not by the upper bound.
  EXPECT_EQ(o.names.array().ubound(), 3);
  EXPECT_EQ(o.levels.array().ubound(), 3);
  EXPECT_EQ(o.codes.array().ubound(), 3);
  const std::string_view names[] = {s::kEmptyDbName, s::kMainDbName, s::kSecondDbName};
  const std::string_view levels[] = {s::kLevelNone, s::kLevelUser, s::kLevelUser};
  // Only the first id per database is returned, padded to 30 characters. JSMITH also holds a
  // second id in the main database, which does not appear. A database without ids gives empty
  // text.
  const std::string codes[] = {"", PadRight(s::kSecInternal, 30), PadRight(s::kSecRestricted, 30)};
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(o.names.array().at({i}), Variant(str(names[i])));
    EXPECT_EQ(o.levels.array().at({i}), Variant(str(levels[i])));
    EXPECT_EQ(o.codes.array().at({i}), Variant(codes[i]));
  }
  EXPECT_TRUE(o.names.array().at({3}).isEmpty());
  EXPECT_EQ(o.ao, Variant(str(s::kAoSecond)));  // the last row's officer
}

TEST_P(UserAccessDetails, FailuresAreReportedAsFailures) {
  host::EventLogCapture log;
  Variant user("NOSUCHUSER");
  Out o = Call(user, "select udb_dbname, udb_dblevel, udb_aono from std_udb where udb_uid = 'NOSUCHUSER'");
  EXPECT_EQ(o.success, Variant(false));
  EXPECT_FALSE(CStr(o.message).empty());
  // The marker is still there, so the ids were never written, although the name array exists by
  // then on SQL Server.
  EXPECT_EQ(o.codes, Variant("untouched"));
  if (!oracle()) {
    // No rows: the move to the first row fails after the arrays were made.
    EXPECT_EQ(o.count, Variant(int16_t{0}));
    EXPECT_EQ(o.names.array().ubound(), 0);
  }
  ASSERT_EQ(log.entries().size(), 1u);
  // The log gets only this short text; the real reason is in the message.
  EXPECT_EQ(log.entries()[0].text, "*Error");

  o = Call(user, "select nonsense from nowhere");
  EXPECT_EQ(o.success, Variant(false));
  EXPECT_FALSE(CStr(o.message).empty());

  test::UnreachableRegistry away;
  o = Call(user, "select udb_dbname, udb_dblevel, udb_aono from std_udb");
  EXPECT_EQ(o.success, Variant(false));
  // Without a registry both engines give this "Begin" message, and Oracle does not reach the
  // refusal tested below.
  EXPECT_EQ(CStr(o.message).rfind("Begin ", 0), 0u);
  EXPECT_EQ(log.entries().back().text, "Begin *Error");
}

TEST_P(UserAccessDetails, OracleIsRefusedClearly) {
  if (!oracle()) GTEST_SKIP() << "Oracle only";
  Variant user(str(s::kUserWithIds));
  Out o = Call(user, "select udb_dbname, udb_dblevel, udb_aono from std_udb");
  EXPECT_EQ(o.success, Variant(false));
  // The refusal is reported through the outputs: nothing is thrown, and the message is the bare
  // sentence.
  EXPECT_EQ(o.message, Variant("GetUserAccessDetails1 runs on SQL Server only"));
}

TEST_P(UserAccessDetails, ThroughTheInterface) {
  // The order is user, query, ids, names, levels, count, officer, success, message, so index 5 is
  // the count and index 7 the success flag.
  std::vector<Variant> args{Variant(str(s::kUserWithIds)),
                            Variant("select udb_dbname, udb_dblevel, udb_aono from std_udb where udb_uid = 'JSMITH'"),
                            Variant(), Variant(), Variant(), Variant(), Variant(), Variant(), Variant()};
  bus().Invoke("GetUserAccessDetails1", args);
  EXPECT_EQ(args[7], Variant(!oracle()));
  if (!oracle()) {
    EXPECT_EQ(args[5], Variant(int16_t{3}));
  }
}

INSTANTIATE_TEST_SUITE_P(BothEngines, UserAccess, ::testing::Values('S', 'O'), test::EngineName);
INSTANTIATE_TEST_SUITE_P(BothEngines, UserAccessDetails, ::testing::Values('S', 'O'), test::EngineName);

}  // namespace
}  // namespace nw
