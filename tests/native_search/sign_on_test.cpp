// The sign-on object's life: creation and release, sign-on, database selection, sign-off,
// the engine set-up it shares with BusLogic, the per-thread sorted-record limit, and the
// interface reached by name.
#include <sys/stat.h>

#include <fstream>
#include <thread>

#include "automation/convert.h"
#include "calvexinary/buslogic.h"
#include "component/globals.h"
#include "native_search/zelole_fixture.h"
#include "platform/host/event_log.h"
#include "platform/host/setup_record.h"
#include "platform/host/trace.h"
#include "platform/recfile/admin.h"
#include "platform/recfile/io.h"
#include "platform/recfile/status.h"
#include "support/fault_vfs.h"

namespace nw::test {
namespace {

class SignOn : public ::testing::Test {
 protected:
  ZeloleTest t_{'S'};
};

TEST_F(SignOn, CreationTracesAndReleaseDisconnectsTheObjectsHandles) {
  {
    host::TraceCapture trace;
    auto fresh = std::make_shared<clsZELOLE>();
    EXPECT_TRUE(trace.contains("zelole Class_Initialize"));
    EXPECT_EQ(fresh->main_handle(), 0);
    // Released at once: handles 0 and 0 are refused by the store and nobody sees it.
  }
  int16_t main = 0, db = 0;
  {
    auto z = t_.SignedOn();
    main = z->main_handle();
    db = z->db_handle();
    ASSERT_GT(main, 0);
    ASSERT_GT(db, 0);
    EXPECT_NE(main, db);
  }
  EXPECT_EQ(recfile::io_setup(main), recfile::kBadConnection);
  EXPECT_EQ(recfile::io_setup(db), recfile::kBadConnection);
}

TEST_F(SignOn, SignOnHandsBackTheMainHandleAndPutsTheSlotsOnTheDatabaseConnection) {
  auto z = std::make_shared<clsZELOLE>();
  Variant none, handle(T("unchanged")), success, message(T("as passed"));
  z->CheckSignOn(none, handle, success, message);
  EXPECT_EQ(success, Variant(true));
  EXPECT_EQ(message, T("as passed"));
  EXPECT_EQ(handle, Variant(z->main_handle()));
  EXPECT_EQ(z->layer().vb_io_getHandle(), z->db_handle());
  // The database connection starts at the standard location until a database is selected.
  EXPECT_EQ(ZeloleTest::ConfMaxSortAtSlots(*z), s::kMaxSortRecStandard);
}

TEST_F(SignOn, SetDirectorySelectsADatabaseBelowTheStoreRootOnly) {
  auto z = t_.SignedOn(false);
  Variant dir(s::kSecondDbDir), prefix(s::kSecondPrefix), success, message(T("as passed"));
  z->SetDirectory(dir, prefix, success, message);
  EXPECT_EQ(success, Variant(true));
  EXPECT_EQ(ZeloleTest::ConfMaxSortAtSlots(*z), s::kMaxSortRecSecond);

  struct Case {
    const char* dir;
    const char* prefix;
  };
  const Case refused[] = {
      {"data\\missing", "ABC"},  // no such folder
      {"..\\..", "ABC"},         // outside the root
      {"/etc", "ABC"},           // absolute
      {"C:\\data", "ABC"},       // a drive
      {"data\\main", "ABCD"},    // prefix of four
      {"data\\main", "A/B"},     // separator in the prefix
      {"data\\main", ""},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(std::string(c.dir) + " " + c.prefix);
    Variant d(T(c.dir)), p(T(c.prefix)), ok(true), text(T("as passed"));
    z->SetDirectory(d, p, ok, text);
    EXPECT_EQ(ok, Variant(false));
    EXPECT_EQ(text, T("as passed"));
    // The database selected before stays selected.
    EXPECT_EQ(ZeloleTest::ConfMaxSortAtSlots(*z), s::kMaxSortRecSecond);
  }

  // Without a sign-on there is no database connection to point.
  auto unsigned_on = std::make_shared<clsZELOLE>();
  Variant d(s::kMainDbDir), p(s::kMainPrefix), ok, text;
  unsigned_on->SetDirectory(d, p, ok, text);
  EXPECT_EQ(ok, Variant(false));
  EXPECT_EQ(text, Variant());
}

// The store holds at most 1,024 connections in the process: an object that signs on again
// must give back its earlier pair, or after 512 sign-ons nobody could sign on.
TEST_F(SignOn, SigningOnAgainClosesTheEarlierConnections) {
  auto z = std::make_shared<clsZELOLE>();
  Variant none, handle, success, message;
  for (int i = 0; i < 2000; ++i) {
    z->CheckSignOn(none, handle, success, message);
    ASSERT_EQ(success, Variant(true)) << i << " " << ZeloleTest::CStrOf(message);
  }
  EXPECT_EQ(recfile::io_setup(z->main_handle()), 0);
  auto other = t_.SignedOn();
  EXPECT_GT(other->main_handle(), 0);
}

TEST_F(SignOn, SignOffReportsEachDisconnection) {
  auto z = t_.SignedOn();
  const int16_t main = z->main_handle();
  Variant handle(main), success, message;
  z->CheckSignOff(handle, success, message);
  EXPECT_EQ(success, Variant(true));
  EXPECT_EQ(message, Variant());
  EXPECT_EQ(recfile::io_setup(main), recfile::kBadConnection);

  // A second sign-off finds nothing of its own to close.
  Variant again(main), success2(true), message2;
  z->CheckSignOff(again, success2, message2);
  EXPECT_EQ(success2, Variant(false));
  EXPECT_EQ(message2, T("Error in CheckSignOff: 2"));
}

TEST_F(SignOn, SignOffWithOneFailedDisconnectionStillSucceeds) {
  auto z = t_.SignedOn();
  // The database connection was closed behind the object's back.
  ASSERT_EQ(recfile::io_disconnect(1, z->db_handle()), 0);
  Variant handle, success, message;  // Empty: the object's own handles
  z->CheckSignOff(handle, success, message);
  EXPECT_EQ(success, Variant(true));
  EXPECT_EQ(message, T("Error in CheckSignOff: 2"));
}

TEST_F(SignOn, AnotherObjectsHandleIsNotDisconnected) {
  auto a = t_.SignedOn();
  auto b = t_.SignedOn();
  Variant foreign(a->main_handle()), success, message;
  b->CheckSignOff(foreign, success, message);
  EXPECT_EQ(success, Variant(true));
  // a still works on both of its connections; b's own are gone.
  EXPECT_EQ(ZeloleTest::ConfMaxSortAtSlots(*a), s::kMaxSortRecMain);
  EXPECT_EQ(recfile::io_setup(a->main_handle()), 0);
  EXPECT_EQ(b->main_handle(), 0);
  EXPECT_EQ(b->db_handle(), 0);
}

TEST_F(SignOn, EngineSetUpFollowsTheSetupRecord) {
  auto z = std::make_shared<clsZELOLE>();
  z->setupDBType();
  EXPECT_EQ(z->getDBEngine(), "S");
  EXPECT_EQ(Globals().gintDBType, 0);
  EXPECT_EQ(Globals().gstrConnectionString.rfind("Provider=MSDASQL.1;", 0), 0u);

  // "s" is not "S": Oracle.
  host::SetupRecord rec;
  for (int f = 1; f <= 15; ++f) rec.setField(f, "");
  rec.setField(12, "s");
  host::WriteSetupRecord(t_.reg().dir(), rec);
  z->setupDBType();
  EXPECT_EQ(Globals().gintDBType, 1);
  EXPECT_EQ(Globals().gstrConnectionString.rfind("Provider=MSDAORA.1;", 0), 0u);

  // A record others may read is not filled: the letter is NUL and the password the fallback.
  ::chmod((t_.reg().dir() + "/data/" + host::kSetupRecordFile).c_str(), 0644);
  ::chmod((t_.reg().dir() + "/" + host::kSetupRecordFile).c_str(), 0644);
  ScopedEnv fallback("NW_FALLBACK_DB_PASSWORD", "from-setting");
  EXPECT_EQ(z->getDBEngine(), std::string(1, '\0'));
  z->setupDBType();
  EXPECT_EQ(Globals().gintDBType, 1);
  EXPECT_NE(Globals().gstrConnectionString.find("Password=from-setting;"), std::string::npos);

  // Both classes write the same per-thread values.
  t_.reg().bus().setupDBType();
  EXPECT_EQ(Globals().gintDBType, 1);
  EXPECT_EQ(t_.reg().bus().getDatabaseType(), 1);
}

TEST_F(SignOn, MaxSortRecTakesTheConfiguredValueWithinBounds) {
  struct Case {
    const char* prefix;
    const char* field;
    int16_t expected;
  };
  const Case cases[] = {
      {"m1", "0499", 500}, {"m2", "0500", 500}, {"m3", "5000", 5000}, {"m4", "5001", 500},
      {"m5", "  12", 500}, {"m6", "    ", 500}, {"m7", "2345", 2345}, {"m8", "abcd", 500},
  };
  std::string text;
  for (const Case& c : cases) {
    text += std::string("@loc data ") + c.prefix + "\nCONF 0/3=C00 843/4=\"" + c.field + "\"\n";
  }
  t_.Load(text);
  auto z = t_.SignedOn(false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    Variant dir(T("data")), prefix(T(c.prefix)), ok, message;
    z->SetDirectory(dir, prefix, ok, message);
    ASSERT_EQ(ok, Variant(true));
    z->layer().vb_io_open(recordfiles::kCONF, "");
    z->GetMaxSortRec();
    EXPECT_EQ(clsZELOLE::MaxSortRec(), c.expected);
    z->layer().vb_io_close(recordfiles::kCONF);
  }
  // CONF not open: the value stays.
  z->GetMaxSortRec();
  EXPECT_EQ(clsZELOLE::MaxSortRec(), 500);

  // A thread that has read nothing works with 500.
  int16_t fresh = 0;
  std::thread([&] { fresh = clsZELOLE::MaxSortRec(); }).join();
  EXPECT_EQ(fresh, 500);
}

TEST_F(SignOn, DebugLogEventWritesAnInformationEntry) {
  host::EventLogCapture log;
  auto z = std::make_shared<clsZELOLE>();
  z->DebugLogEvent("checked");
  z->DebugLogEvent("");
  auto entries = log.entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].type, host::EventType::kInformation);
  EXPECT_EQ(entries[0].text, "checked");
  EXPECT_EQ(entries[1].text, "");
}

TEST_F(SignOn, TheRoadByNameAsAPageCallsIt) {
  ObjectPtr z = std::make_shared<clsZELOLE>();
  std::vector<Variant> sign_on{Variant(), Variant(), Variant(), Variant()};
  z->Invoke("CheckSignOn", sign_on);
  ASSERT_EQ(sign_on[2], Variant(true));
  EXPECT_EQ(sign_on[1].type(), VarType::kInteger);

  std::vector<Variant> select{T(s::kMainDbDir), T(s::kMainPrefix), Variant(), Variant()};
  z->Invoke("SetDirectory", select);
  EXPECT_EQ(select[2], Variant(true));

  std::vector<Variant> access(9);
  access[0] = T(s::kUserWithIds);
  z->Invoke("GetUserAccessDetails", access);
  EXPECT_EQ(access[7], Variant(true));
  EXPECT_EQ(access[5], Variant(int16_t{3}));

  std::vector<Variant> life{T(s::kUserWithIds), Variant()};
  EXPECT_EQ(z->Invoke("CheckPasswordLife", life), Variant(true));
  std::vector<Variant> none;
  EXPECT_EQ(z->Invoke("getMinPasswordLength", none), Variant(int16_t{-1}));  // CONF is not open

  std::vector<Variant> sign_off{sign_on[1], Variant(), Variant()};
  z->Invoke("CheckSignOff", sign_off);
  EXPECT_EQ(sign_off[1], Variant(true));
}

// A full disk: a reader of the record store finds no room for the shared-memory file that
// readers share. Sign-on still reads UID, the store being opened for reading only; a password
// change answers a failure naming the full disk and changes nothing; a change made before is
// kept; with room again, changes go through.
TEST_F(SignOn, OnAFullDiskSignOnReadsOnAndWritesFailClearly) {
  auto change = [](const char* from, const char* to) {
    auto z = std::make_shared<clsZELOLE>();
    Variant none, handle, success, message;
    z->CheckSignOn(none, handle, success, message);
    EXPECT_EQ(success, Variant(true)) << ZeloleTest::CStrOf(message);
    Variant user(T("JSMITH")), old(T(from)), fresh(T(to)), confirm(T(to)), text;
    const bool changed = z->NWChangePassword(user, old, fresh, confirm, text);
    std::string why;
    recfile::GetError(why);
    return std::pair(changed, ZeloleTest::CStrOf(text) + " / " + why);
  };
  test::FaultyFiles disk;
  EXPECT_TRUE(change("Secret1", "Changed2").first);
  disk.SetDiskFull(true);
  const auto [changed, why] = change("Changed2", "Changed3");
  disk.SetDiskFull(false);
  EXPECT_FALSE(changed);
  EXPECT_NE(why.find("'vb_io_rewrite' generated error code:  30"), std::string::npos) << why;
  EXPECT_NE(why.find("no room for its shared-memory file"), std::string::npos) << why;
  EXPECT_FALSE(change("Changed3", "Changed4").first);  // the failed change left nothing
  EXPECT_TRUE(change("Changed2", "Changed3").first);
}

}  // namespace
}  // namespace nw::test
