/*
 * Checks the methods that decide which documents and file parts a user may see, partly against
 * each other. Case tables give the verdict for sample users on sample databases, ItemIds reads the
 * ids the tables really hold, and the SQL text of Guard_ASP2SQL must select the same ids that
 * Guard_ASP admits one at a time. The tests run once per database engine, and oracle() picks the
 * expectation where the two differ. Log captures and the unreachable registry act from their
 * declaration to the end of their scope, so they stand before the calls they are meant to affect.
 */
#include <algorithm>
#include <set>

#include "automation/convert.h"
#include "platform/host/event_log.h"
#include "platform/host/trace.h"
#include "security/security_fixture.h"
#include "security/security_model.h"

namespace nw {
namespace {

namespace s = tools::sample;
using test::Column;
using test::Rows;

class Guards : public test::SecurityTest {
 protected:
  // True means the guard keeps the item from the user. The type is checked separately, so an
  // answer that is no Boolean is reported as such.
  bool Hidden(std::string_view item, std::string_view prefix, std::string_view user) {
    Variant v = bus().Guard_ASP(str(item), str(prefix), str(user));
    EXPECT_EQ(v.type(), VarType::kBoolean);
    return v.boolean();
  }
  // The distinct security ids that the database's documents and file parts carry.
  std::set<std::string> ItemIds(std::string_view prefix, const std::string& restriction) {
    // A set, since both tables may carry the same id. Trimming makes a blank-padded id equal to
    // its short form.
    std::set<std::string> ids;
    for (const char* kind : {"doc", "file"}) {
      std::string col = std::string(kind) + "_sec";
      // The restriction below is applied to this same expression, so the guard's list has to yield
      // ids in the form read here: upper-case trimmed text on Oracle, the column as it stands on
      // SQL Server.
      std::string read = oracle() ? "UPPER(TRIM(HEXTOCHAR(RAWTOHEX(" + col + "))))" : col;
      std::string sql = "select distinct " + read + " as sec from " + str(prefix) + "_" + kind;
      // An empty restriction drops the where clause and returns every id, so a caller that passes
      // a guard's list must first make sure it is not empty.
      if (!restriction.empty()) sql += " where " + read + " in (" + restriction + ")";
      auto rs = std::make_shared<ado::Recordset>();
      rs->Open(sql, conn(), ado::kCursorStatic);
      for (const std::string& id : Column(*rs, "sec")) ids.insert(Trim(id));
    }
    return ids;
  }
};

struct GuardCase {
  std::string_view user;
  std::string_view prefix;
  std::string_view item;
  bool hidden;
};

TEST_P(Guards, UsersItemsAndDatabases) {
  // Ids are compared by value: " 0012 " is 12 and is admitted. 65548 is 65536 + 12, so a
  // conversion that kept only the low 16 bits would turn it into the granted 12 and open the item.
  const GuardCase cases[] = {
      // Ids granted to the user's officer through either list; compared as whole numbers.
      {s::kUserWithIds, s::kMainPrefix, s::kSecInternal, false},
      {s::kUserWithIds, s::kMainPrefix, s::kSecRestricted, false},
      {s::kUserWithIds, s::kMainPrefix, s::kSecSecret, false},  // granted through ssec only
      {s::kUserWithIds, s::kMainPrefix, s::kSecPublic, true},
      {s::kUserWithIds, s::kMainPrefix, s::kSecTopSecret, true},
      {s::kUserWithIds, s::kMainPrefix, "12", false},
      {s::kUserWithIds, s::kMainPrefix, " 0012 ", false},
      {s::kUserWithIds, s::kMainPrefix, "65548", true},  // beyond 16 bits: no number, not 12
      {s::kUserWithIds, s::kMainPrefix, "", true},
      {s::kUserWithIds, s::kMainPrefix, "abc", true},
      {s::kUserWithIds, s::kMainPrefix, "12x", true},
      // Level 9 opens everything only to a user who holds no ids.
      {s::kUserLevel9NoIds, s::kMainPrefix, s::kSecTopSecret, false},
      {s::kUserLevel9NoIds, s::kMainPrefix, "", false},
      {s::kUserLevel9NoIds, s::kMainPrefix, "not a number", false},
      {s::kUserLevel9WithIds, s::kMainPrefix, s::kSecTopSecret, false},
      {s::kUserLevel9WithIds, s::kMainPrefix, s::kSecInternal, true},
      {s::kUserNoAccess, s::kMainPrefix, s::kSecPublic, true},
      {s::kUserWithQuote, s::kMainPrefix, s::kSecPublic, false},
      {s::kUserWithQuote, s::kMainPrefix, s::kSecInternal, true},
      {"NOSUCHUSER", s::kMainPrefix, s::kSecPublic, true},
      // Grants are per database.
      {s::kUserWithIds, s::kSecondPrefix, s::kSecRestricted, false},
      {s::kUserWithIds, s::kSecondPrefix, s::kSecInternal, true},
      {s::kUserLevel9NoIds, s::kSecondPrefix, s::kSecInternal, false},
      {s::kUserNullAo, s::kSecondPrefix, s::kSecRestricted, true},
      {s::kUserWithIds, s::kEmptyPrefix, s::kSecInternal, true},
      // Prefixes that name no tables, or fail the check: closed.
      {s::kUserLevel9NoIds, s::kMainTablePrefix, s::kSecPublic, true},
      {s::kUserLevel9NoIds, "AB;C", s::kSecPublic, true},
      {s::kUserLevel9NoIds, "A'B", s::kSecPublic, true},
      {s::kUserLevel9NoIds, "", s::kSecPublic, true},
      {s::kUserLevel9NoIds, "QQQ", s::kSecPublic, true},
  };
  for (const GuardCase& c : cases)
    EXPECT_EQ(Hidden(c.item, c.prefix, c.user), c.hidden) << c.user << " " << c.prefix << " [" << c.item << "]";
}

TEST_P(Guards, IdListTextSelectsExactlyWhatTheGuardAdmits) {
  // kUserLevel9NoIds is left out: that user is admitted by level and not by ids, so the equality
  // of list and guard is claimed only for the users named here.
  const std::string_view users[] = {s::kUserWithIds, s::kUserLevel9WithIds, s::kUserNoAccess, s::kUserWithQuote,
                                    s::kUserNullAo, "NOSUCHUSER"};
  for (std::string_view prefix : {s::kMainPrefix, s::kSecondPrefix}) {
    const std::set<std::string> all = ItemIds(prefix, "");
    // Without this floor an empty table would make both sides of the comparison empty, and the
    // test would pass without checking anything.
    ASSERT_GE(all.size(), prefix == s::kMainPrefix ? 5u : 1u);
    for (std::string_view user : users) {
      std::set<std::string> admitted;
      // Builds the expected set from the guard's verdict on each stored id, independently of the
      // SQL text.
      for (const std::string& id : all)
        if (!Hidden(id, prefix, user)) admitted.insert(id);
      std::string list = bus().Guard_ASP2SQL(str(prefix), str(user));
      // Stops here because ItemIds treats an empty list as no restriction and would select
      // everything.
      ASSERT_FALSE(list.empty());
      EXPECT_EQ(ItemIds(prefix, list), admitted) << user << " in " << prefix;
    }
  }
  // Someone sees some items but not all.
  std::set<std::string> smith = ItemIds(s::kMainPrefix, bus().Guard_ASP2SQL(str(s::kMainPrefix), str(s::kUserWithIds)));
  // Fixed expectation, so that guard and list cannot agree on a wrong answer. The secret id is
  // granted through ssec alone, which shows that the list reads both tables.
  EXPECT_EQ(smith, (std::set<std::string>{str(s::kSecInternal), str(s::kSecRestricted), str(s::kSecSecret)}));
}

TEST_P(Guards, IdListTextTakesThreeCharactersAndChecksThem) {
  const std::string bare = bus().Guard_ASP2SQL(str(s::kMainPrefix), str(s::kUserWithIds));
  // Whatever follows the first three characters has no effect: the table prefix and ABCDEF both
  // give the text for ABC.
  EXPECT_EQ(bus().Guard_ASP2SQL(str(s::kMainTablePrefix), str(s::kUserWithIds)), bare);
  EXPECT_EQ(bus().Guard_ASP2SQL(str(s::kMainPrefix) + "DEF", str(s::kUserWithIds)), bare);
  EXPECT_NE(bare.find(" From ABC_asec "), std::string::npos);
  EXPECT_NE(bare.find(" UNION "), std::string::npos);
  // A user id is data in either dialect.
  const std::string quoted = bus().Guard_ASP2SQL(str(s::kMainPrefix), str(s::kUserWithQuote));
  // The quote must stay inside the literal: doubled on SQL Server, the hex byte 27 on Oracle. The
  // expected text stops before the closing quote, so padding after the name does not matter.
  EXPECT_NE(quoted.find(oracle() ? "HEXTORAW('4F27425249454E" : "'O''BRIEN"), std::string::npos) << quoted;
  // "%" is encoded like any other byte: a user id is compared, never matched as a pattern.
  const std::string percent = bus().Guard_ASP2SQL(str(s::kMainPrefix), "JSM%");
  EXPECT_NE(percent.find(oracle() ? "HEXTORAW('4A534D25" : "'JSM%"), std::string::npos) << percent;
  // As a pattern JSM% would fit JSMITH, who holds ids; as a plain value it names nobody, so no
  // item is selected.
  EXPECT_TRUE(ItemIds(s::kMainPrefix, percent).empty());

  // Opened only now, so that the count below covers just the three refused prefixes.
  host::EventLogCapture log;
  EXPECT_EQ(bus().Guard_ASP2SQL("A;B", str(s::kUserWithIds)), "");
  EXPECT_EQ(bus().Guard_ASP2SQL("A B", str(s::kUserWithIds)), "");
  EXPECT_EQ(bus().Guard_ASP2SQL("", str(s::kUserWithIds)), "");
  // One entry per refusal. The assertion is fatal because entry 0 is read next.
  ASSERT_EQ(log.entries().size(), 3u);
  EXPECT_EQ(log.entries()[0].type, host::EventType::kError);
  EXPECT_EQ(log.entries()[0].text, "VestrolaNW error: 5 QuorvixNWBO Guard_ASP2SQL:Invalid database prefix");
}

TEST_P(Guards, FailClosedWhenTheDatabaseCannotBeReached) {
  host::EventLogCapture log;
  test::UnreachableRegistry away;
  // This user sees the public item while the database answers, so a hidden verdict here can only
  // come from the failure.
  EXPECT_TRUE(Hidden(s::kSecPublic, s::kMainPrefix, s::kUserLevel9NoIds));
  Variant ret("caller's");
  EXPECT_TRUE(bus().Guard_ASP_TEST(str(s::kSecPublic), str(s::kMainPrefix), str(s::kUserLevel9NoIds), ret).boolean());
  // The diagnostic text is not written on this path: the caller's variable keeps its old value.
  EXPECT_EQ(CStr(ret), "caller's");
  EXPECT_TRUE(log.entries().empty());  // the guards report nothing
}

TEST_P(Guards, DiagnosticGuardComparesTextAndAppliesTheLevelAlways) {
  Variant ret;
  EXPECT_FALSE(bus().Guard_ASP_TEST(str(s::kSecInternal), str(s::kMainPrefix), str(s::kUserWithIds), ret).boolean());
  const std::string text = CStr(ret);
  // A search backwards that starts at position 0 can only match there, so this tests how the text
  // begins.
  EXPECT_EQ(text.rfind("select ", 0), 0u);
  // The count stands directly before each of the two ids, so the header is repeated for every row
  // and not written once per query.
  EXPECT_NE(text.find("\rrecordcount : 2\r" + str(s::kSecInternal)), std::string::npos) << text;
  EXPECT_NE(text.find("\rrecordcount : 2\r" + str(s::kSecRestricted)), std::string::npos) << text;
  EXPECT_NE(text.find("\rselect "), std::string::npos);  // the level query comes last
  EXPECT_NE(text.find("udb_dblevel"), std::string::npos);

  // The first three rows have the opposite verdict from Guard_ASP for the same input, so the two
  // guards cannot replace each other.
  const GuardCase cases[] = {
      {s::kUserWithIds, s::kMainPrefix, "12", true},             // text, not number
      {s::kUserWithIds, s::kMainPrefix, s::kSecSecret, true},    // ssec is not read
      {s::kUserLevel9WithIds, s::kMainPrefix, s::kSecInternal, false},  // level 9 despite ids
      {s::kUserLevel9NoIds, s::kMainPrefix, s::kSecPublic, false},
      {s::kUserNoAccess, s::kMainPrefix, s::kSecPublic, true},
      {s::kUserWithQuote, s::kMainPrefix, s::kSecPublic, false},
      {s::kUserWithIds, s::kSecondPrefix, s::kSecRestricted, false},
  };
  for (const GuardCase& c : cases) {
    Variant r;
    EXPECT_EQ(bus().Guard_ASP_TEST(str(c.item), str(c.prefix), str(c.user), r).boolean(), c.hidden)
        << c.user << " " << c.prefix << " [" << c.item << "]";
  }
  // A prefix that fails the check: closed, and nothing built.
  Variant untouched("x");
  // Even the user whom level 9 admits everywhere is refused, because the prefix is checked before
  // any query text is made.
  EXPECT_TRUE(bus().Guard_ASP_TEST(str(s::kSecPublic), "AB'C", str(s::kUserLevel9NoIds), untouched).boolean());
  EXPECT_EQ(CStr(untouched), "x");
}

// A user without ids is expected as one empty string, not as an empty vector. In these rows full
// is true only for level 9 without ids.
struct SecurityCase {
  std::string_view user;
  std::string_view prefix;
  std::vector<std::string> ids;  // sorted
  bool full;
};

TEST_P(Guards, SecurityCodesAndUserAccess) {
  const SecurityCase cases[] = {
      {s::kUserWithIds, s::kMainPrefix, {str(s::kSecInternal), str(s::kSecRestricted)}, false},  // ssec not read
      {s::kUserLevel9NoIds, s::kMainPrefix, {""}, true},
      {s::kUserLevel9WithIds, s::kMainPrefix, {str(s::kSecTopSecret)}, false},
      {s::kUserNoAccess, s::kMainPrefix, {""}, false},
      {s::kUserWithQuote, s::kMainPrefix, {str(s::kSecPublic)}, false},
      {"NOSUCHUSER", s::kMainPrefix, {""}, false},
      {s::kUserWithIds, s::kSecondPrefix, {str(s::kSecRestricted)}, false},
      {s::kUserLevel9NoIds, s::kSecondPrefix, {""}, true},
      {s::kUserWithIds, s::kEmptyPrefix, {""}, false},
  };
  for (const SecurityCase& c : cases) {
    UserSecurity got = ReadUserSecurity(bus(), c.prefix, conn(), c.user);
    // The order of the ids is no part of the contract, so they are sorted to match the table.
    std::sort(got.asec_ids.begin(), got.asec_ids.end());
    EXPECT_EQ(got.asec_ids, c.ids) << c.user << " " << c.prefix;
    EXPECT_EQ(got.full_access, c.full) << c.user << " " << c.prefix;
  }
}

TEST_P(Guards, SecurityCodesThroughTheInterface) {
  host::TraceCapture trace;
  // Elements 3 and 4 are outputs that Invoke writes back into the vector. The flag starts as the
  // opposite of the expected answer, here and in the second call, so an output left unwritten
  // fails.
  std::vector<Variant> args{Variant(str(s::kMainPrefix)), Variant(ObjectPtr(conn())), Variant(str(s::kUserWithIds)),
                            Variant(), Variant(true)};
  bus().Invoke("GetSecurityCodesAndUserAccess", args);
  ASSERT_TRUE(args[3].isArray());
  const SafeArray& ids = args[3].array();
  EXPECT_EQ(ids.lbound(), 0);
  EXPECT_EQ(ids.ubound(), 1);  // two ids, no empty trailing element
  EXPECT_TRUE(ids.at({0}).isString());
  EXPECT_EQ(args[4], Variant(false));
  EXPECT_TRUE(trace.contains("END GetSecurityCodesAndUserAccess"));

  args = {Variant(str(s::kMainPrefix)), Variant(ObjectPtr(conn())), Variant(str(s::kUserLevel9NoIds)), Variant(),
          Variant(false)};
  bus().Invoke("GetSecurityCodesAndUserAccess", args);
  // No ids still gives an array of one element, the empty string, so a caller can read index 0.
  EXPECT_EQ(args[3].array().ubound(), 0);
  EXPECT_EQ(args[3].array().at({0}), Variant(""));
  EXPECT_EQ(args[4], Variant(true));
}

TEST_P(Guards, SecurityCodesLetFailuresThrough) {
  Variant ids;
  bool full = true;
  EXPECT_THROW(bus().GetSecurityCodesAndUserAccess("AB;C", conn(), str(s::kUserWithIds), ids, full), ComError);
  // It started as true, so the flag is cleared before the prefix is refused, and a caller that
  // catches the error does not see full access.
  EXPECT_FALSE(full);
  EXPECT_THROW(bus().GetSecurityCodesAndUserAccess(str(s::kMainPrefix), reg_.ClosedConnection(),
                                                   str(s::kUserWithIds), ids, full),
               ComError);
  // QQQ passes the prefix check but has no tables. Guard_ASP hides the item in that case; this
  // method raises the error.
  EXPECT_THROW(bus().GetSecurityCodesAndUserAccess("QQQ", conn(), str(s::kUserWithIds), ids, full), ComError);
}

// Each test runs for both parameter values, and oracle() tells the bodies which engine they are
// on.
INSTANTIATE_TEST_SUITE_P(BothEngines, Guards, ::testing::Values('S', 'O'), test::EngineName);

}  // namespace
}  // namespace nw
