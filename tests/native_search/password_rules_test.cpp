// The password rules: changing a password in UID at the standard location, the least length
// and the life of a password from CONF "C00", and where the file slots are afterwards. UID
// and CONF are record files, the same whatever the SQL engine.
#include <cstdio>
#include <cstring>

#include "automation/convert.h"
#include "automation/dates.h"
#include "native_search/zelole_fixture.h"
#include "platform/host/event_log.h"
#include "platform/host/trace.h"
#include "platform/recfile/admin.h"
#include "platform/recfile/io.h"
#include "platform/recfile/status.h"

namespace nw::test {
namespace {

// Offsets in the records that the life tests patch: the change date in UID takes ten characters,
// and the life in CONF "C00" four digits.
constexpr int kUidChangeDate = 165;
constexpr int kConfLife = 1115;

// Null is caught first because converting it to text is an error in Automation.
std::string Text(const Variant& v) { return v.isNull() ? "<null>" : CStr(v); }

// Fills up to the width of the field, so that a shorter value leaves nothing of the old one
// behind. An empty date becomes ten blanks. Longer text would be cut.
std::string Pad(std::string_view s, size_t n) {
  std::string out(s);
  out.resize(n, ' ');
  return out;
}

// A date serial counts days, so subtracting gives the earlier day. The pattern is fixed because
// UID stores day, month, year whatever the host's order.
std::string DaysAgo(int days) { return Format(Variant(Date{Today().serial - days}), "dd/mm/yyyy"); }

// NWChangePassword takes its arguments by reference and clears or rewrites some of them. Keeping
// them together lets a test look at each one after the call.
struct Change {
  Variant user, password, new_password, confirm, message;
  bool result = false;
};

Change ChangePassword(clsZELOLE& z, std::string_view user, std::string_view current, std::string_view next,
                      std::string_view confirm) {
  // The message starts with a marker, which shows whether a successful change left it alone.
  Change c{T(user), T(current), T(next), T(confirm), T("as passed")};
  c.result = z.NWChangePassword(c.user, c.password, c.new_password, c.confirm, c.message);
  return c;
}

// The stored password of a user, as GetUserAccessDetails hands it back.
std::string StoredPassword(clsZELOLE& z, std::string_view user) {
  Variant id(T(user)), password, codes, names, levels, count, ao, success, message;
  z.GetUserAccessDetails(id, password, codes, names, levels, count, ao, success, message);
  return Text(password);
}

// The test framework builds a new fixture for each test, so t_ and its registry start afresh and
// changed passwords or patched records do not reach the next test.
class PasswordRules : public ::testing::Test {
 protected:
  ZeloleTest t_{'S'};
};

TEST_F(PasswordRules, RefusedChangesSayWhyAndClearWhatTheyShould) {
  auto z = t_.SignedOn();
  const std::string_view user = s::kUserWithIds, current = s::kPasswordWithIds;
  struct Case {
    std::string current, next, confirm, message;
    bool clears_current, clears_new;
  };
  // Only a wrong current password clears the current field and keeps the new ones; the other
  // refusals do the reverse. "Short" has 5 characters and "Eleven-char" 11, one outside the limits
  // of 6 and 10. The last row is the current password again: surrounding blanks and letter case do
  // not make it a different one.
  const Case cases[] = {
      {"Wrong1", "Better22", "Better22", "Invalid Password. Please Re-type your Password.", true, false},
      {std::string(current), "Better22", "Better23",
       "New Password and Confirm Password are not the same.\\nPlease Re-enter your Passwords.", false, true},
      {std::string(current), "Short", "Short", "Password must be at least 6 characters. Please re-enter.", false,
       true},
      {std::string(current), "Eleven-char", "Eleven-char", "Password must be at most 10 characters. Please re-enter.",
       false, true},
      {std::string(current), " SECRET1 ", " SECRET1 ",
       "The old password is identical to the new password.\\nPlease Type in a different password.", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Change r = ChangePassword(*z, user, c.current, c.next, c.confirm);
    EXPECT_FALSE(r.result);
    EXPECT_EQ(r.message, T(c.message));
    EXPECT_EQ(r.password, T(c.clears_current ? "" : c.current));
    EXPECT_EQ(r.new_password, T(c.clears_new ? "" : c.next));
    EXPECT_EQ(r.confirm, T(c.clears_new ? "" : c.confirm));
    // No password ever goes into a message.
    EXPECT_EQ(Text(r.message).find(c.next), std::string::npos);
  }
  // Read back once after all five refusals, so any of them that wrote to UID would show.
  EXPECT_EQ(StoredPassword(*z, user), current);

  // With an unknown user the record read fails, and the new password stays as typed.
  Change unknown = ChangePassword(*z, "NOSUCHUSER", "x", "Better22", "Better22");
  EXPECT_FALSE(unknown.result);
  EXPECT_EQ(unknown.message, T("ERROR: UID file could not be accessed. (vb_io_erc 4)"));
  EXPECT_EQ(unknown.new_password, T("Better22"));
}

TEST_F(PasswordRules, AChangeRewritesPasswordAndDate) {
  auto z = t_.SignedOn();
  const int16_t main = z->main_handle();
  // Both captures start after the sign-on, so what they hold comes from the change itself.
  host::TraceCapture trace;
  host::EventLogCapture log;
  // The current password in other letter case is accepted; the stored id comes back.
  Change r = ChangePassword(*z, "jsmith", "SECRET1", "Better22", "Better22");
  EXPECT_TRUE(r.result) << Text(r.message);
  EXPECT_EQ(r.message, T("as passed"));
  EXPECT_EQ(r.user, T(s::kUserWithIds));
  EXPECT_EQ(r.password, T(""));
  EXPECT_EQ(r.new_password, T(""));
  EXPECT_EQ(r.confirm, T(""));
  // The object's own main connection did the work, and nothing was left open on it.
  EXPECT_EQ(z->main_handle(), main);
  EXPECT_EQ(recfile::OpenFileCount(main), 0);
  for (const std::string& line : trace.lines()) {
    EXPECT_EQ(line.find("Better22"), std::string::npos) << line;
    EXPECT_EQ(line.find(s::kPasswordWithIds), std::string::npos) << line;
  }
  EXPECT_TRUE(log.entries().empty());

  EXPECT_EQ(StoredPassword(*z, s::kUserWithIds), "Better22");
  Variant none;
  // CheckPasswordLife takes the id by reference and needs a variable, not a constant.
  std::string user(s::kUserWithIds);
  EXPECT_TRUE(z->CheckPasswordLife(user, none));
  EXPECT_TRUE(none.isEmpty());  // changed today: no warning
  // The old password no longer passes; the new one of exactly ten characters is stored whole.
  EXPECT_FALSE(ChangePassword(*z, s::kUserWithIds, s::kPasswordWithIds, "Better33", "Better33").result);
  // Each change passes the password set by the one before as the current one, so the order of
  // these calls is fixed.
  EXPECT_TRUE(ChangePassword(*z, s::kUserWithIds, "Better22", "TenLetters", "TenLetters").result);
  EXPECT_EQ(StoredPassword(*z, s::kUserWithIds), "TenLetters");
  // Exactly the least length.
  EXPECT_TRUE(ChangePassword(*z, s::kUserWithIds, "TenLetters", "Six666", "Six666").result);
}

// Another user's access is played by a control block of the test's own, which holds the record
// while the object tries to change it.
TEST_F(PasswordRules, ALockedRecordIsNotChanged) {
  recfile::FCB other;
  // The block is cleared before its name is set, so no stray bytes are taken for state. Names have
  // a fixed width, hence the blank after UID.
  std::memset(&other, 0, sizeof other);
  std::memcpy(other.Name, "UID ", recfile::kNameSize);
  ASSERT_EQ(recfile::OpenAt(recfile::Location{t_.reg().dir(), "data", "std"}, other), 0);
  // The record is found by the key at the start of the buffer, padded with blanks to the end.
  std::memset(other.Buffer, ' ', recfile::kBufferSize);
  std::memcpy(other.Buffer, s::kUserWithIds.data(), s::kUserWithIds.size());
  // This read leaves the record locked until io_unlock, so it has to come before the change is
  // tried.
  ASSERT_EQ(recfile::io_read(other, 0, 2), 0);

  auto z = t_.SignedOn();
  Change r = ChangePassword(*z, s::kUserWithIds, s::kPasswordWithIds, "Better22", "Better22");
  EXPECT_FALSE(r.result);
  EXPECT_EQ(r.message, T("Record is being locked."));
  recfile::io_unlock(other);
  recfile::io_close(other);
  // The same change succeeds once the lock is gone, which proves that nothing but the lock stopped
  // it.
  EXPECT_TRUE(ChangePassword(*z, s::kUserWithIds, s::kPasswordWithIds, "Better22", "Better22").result);
}

TEST_F(PasswordRules, WithoutASignOnTheChangeMakesItsOwnConnection) {
  // Declared outside the block because the handle number is needed after the object is gone.
  int16_t made = 0;
  {
    auto z = std::make_shared<clsZELOLE>();
    Change r = ChangePassword(*z, s::kUserWithQuote, s::kPasswordWithQuote, "Clover12", "Clover12");
    EXPECT_TRUE(r.result) << Text(r.message);
    made = z->main_handle();
    ASSERT_GT(made, 0);
  }
  // Release disconnected it.
  EXPECT_EQ(recfile::io_setup(made), recfile::kBadConnection);
  // A second object reads the password, so the value must have reached the file and not just the
  // first object.
  auto check = t_.SignedOn();
  EXPECT_EQ(StoredPassword(*check, s::kUserWithQuote), "Clover12");
}

TEST_F(PasswordRules, MinimumLengthFromTheConfigurationRecord) {
  struct Case {
    const char* prefix;
    const char* field;
    int16_t expected;
  };
  // The two-digit field is used as it stands from 06 to 10. 11 is above the longest password, 10,
  // and counts as no minimum, just like 00 and blanks.
  const Case cases[] = {{"n1", "00", 0}, {"n2", "11", 0}, {"n3", "10", 10}, {"n4", "06", 6}, {"n5", "  ", 0}};
  std::string text;
  // Each field value gets a location of its own, so a change of prefix is enough to switch between
  // them. The quotes keep the two blanks of n5.
  for (const Case& c : cases) text += std::string("@loc data ") + c.prefix + "\nCONF 0/3=C00 1201/2=\"" + c.field + "\"\n";
  text += "@loc data n6\n@create CONF\n";  // no "C00" record
  t_.Load(text);
  auto z = t_.SignedOn(false);
  auto select = [&](const char* prefix) {
    Variant dir(T("data")), p(T(prefix)), ok, message;
    z->SetDirectory(dir, p, ok, message);
    ASSERT_EQ(ok, Variant(true));
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    select(c.prefix);
    // getMinPasswordLength reads through the CONF slot, so the file must be opened first, at the
    // location selected just before.
    z->layer().vb_io_open(recordfiles::kCONF, "");
    EXPECT_EQ(z->getMinPasswordLength(), c.expected);
    z->layer().vb_io_close(recordfiles::kCONF);
  }
  select("n6");
  z->layer().vb_io_open(recordfiles::kCONF, "");
  // A missing record gives -1, which tells it apart from 0 for no minimum.
  EXPECT_EQ(z->getMinPasswordLength(), -1);
}

TEST_F(PasswordRules, PasswordLifeExpiryAndWarning) {
  auto z = t_.SignedOn();
  const std::string user(s::kUserNoAccess);
  // Expiry is the day of the change plus the life: changed 91 days ago with a life of 90 gives
  // yesterday.
  auto expired = [](int age, int life) {
    Date expiry{Today().serial - age + life};
    return "Your Password expired on:  " + DateToText(expiry) +
           ". Please see your Quorvix System Administrator to obtain a new password.";
  };
  // Two dates appear here. The expiry day itself still works, so the change is due before the day
  // after it, while access is lost after the expiry day.
  auto warning = [](int age, int life) {
    Date expiry{Today().serial - age + life};
    return "Your password MUST be changed prior to " + DateToText(Date{expiry.serial + 1}) +
           ". You will be reminded each time you sign on until you change your Password. If you do not change your "
           "Password, you will lose Quorvix system access after " +
           DateToText(expiry) + ".";
  };
  const std::string invalid = "Error: An Invalid number of days was set for the Password Life.";
  struct Case {
    int life;
    std::string changed;
    bool result;
    std::string message;  // "" for none
  };
  // The warning starts 15 days before expiry. With a life of 90, 74 days leave 16 and bring no
  // message, 75 leave 15 and warn, 90 is the last valid day, and 91 is refused. A life of 0
  // switches the check off, 14 and 1000 are out of range, and 15 is accepted. A blank or
  // unreadable date passes without a message.
  const Case cases[] = {
      {0, DaysAgo(5000), true, ""},
      {14, DaysAgo(1), false, invalid},
      {1000, DaysAgo(1), false, invalid},
      {90, DaysAgo(74), true, ""},
      {90, DaysAgo(75), true, warning(75, 90)},
      {90, DaysAgo(90), true, warning(90, 90)},
      {90, DaysAgo(91), false, expired(91, 90)},
      {15, DaysAgo(0), true, warning(0, 15)},
      {90, "", true, ""},
      {90, "31/02/2024", true, ""},
      {90, "2024-01-05", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.life) + " days, changed " + c.changed);
    // Room for four digits and the closing zero, which fits the largest life in the table, 1000.
    char life[5];
    std::snprintf(life, sizeof life, "%04d", c.life);
    // The records are changed while the object is signed on, so CheckPasswordLife has to read them
    // anew at each call.
    t_.Patch("CONF", "C00", kConfLife, life);
    t_.Patch("UID", user, kUidChangeDate, Pad(c.changed, 10));
    Variant message;
    // The id is passed by reference, so each round gets a fresh copy.
    std::string id = user;
    EXPECT_EQ(z->CheckPasswordLife(id, message), c.result);
    if (c.message.empty()) {
      EXPECT_TRUE(message.isEmpty()) << Text(message);
    } else {
      EXPECT_EQ(message, T(c.message));
    }
  }

  Variant message;
  std::string nobody = "NOSUCHUSER";
  EXPECT_FALSE(z->CheckPasswordLife(nobody, message));
  EXPECT_EQ(message, T("Can't read UID file"));
}

TEST_F(PasswordRules, TheStoredDateIsDayMonthYearWhateverTheHostOrder) {
  // Set before the sign-on, so that it holds for everything the object does in this test.
  ScopedEnv month_first("NW_SHORT_DATE_FORMAT", "MM/dd/yyyy");
  auto z = t_.SignedOn();
  // 80 days into a life of 90: the warning, whose dates the host writes month first.
  std::string user(s::kUserLevel9NoIds);
  Variant message;
  EXPECT_TRUE(z->CheckPasswordLife(user, message));
  Date expiry{Today().serial - s::kPasswordAgeLevel9NoIds + s::kPasswordLifeDays};
  EXPECT_NE(Text(message).find("lose Quorvix system access after " + DateToText(expiry) + "."), std::string::npos)
      << Text(message);
  // Makes sure that the host really writes month first here; without that the test would prove
  // nothing about the order.
  EXPECT_EQ(DateToText(expiry), FormatWindowsPattern(expiry, "MM/dd/yyyy"));

  std::string expired_user(s::kUserLevel9WithIds);
  Variant expired;
  // A user whose password is past its life must be refused under this host order too.
  EXPECT_FALSE(z->CheckPasswordLife(expired_user, expired));
}

TEST_F(PasswordRules, ASearchFileOpenedAfterAPasswordMethodLandsAtTheSelectedDatabase) {
  auto z = t_.SignedOn();
  // The starting point: the slots are on the main database. The password methods work at the
  // standard location, so the same value afterwards shows that they moved the slots back.
  ASSERT_EQ(ZeloleTest::ConfMaxSortAtSlots(*z), s::kMaxSortRecMain);
  std::string user(s::kUserWithIds);
  Variant message;
  EXPECT_TRUE(z->CheckPasswordLife(user, message));
  EXPECT_EQ(ZeloleTest::ConfMaxSortAtSlots(*z), s::kMaxSortRecMain);
  EXPECT_TRUE(ChangePassword(*z, s::kUserWithIds, s::kPasswordWithIds, "Better22", "Better22").result);
  EXPECT_EQ(ZeloleTest::ConfMaxSortAtSlots(*z), s::kMaxSortRecMain);
  // A refused change goes back too.
  EXPECT_FALSE(ChangePassword(*z, s::kUserWithIds, "wrong", "Better33", "Better33").result);
  EXPECT_EQ(ZeloleTest::ConfMaxSortAtSlots(*z), s::kMaxSortRecMain);
  // Nothing was left open on the main connection.
  EXPECT_EQ(recfile::OpenFileCount(z->main_handle()), 0);
}

}  // namespace
}  // namespace nw::test
