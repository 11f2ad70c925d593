// GetUserAccessDetails on registries of both engines: the user's record from UID at the
// standard location, the databases, levels and security codes from the product database, the
// advisory and failure answers, and where the file slots are afterwards.
#include <cstdio>
#include <fstream>
#include <set>

#include "automation/convert.h"
#include "native_search/zelole_fixture.h"
#include "platform/host/event_log.h"
#include "platform/host/trace.h"

namespace nw::test {
namespace {

struct Access {
  Variant user, password, codes, names, levels, count, ao, success, message;
};

Access Call(clsZELOLE& z, Variant user) {
  Access a;
  a.user = std::move(user);
  a.message = T("as passed");
  z.GetUserAccessDetails(a.user, a.password, a.codes, a.names, a.levels, a.count, a.ao, a.success, a.message);
  return a;
}

std::string Text(const Variant& v) { return v.isNull() ? "<null>" : CStr(v); }

class UserAccess : public ::testing::TestWithParam<char> {
 protected:
  ZeloleTest t_{GetParam()};
  // udb_filler as the query hands it over: convert(char) pads to 30 on SQL Server; the
  // Oracle layout keeps the column's 20 characters.
  std::string Filler() const { return std::string(GetParam() == 'S' ? 30 : 20, ' '); }
  // A key as the query hands it over: padded to 30 on SQL Server, as stored on Oracle.
  std::string AsReturned(std::string_view v, int oracle_width) const {
    std::string s(v);
    s.resize(GetParam() == 'S' ? 30 : static_cast<size_t>(oracle_width), ' ');
    return s;
  }
};

TEST_P(UserAccess, AUsersDatabasesLevelsAndCodes) {
  auto z = t_.SignedOn();
  Access a = Call(*z, T(s::kUserWithIds));
  EXPECT_EQ(a.success, Variant(true));
  EXPECT_EQ(a.message, T(""));
  EXPECT_EQ(a.password, T(s::kPasswordWithIds));
  EXPECT_EQ(a.count, Variant(int16_t{3}));
  ASSERT_TRUE(a.names.isArray());
  ASSERT_EQ(a.names.array().lbound(), 0);
  ASSERT_EQ(a.names.array().ubound(), 3);
  ASSERT_EQ(a.levels.array().ubound(), 3);
  ASSERT_EQ(a.codes.array().ubound(), 3);
  EXPECT_TRUE(a.names.array().at({3}).isEmpty());
  EXPECT_TRUE(a.levels.array().at({3}).isEmpty());
  EXPECT_TRUE(a.codes.array().at({3}).isEmpty());

  // Rows come in the order the query returns them; each database keeps its own level and code.
  struct Want {
    std::string_view name, level, code, ao;
  };
  const Want wants[] = {{s::kMainDbName, s::kLevelUser, s::kSecInternal, s::kAoSmith},
                        {s::kSecondDbName, s::kLevelUser, s::kSecRestricted, s::kAoSecond},
                        {s::kEmptyDbName, s::kLevelNone, "", ""}};
  std::string last_ao;
  for (int i = 0; i < 3; ++i) {
    std::string name = Text(a.names.array().at({i}));
    const Want* w = nullptr;
    for (const Want& c : wants)
      if (c.name == name) w = &c;
    ASSERT_NE(w, nullptr) << name;
    EXPECT_EQ(Text(a.levels.array().at({i})), std::string(w->level) + Filler()) << name;
    EXPECT_EQ(Trim(Text(a.codes.array().at({i}))), w->code) << name;
    last_ao = std::string(w->ao);
  }
  // The action officer of the last row, as the query hands it over.
  EXPECT_EQ(Text(a.ao), AsReturned(last_ao, 10));
  EXPECT_EQ(a.user, T(s::kUserWithIds));
}

TEST_P(UserAccess, QuotesTrailingBlanksAndNullOfficers) {
  auto z = t_.SignedOn();
  Access quote = Call(*z, T(s::kUserWithQuote));
  EXPECT_EQ(quote.success, Variant(true));
  EXPECT_EQ(quote.count, Variant(int16_t{1}));
  EXPECT_EQ(Text(quote.names.array().at({0})), s::kMainDbName);
  EXPECT_EQ(Trim(Text(quote.codes.array().at({0}))), s::kSecPublic);
  EXPECT_EQ(quote.password, T(s::kPasswordWithQuote));

  // The record is read with the id as passed; the queries and the answer use it trimmed.
  Access blanks = Call(*z, T(std::string(s::kUserWithIds) + "   "));
  EXPECT_EQ(blanks.count, Variant(int16_t{3}));
  EXPECT_EQ(blanks.user, T(s::kUserWithIds));
  std::set<std::string> codes;
  for (int i = 0; i < 3; ++i) codes.insert(Trim(Text(blanks.codes.array().at({i}))));
  EXPECT_EQ(codes, (std::set<std::string>{"", std::string(s::kSecInternal), std::string(s::kSecRestricted)}));

  // A database row whose officer is Null: the answer carries the Null, and no code matches.
  Access guest = Call(*z, T(s::kUserNullAo));
  EXPECT_EQ(guest.success, Variant(true));
  EXPECT_EQ(guest.count, Variant(int16_t{1}));
  EXPECT_TRUE(guest.ao.isNull());
  EXPECT_EQ(guest.codes.array().at({0}), T(""));
}

TEST_P(UserAccess, AUserWithoutDatabasesAndAnUnknownUser) {
  // In UID but holding no database.
  t_.Load("@loc data std\nUID 0/30=LONER 60/10=Lonely1 155/10=AO7\n");
  auto z = t_.SignedOn();
  Access loner = Call(*z, T("LONER"));
  EXPECT_EQ(loner.success, Variant(true));
  EXPECT_EQ(loner.message, T(""));
  EXPECT_EQ(loner.count, Variant(int16_t{0}));
  EXPECT_EQ(loner.ao, T("AO7"));
  for (const Variant* arr : {&loner.names, &loner.levels, &loner.codes}) {
    ASSERT_TRUE(arr->isArray());
    EXPECT_EQ(arr->array().ubound(), 0);
    EXPECT_TRUE(arr->array().at({0}).isEmpty());
  }

  Access unknown;
  unknown.user = T("NOSUCHUSER");
  unknown.password = T("keep");
  unknown.names = T("keep");
  unknown.ao = T("keep");
  z->GetUserAccessDetails(unknown.user, unknown.password, unknown.codes, unknown.names, unknown.levels,
                          unknown.count, unknown.ao, unknown.success, unknown.message);
  EXPECT_EQ(unknown.success, Variant(true));
  EXPECT_EQ(unknown.message, T("User not found."));
  EXPECT_EQ(unknown.count, Variant(int16_t{0}));
  EXPECT_EQ(unknown.password, T("keep"));
  EXPECT_EQ(unknown.names, T("keep"));
  EXPECT_EQ(unknown.ao, T("keep"));
}

TEST_P(UserAccess, ReadsUidAtTheStandardLocationAndReturnsToTheDatabase) {
  auto z = t_.SignedOn();
  ASSERT_EQ(ZeloleTest::ConfMaxSortAtSlots(*z), s::kMaxSortRecMain);
  Access a = Call(*z, T(s::kUserWithIds));
  EXPECT_EQ(a.success, Variant(true));
  EXPECT_EQ(z->layer().vb_io_getHandle(), z->db_handle());
  EXPECT_EQ(ZeloleTest::ConfMaxSortAtSlots(*z), s::kMaxSortRecMain);
}

TEST_P(UserAccess, WithoutASignOnUidCannotBeOpened) {
  auto z = std::make_shared<clsZELOLE>();
  Access a = Call(*z, T(s::kUserWithIds));
  EXPECT_EQ(a.success, Variant(false));
  EXPECT_EQ(a.message, T("Error in property GetUserAccessDetails: Cannot open UID file."));
  EXPECT_EQ(z->layer().ErrorCode(), 2);
  EXPECT_EQ(z->layer().ErrorText(), "Cannot open UID file.");
  EXPECT_TRUE(a.password.isEmpty());
}

// A store file that is gone is named with the system's reason after the message's own words.
TEST_P(UserAccess, UidFileThatCannotBeOpenedNamesItsStore) {
  auto z = t_.SignedOn();
  const std::string store = t_.reg().dir() + "/data/std.zdb";
  ASSERT_EQ(std::rename(store.c_str(), (store + ".away").c_str()), 0);
  Access a = Call(*z, T(s::kUserWithIds));
  EXPECT_EQ(a.success, Variant(false));
  const std::string text = "Cannot open UID file. " + store + ": No such file or directory";
  EXPECT_EQ(a.message, T("Error in property GetUserAccessDetails: " + text));
  EXPECT_EQ(z->layer().ErrorText(), text);
  ASSERT_EQ(std::rename((store + ".away").c_str(), store.c_str()), 0);
  EXPECT_EQ(Call(*z, T(s::kUserWithIds)).success, Variant(true));
}

TEST_P(UserAccess, ADatabaseFailureIsReportedAndLoggedWithoutThePassword) {
  auto z = t_.SignedOn();
  // The product database is missing.
  std::ofstream(t_.reg().dir() + "/datasources.ini") << "[DataSources]\nquorvix4=missing/none.sqlite\n";
  host::EventLogCapture log;
  host::TraceCapture trace;
  Access a = Call(*z, T(s::kUserWithIds));
  EXPECT_EQ(a.success, Variant(false));
  const std::string message = Text(a.message);
  EXPECT_EQ(message.rfind("Error in GetUserAccessDetails: Error: ", 0), 0u) << message;
  // The record part was read before the failure.
  EXPECT_EQ(a.password, T(s::kPasswordWithIds));
  auto entries = log.entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].type, host::EventType::kError);
  EXPECT_EQ(entries[0].text, message + "*Error");
  EXPECT_EQ(message.find(s::kPasswordWithIds), std::string::npos);
  for (const std::string& line : trace.lines()) EXPECT_EQ(line.find(s::kPasswordWithIds), std::string::npos) << line;
  // UID was closed and the slots went back.
  EXPECT_EQ(ZeloleTest::ConfMaxSortAtSlots(*z), s::kMaxSortRecMain);
}

INSTANTIATE_TEST_SUITE_P(Engines, UserAccess, ::testing::Values('S', 'O'),
                         [](const auto& info) { return info.param == 'S' ? "SqlServer" : "Oracle"; });

}  // namespace
}  // namespace nw::test
