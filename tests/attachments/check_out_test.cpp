// The check-out state of a version, its readers, the check-in settings and the two lookups of
// the check-in pages, on the sample registry of each engine.
#include <gtest/gtest.h>

#include "attachments_fixture.h"
#include "automation/dates.h"
#include "platform/host/event_log.h"
#include "platform/host/trace.h"

namespace nw::test {
namespace {

using CheckOutTest = AttachmentTest;

// The three readers of one version, as a page shows them; the error texts are kept apart.
struct State {
  // A version that is free and a version that does not exist both leave this false; only error_out
  // tells the two apart.
  bool out = false;
  std::string by, path;
  Variant error_out, error_by, error_path;
};

// Gives each reader its own error Variant, so the failure of one can neither hide nor be mistaken
// for that of another. The attachment is fixed at 0001.
State Read(BusLogic& bus, const ConnectionPtr& conn, const std::string& vers_no, const std::string& docintno = "00001234") {
  State s;
  s.out = bus.GetAttsCheckedOut("ABC_", docintno, "0001", vers_no, conn, &s.error_out);
  s.by = bus.GetAttsCheckedOutByUserName("ABC_", docintno, "0001", vers_no, conn, &s.error_by);
  s.path = bus.GetAttsCheckedOutPathAndNameOnClient("ABC_", docintno, "0001", vers_no, conn, &s.error_path);
  return s;
}

TEST_P(CheckOutTest, ACheckOutSetsAllFourColumnsAndASecondOverwritesIt) {
  // The quote would end a SQL text literal early if it went into a statement undoubled, and would
  // be stored twice if it were doubled once too often.
  const std::string path = "C:\\work\\o'brien.doc";
  EXPECT_TRUE(bus().checkOutUpdateVers("ABC_", "00001234", "0001", "0001", "jsmith", path, conn()));
  State s = Read(bus(), conn(), "0001");
  EXPECT_TRUE(s.out);
  EXPECT_EQ(Trim(s.by), "jsmith");
  EXPECT_EQ(Trim(s.path), path);  // its quote once
  EXPECT_TRUE(s.error_out.isEmpty() && s.error_by.isEmpty() && s.error_path.isEmpty());
  // The date is the provider's clock: today, not the sample's 2003.
  auto rs = OpenStandardRecordset(
      "select vers_checkoutdate from ABC_vers where bookmark = 1", conn());
  const Variant when = rs->Collect(Variant("vers_checkoutdate"));
  ASSERT_EQ(when.type(), VarType::kDate);
  // A lower bound rather than an exact day, because the value depends on when the test runs.
  EXPECT_GT(when.date().serial, MakeDate(2020, 1, 1).serial);

  // Version 0001 is still out to jsmith here: nothing frees it between the two calls, and the
  // second one answers True as well.
  EXPECT_TRUE(bus().checkOutUpdateVers("ABC_", "00001234", "0001", "0001", "mjones", "D:\\x.doc", conn()));
  s = Read(bus(), conn(), "0001");
  EXPECT_EQ(Trim(s.by), "mjones");
  EXPECT_EQ(Trim(s.path), "D:\\x.doc");
}

// SQL Server pads the name to the char(30) column and refuses one that does not fit, the
// check-out then undone; blanks past the width go without complaint. Oracle keeps a name that
// fits as given and refuses any longer one, blanks too.
TEST_P(CheckOutTest, TheStoredNameFollowsTheServersRulesForFixedWidthText) {
  // One character over the column's 30, and none of them blank, so no trimming can make it fit.
  const std::string thirty_one(31, 'n');
  // The part common to both Oracle failures; each case appends the length it sends.
  const std::string too_large = "ORA-12899: value too large for column \"ABC_VERS\".\"VERS_CHECKOUTBY\"";
  struct Case {
    std::string name;
    const char* sql_server_failure;  // fragment of the error each server raises, or nullptr
    std::string oracle_failure;
    std::string by_sql_server;
  };
  // O'Brien has 7 characters, so with 40 blanks it is 47 long. SQL Server drops the 17 blanks past
  // the width and stores the same 30 characters as in the first case, while Oracle counts all 47
  // and refuses.
  const Case cases[] = {
      {"O'Brien", nullptr, "", PadRight("O'Brien", 30)},
      {"O'Brien" + std::string(40, ' '), nullptr, too_large + " (actual: 47, maximum: 30)", PadRight("O'Brien", 30)},
      {thirty_one, "String or binary data would be truncated.", too_large + " (actual: 31, maximum: 30)", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("'" + c.name + "'");
    // Stays empty when nothing is thrown, so a name that should be refused but is accepted fails
    // the search for the expected text below.
    std::string failure;
    try {
      EXPECT_TRUE(bus().checkOutUpdateVers("ABC_", "00001234", "0001", "0001", c.name, "C:\\a.doc", conn()));
    } catch (const ComError& e) {
      failure = e.description();
    }
    State s = Read(bus(), conn(), "0001");
    // No failure is nullptr for SQL Server and an empty string for Oracle; both become an empty
    // string here, which selects the branch for a stored name.
    const std::string expected = oracle() ? c.oracle_failure : c.sql_server_failure ? c.sql_server_failure : "";
    if (!expected.empty()) {
      EXPECT_NE(failure.find(expected), std::string::npos) << failure;
      EXPECT_FALSE(s.out);
      EXPECT_TRUE(IsBlank(s.by));
    } else {
      EXPECT_EQ(failure, "");
      // Compared untrimmed, since the padding is the point: Oracle gives back 7 characters for the
      // first case, SQL Server 30.
      EXPECT_EQ(s.by, oracle() ? c.name : c.by_sql_server);
    }
    // Frees the row again, so that a refused name in the next case is not judged by what this one
    // stored.
    Native("UPDATE ABC_vers SET vers_checkout = 'N', vers_checkoutby = '" + Space(30) + "' WHERE bookmark = 1");
  }
}

TEST_P(CheckOutTest, AMissingVersionAnswersFalseAndChangesNothing) {
  // Opens a new recordset on each call, so the second count sees the table as it is after the two
  // failed check-outs.
  auto checked_out = [&] { return bus().GetAllAttachCheckedOut("ABC_", conn())->RecordCount(); };
  const int32_t before = checked_out();
  EXPECT_FALSE(bus().checkOutUpdateVers("ABC_", "00001234", "0001", "0009", "jsmith", "C:\\a.doc", conn()));
  EXPECT_FALSE(bus().checkOutUpdateVers("ABC_", "00009999", "0001", "0001", "jsmith", "C:\\a.doc", conn()));
  EXPECT_EQ(checked_out(), before);
  // The False answer must also end whatever transaction the call began, or the caller's next
  // statements on this connection would run inside it.
  EXPECT_FALSE(conn()->in_transaction());
  // No connection, or a closed one: the caller sees the error.
  EXPECT_EQ(ErrorNumberOf([&] {
              bus().checkOutUpdateVers("ABC_", "00001234", "0001", "0001", "jsmith", "C:\\a.doc", nullptr);
            }),
            kErrObjectVariableNotSet);
  EXPECT_NE(ErrorNumberOf([&] {
              bus().checkOutUpdateVers("ABC_", "00001234", "0001", "0001", "jsmith", "C:\\a.doc",
                                       reg_.ClosedConnection());
            }),
            0);
}

// A statement that fails half-way undoes the ones before it, and its error reaches the caller.
TEST_P(CheckOutTest, AFailingStatementUndoesTheCheckOut) {
  // Without this column the check-out date cannot be written, while the flag, the name and the
  // path still can. The readers do not need the column, so they can show below that nothing of the
  // check-out stayed.
  Native("ALTER TABLE ABC_vers DROP COLUMN vers_checkoutdate");
  EXPECT_NE(ErrorNumberOf([&] {
              bus().checkOutUpdateVers("ABC_", "00001234", "0001", "0001", "jsmith", "C:\\a.doc", conn());
            }),
            0);
  EXPECT_FALSE(conn()->in_transaction());
  State s = Read(bus(), conn(), "0001");
  EXPECT_FALSE(s.out);
  EXPECT_TRUE(IsBlank(s.by));
  EXPECT_TRUE(s.error_out.isEmpty());
}

TEST_P(CheckOutTest, ReadersAnswerTheStoredStateOrTheirFailure) {
  struct Case {
    // The body of an UPDATE's SET clause, run on the row with bookmark 1, which is version 0001.
    // An empty one skips the UPDATE, as SET needs at least one assignment.
    const char* set;      // applied to version 0001 first (SQLite), or ""
    const char* vers_no;  // of document 00001234, attachment 0001
    const char* docintno;
    bool out;
    const char* by;    // the reader's answer, trimmed; nullptr: it fails
    const char* path;  // likewise
  } cases[] = {
      {"", "0003", "00001234", true, "jsmith", "C:\\work\\report.doc"},
      {"", "0001", "00001234", false, "", ""},  // free: the stored blanks
      {"vers_checkout = 'y'", "0001", "00001234", false, "", ""},
      {"vers_checkout = 'Y'", "0001", "00001234", true, "", ""},
      {"vers_checkoutby = NULL", "0001", "00001234", false, nullptr, ""},
      {"vers_checkoutpath = NULL", "0001", "00001234", false, "", nullptr},
      {"", "0009", "00001234", false, nullptr, nullptr},  // no such version
      {"", "0001", "00009999", false, nullptr, nullptr},  // no such document
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.set) + " " + c.docintno + "/" + c.vers_no);
    if (*c.set) Native("UPDATE ABC_vers SET " + std::string(c.set) + " WHERE bookmark = 1");
    host::EventLogCapture log;
    State s = Read(bus(), conn(), c.vers_no, c.docintno);
    EXPECT_EQ(s.out, c.out);
    // Only the rows without a matching version expect both texts to fail. With vers_checkoutby
    // NULL, by is nullptr but path is not, so missing is false and the flag's reader must report
    // no error.
    const bool missing = c.by == nullptr && c.path == nullptr;
    EXPECT_EQ(s.error_out.isEmpty(), !missing);
    // Runs the same checks on both text readers, through pointers into s; label is the method name
    // that the error text must carry.
    for (auto [answer, expected, error, label] :
         {std::tuple{&s.by, c.by, &s.error_by, " GetAttsCheckedOutByUserName:"},
          std::tuple{&s.path, c.path, &s.error_path, " GetAttsCheckedOutPathAndNameOnClient:"}}) {
      if (expected) {
        EXPECT_EQ(Trim(*answer), expected);
        EXPECT_FALSE(answer->empty());  // blanks, never trimmed
        EXPECT_TRUE(error->isEmpty());
      } else {
        // A failure answers a text of no length, whereas a free version answers its stored blanks,
        // so a caller that trims can tell them apart only by the error.
        EXPECT_EQ(*answer, "");
        ASSERT_TRUE(error->isString());
        EXPECT_TRUE(error->str().starts_with("VestrolaNW error: ")) << error->str();
        EXPECT_NE(error->str().find(label), std::string::npos) << error->str();
        EXPECT_TRUE(log.contains(error->str()));
      }
    }
    // Puts back the blanks at full column width, in place of a NULL or a changed flag, so each
    // case starts from a free version.
    if (*c.set) {
      Native("UPDATE ABC_vers SET vers_checkout = 'N', vers_checkoutby = '" + Space(30) + "', vers_checkoutpath = '" +
             Space(255) + "' WHERE bookmark = 1");
    }
  }
}

TEST_P(CheckOutTest, RegistrationAndNextVersionNumbers) {
  Variant error;
  EXPECT_EQ(bus().getDocRegNo("ABC_", "00001234", conn(), &error), oracle() ? "R0000001" : PadRight("R0000001", 30));
  // Fewer than eight digits still find the document: 1234 gives the same answer as 00001234.
  EXPECT_EQ(bus().getDocRegNo("ABC_", "1234", conn(), &error), oracle() ? "R0000001" : PadRight("R0000001", 30));
  EXPECT_TRUE(error.isEmpty());
  EXPECT_EQ(bus().getDocRegNo("ABC_", "12a4", conn(), &error), "");
  EXPECT_EQ(error, Variant("VestrolaNW error: 5 QuorvixNWBO getDocRegNo:vers_docintno must be a whole number of at "
                           "most 8 digits"));

  error = Variant();
  // The next number is one above the highest stored, as plain digits without leading zeros:
  // attachment 0001 ends at 0003, so the answer is 4.
  EXPECT_EQ(bus().getNewVersNo("ABC_", "00001234", "0001", conn(), &error), "4");
  EXPECT_EQ(bus().getNewVersNo("ABC_", "00001234", "0002", conn(), &error), "3");
  EXPECT_TRUE(error.isEmpty());
  EXPECT_EQ(bus().getNewVersNo("ABC_", "00001234", "0009", conn(), &error), "");  // no versions: Null
  EXPECT_EQ(error, Variant("VestrolaNW error: 94 QuorvixNWBO getNewVersNo:Invalid use of Null"));
  // 32767 is the largest 16-bit signed integer, so adding one for the next version overflows. The
  // error left from the Null case above must be replaced by this one.
  Native("UPDATE ABC_vers SET vers_no = '32767' WHERE bookmark = 6");
  EXPECT_EQ(bus().getNewVersNo("ABC_", "00001235", "0001", conn(), &error), "");
  EXPECT_EQ(error, Variant("VestrolaNW error: 6 QuorvixNWBO getNewVersNo:Overflow"));
}

// Runs each CheckOutTest case once per engine; oracle() picks the expectations where the two
// differ.
INSTANTIATE_TEST_SUITE_P(Engines, CheckOutTest, ::testing::Values('S', 'O'), EngineName);

// The check-in settings: never the machine's own, since the system folder is an empty one.
class CheckInSettingsTest : public ::testing::Test {
 protected:
  SampleRegistry reg_{'S'};
  TempDir system_;
  // Declared after system_ because members are built in that order and this one needs the folder's
  // path.
  ScopedEnv system_env_{"NW_SYSTEM_DIR", system_.str()};

  struct Answers {
    std::string server, port, user, password;
    Variant error;
  };
  // Unlike the version readers above, the four calls share one error Variant.
  Answers All() {
    Answers a;
    BusLogic& bus = reg_.bus();
    a.server = bus.GetServerName(&a.error);
    a.port = bus.GetCheckInFtpPort(&a.error);
    a.user = bus.GetCheckInFtpUserName(&a.error);
    a.password = bus.GetCheckInFtpPassword(&a.error);
    return a;
  }
};

// The system folder holds no setupNW.ini here, so the values come from the one in the component
// folder.
TEST_F(CheckInSettingsTest, TheSampleValuesExactly) {
  Answers a = All();
  EXPECT_EQ(a.server, "127.0.0.1");
  EXPECT_EQ(a.port, "21");
  EXPECT_EQ(a.user, "nwftp");
  EXPECT_EQ(a.password, "");
  EXPECT_TRUE(a.error.isEmpty());
}

TEST_F(CheckInSettingsTest, MissingSectionOrFileGivesTheDefault) {
  // The system folder's file is found first; it has no such section.
  WriteAll(system_.path() / "setupNW.ini", "[ISYSSettings]\r\nISYSIndexDirectory=C:\\isys\r\n");
  {
    host::EventLogCapture log;
    Answers a = All();
    // The component folder's file does have these settings, but it is not consulted once the
    // system folder's file is found. The default is an answer like any other, with no error and no
    // log entry, so a caller has to recognise its text.
    for (const std::string& v : {a.server, a.port, a.user, a.password}) EXPECT_EQ(v, "error - setupNW.ini");
    EXPECT_TRUE(a.error.isEmpty());
    EXPECT_TRUE(log.entries().empty());
  }
  std::filesystem::remove(system_.path() / "setupNW.ini");
  // Both copies have to go, or the search would fall back to this one and answer the sample
  // values.
  std::filesystem::remove(std::filesystem::path(reg_.dir()) / "setupNW.ini");
  host::EventLogCapture log;
  Answers a = All();
  EXPECT_EQ(a.server, "error - setupNW.ini");
  EXPECT_EQ(a.password, "error - setupNW.ini");
  EXPECT_TRUE(a.error.isEmpty());
  // A missing file is logged, unlike a missing section, though the error Variant stays empty in
  // both cases.
  EXPECT_TRUE(log.contains("Error - setupNW.ini file not found: "));
}

TEST_F(CheckInSettingsTest, LongValuesAreCutAndThePasswordIsNeverTraced) {
  const std::string long_name(200, 'n');
  WriteAll(system_.path() / "setupNW.ini", "[CheckInFtpSettings]\r\nServerName=" + long_name +
                                               "\r\nPortNumber=2121\r\nftpUserName=u\r\nftpPassword=Pw-s3cr3t\r\n");
  // Both captures must start before the settings are read, or the checks at the end would pass
  // without having watched the calls.
  host::TraceCapture trace;
  host::EventLogCapture log;
  Answers a = All();
  // Of the 200 characters the first 127 come back and the other 73 are dropped.
  EXPECT_EQ(a.server, long_name.substr(0, 127));
  EXPECT_EQ(a.port, "2121");
  // Proves the password really was read, so its absence from the trace and the log below means
  // something. Those checks look for just a part of it, which also catches a partly masked value.
  EXPECT_EQ(a.password, "Pw-s3cr3t");
  EXPECT_FALSE(trace.contains("s3cr3t"));
  EXPECT_FALSE(log.contains("s3cr3t"));
}

}  // namespace
}  // namespace nw::test
