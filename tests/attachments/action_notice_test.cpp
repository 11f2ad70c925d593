// The e-mail notices of activated actions, as a real SMTP server on loopback receives them, and
// the activation going on past a follower whose rewrite, lookups or notice fail.
#include <gtest/gtest.h>

#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "attachments/action_fixture.h"
#include "component/literals.h"
#include "platform/host/event_log.h"
#include "platform/host/trace.h"
#include "platform/transfer/servers.h"
#include "tools/sample_registry.h"

namespace nw::test {
namespace {

namespace s = tools::sample;
const std::string kMainDir(s::kMainDbDir);
const std::string kMain(s::kMainPrefix);

// The messages that arrived after the first `seen`.
std::vector<ReceivedMail> NewMessages(const SmtpServer& smtp, size_t seen) {
  std::vector<ReceivedMail> all = smtp.messages();
  return std::vector<ReceivedMail>(all.begin() + static_cast<std::ptrdiff_t>(std::min(seen, all.size())), all.end());
}

// Each row completes an action of its own (2n1, n the row) whose follower 2n2 waits; the
// notices of the main database go to the officers' AO addresses.
TEST(ActionNoticeTest, GoesToTheOfficerFromTheAllocatingOfficer) {
  SmtpServer smtp;
  ActionRegistry r;
  r.SetRelayPort(smtp.port());
  ScopedEnv short_date("NW_SHORT_DATE_FORMAT", "MM/dd/yyyy");
  r.Load(R"(
@loc data\main ABC
AO 0/10=T2 80/100="ann@example.org; bob@example.org"
AO 0/10=T3 80/100=boss@example.org
@bm 201
FACT 28/4=d:2003-01-24 143/4=d:2003-01-01 167/8=n:0
@bm 202
FACT 0/20=F100 147/4=01 20/4=n:1 33/70="Call the owner" 103/30="T3        Senior Officer" 133/10=T2 143/4=d: 24/4=d: 167/8=n:201 175/3=n:1
@bm 211
FACT 28/4=d:2003-01-24 143/4=d:2003-01-01 167/8=n:0
@bm 212
FACT 0/20=F100 147/4=01 20/4=n:1 33/70=Reply 103/30=AO3 133/10=AO1 143/4=d: 24/4=d: 167/8=n:211 175/3=n:1
@bm 221
FACT 28/4=d:2003-01-24 143/4=d:2003-01-01 167/8=n:0
@bm 222
FACT 0/20=F100 147/4=01 20/4=n:1 33/70=Reply 103/30=AO1 133/10=AO3 143/4=d: 24/4=d: 167/8=n:221 175/3=n:1
@bm 231
FACT 28/4=d:2003-01-24 143/4=d:2003-01-01 167/8=n:0
@bm 232
FACT 0/20=F100 147/4=01 20/4=n:1 33/70=Reply 103/30=AO2 133/10=AO1 143/4=d: 24/4=d: 167/8=n:231 175/3=n:1
@bm 241
FACT 28/4=d:2003-01-24 143/4=d:2003-01-01 167/8=n:0
@bm 242
FACT 0/20=F100 147/4=01 20/4=n:1 33/70=Reply 103/30=AO2 133/10=AO1 143/4=d: 24/4=d: 167/8=n:241 175/3=n:1
@bm 251
FACT 28/4=d:2003-01-24 143/4=d:2003-01-01 167/8=n:0
@bm 252
FACT 0/20=F100 147/4=01 20/4=n:1 33/70=Reply 103/30=AO2 133/10=AO1 143/4=d: 24/4=d: 167/8=n:251 175/3=n:1
@bm 261
FACT 28/4=d:2003-01-24 143/4=d:2003-01-01 167/8=n:0
@bm 262
FACT 0/20=F100 147/4=01 20/4=n:1 33/70=Reply 103/30=T2 133/10=AO1 143/4=d: 24/4=d: 167/8=n:261 175/3=n:1
)");
  const std::string jsmith(s::kAoSmithEmail), mboss(s::kAoBossEmail);
  struct Row {
    const char* name;
    char flag;  // CONF "C00" 384/1
    const char* completed;
    bool sent;
    std::string sender;
    std::vector<std::string> recipients;
    std::string to_header;
    std::string body;  // checked when not empty
  };
  const Row rows[] = {
      {"the envelope, headers and body; a list of recipients; the allocating officer's key cut to ten", 'Y', "201",
       true, "boss@example.org", {"ann@example.org", "bob@example.org"}, "ann@example.org, bob@example.org",
       "The following document profile's actions have been activated;\r\n\r\nDocument number is: R0000001\r\n"
       "Action required is: Call the owner\r\nDate required is: 01/27/2003\r\n\r\n"},
      {"an allocating officer without an address: from the officer to the officer", 'Y', "211", true, jsmith,
       {jsmith}, jsmith, ""},
      {"an officer with a blank address: no notice", 'Y', "221", false, "", {}, "", ""},
      {"flag y", 'y', "231", true, mboss, {jsmith}, jsmith, ""},
      {"flag N", 'N', "241", false, "", {}, "", ""},
      {"flag blank", ' ', "251", false, "", {}, "", ""},
      {"an allocating officer with a list of addresses: from the first", 'Y', "261", true, "ann@example.org",
       {jsmith}, jsmith, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    r.SetNoticeFlag(kMainDir, kMain, row.flag);
    const size_t seen = smtp.messages().size();
    std::string error;
    EXPECT_TRUE(r.Complete(s::kMainTablePrefix, row.completed, "2003-01-24", &error)) << error;
    std::vector<ReceivedMail> mails = NewMessages(smtp, seen);
    ASSERT_EQ(mails.size(), row.sent ? 1u : 0u);
    if (!row.sent) continue;
    const ReceivedMail& m = mails[0];
    EXPECT_EQ(m.sender, row.sender);
    EXPECT_EQ(m.recipients, row.recipients);
    EXPECT_EQ(m.header("From"), row.sender);
    EXPECT_EQ(m.header("To"), row.to_header);
    EXPECT_EQ(m.header("Subject"), "Quorvix 5.0 Report - Action Activation");
    if (!row.body.empty()) {
      EXPECT_EQ(m.body(), row.body);
    }
  }
}

// Each row completes an action (3n1) with two waiting followers: the first (3n2) meets the
// trouble, the second (3n3) must still be activated and notified, and the call answers True.
// No text the calls write holds the database password.
TEST(ActionNoticeTest, TroubleWithOneFollowerLeavesTheNextActivated) {
  SmtpServer smtp;
  ActionRegistry r;
  r.SetRelayPort(smtp.port());
  host::TraceCapture trace;
  host::EventLogCapture log;
  const std::string injected = HexOfBytes("jsmith@example.org\r\nRCPT TO:<evil@example.org>");
  r.Load(R"(
@loc data\main ABC
AO 0/10=TCR 80/100=x:)" + injected + R"(
AO 0/10=TLT 80/100="John <jsmith@example.org>"
AO 0/10=TLB 80/100=x:)" + HexOfBytes("jsmith@example.org\r\nbcc@example.org") + R"(
)" + [] {
    // Follower 3n2 of each row, then the sound follower 3n3 (officer AO1).
    const char* first[] = {
        "0/20=F100 147/4=01 20/4=n:1 133/10=T9",   // no AO record
        "0/20=F999 147/4=01 20/4=n:1 133/10=AO1",  // no DOCS record
        "0/20=F100 147/4=01 20/4=n:1 133/10=TCR",  // a line break and "<" in the address
        "0/20=F100 147/4=01 20/4=n:1 133/10=TLT",  // "<" in the address
        "0/20=F100 147/4=01 20/4=n:1 133/10=AO1",  // the relay is down
        "0/20=LOCKED 147/4=01 20/4=n:1 133/10=AO1",  // locked by another user
        "0/20=F100 147/4=01 20/4=n:1 133/10=TLB",  // only a line break in the address
    };
    std::string text;
    for (int n = 0; n < static_cast<int>(std::size(first)); ++n) {
      const std::string completed = std::to_string(301 + n * 10);
      auto bm = [&](int k) { return "@bm " + std::to_string(301 + n * 10 + k) + "\nFACT "; };
      text += bm(0) + "28/4=d:2003-01-24 143/4=d:2003-01-01 167/8=n:0\n";
      text += bm(1) + first[n] + " 33/70=First 103/30=AO2 143/4=d: 24/4=d: 167/8=n:" + completed + " 175/3=n:1\n";
      text += bm(2) + "0/20=F100 147/4=01 20/4=n:1 33/70=Second 103/30=AO2 133/10=AO1 143/4=d: 24/4=d: 167/8=n:" +
              completed + " 175/3=n:1\n";
    }
    return text;
  }());

  const ActionDates activated{"2003-01-24", "2003-01-27"}, waiting{"", ""};
  struct Row {
    const char* name;
    int completed;
    bool relay_down;
    size_t sent;
    ActionDates first;
    host::EventType entry;     // of the one event-log entry per failed notice or rewrite
    size_t entries;
    const char* fragment;      // in each entry, and in the first message's body when sent twice
  };
  const Row rows[] = {
      {"an officer without an AO record: no notice", 301, false, 1, activated, host::EventType::kWarning, 0, ""},
      {"a document without a DOCS record: no registration", 311, false, 2, activated, host::EventType::kWarning, 0,
       "Document number is: \r\n"},
      {"a line break and \"<\" in the address: not sent", 321, false, 1, activated, host::EventType::kWarning, 1,
       "bookmark 322"},
      {"\"<\" in the address: not sent", 331, false, 1, activated, host::EventType::kWarning, 1, "bookmark 332"},
      {"the relay is down: an error for each notice", 341, true, 0, activated, host::EventType::kError, 2,
       "was not sent"},
      {"a follower locked by another user stays waiting", 351, false, 1, waiting, host::EventType::kWarning, 1,
       "bookmark 352 stays waiting: its locked read answered status 84"},
      {"a line break alone in the address: not sent", 361, false, 1, activated, host::EventType::kWarning, 1,
       "bookmark 362"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    r.SetRelayPort(row.relay_down ? UnusedLoopbackPort() : smtp.port());
    std::optional<FactLock> lock;
    if (row.completed == 351) lock.emplace(r.reg().dir(), kMainDir, kMain, 352);
    const size_t seen = smtp.messages().size(), logged = log.entries().size();
    std::string error;
    EXPECT_TRUE(r.Complete(s::kMainTablePrefix, std::to_string(row.completed), "2003-01-24", &error)) << error;
    EXPECT_EQ(r.Dates(kMainDir, kMain, row.completed + 1), row.first);
    EXPECT_EQ(r.Dates(kMainDir, kMain, row.completed + 2), activated);
    std::vector<ReceivedMail> mails = NewMessages(smtp, seen);
    ASSERT_EQ(mails.size(), row.sent);
    if (row.sent > 0) {
      EXPECT_EQ(mails.back().recipients, std::vector<std::string>{std::string(s::kAoSmithEmail)});
    }
    if (row.sent == 2) {
      EXPECT_NE(mails[0].body().find(row.fragment), std::string::npos) << mails[0].body();
    }
    std::vector<host::EventEntry> entries = log.entries();
    entries.erase(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(logged));
    ASSERT_EQ(entries.size(), row.entries);
    for (const host::EventEntry& e : entries) {
      EXPECT_EQ(e.type, row.entry);
      EXPECT_NE(e.text.find(row.fragment), std::string::npos) << e.text;
    }
  }

  std::string error;
  EXPECT_FALSE(r.Complete("AB;C_", "1", "2003-01-24", &error));
  EXPECT_NE(error.find("Invalid database prefix"), std::string::npos) << error;
  EXPECT_TRUE(trace.contains(" Update ABC_act "));
  for (const std::string& line : trace.lines()) EXPECT_EQ(line.find(kDatabasePassword), std::string::npos) << line;
  for (const host::EventEntry& e : log.entries())
    EXPECT_EQ(e.text.find(kDatabasePassword), std::string::npos) << e.text;
}

}  // namespace
}  // namespace nw::test
