// Adds whose stored-file work runs with the write lock released: a slow FTP server holds up
// no other writer, many adds at once all end on the FTP store, and the sweep spares every copy
// whose owner is alive or whose pending row names it, whatever the clock says.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "attachments/pending_adds.h"
#include "attachments/row_write_hook.h"
#include "attachments/upload_store.h"
#include "attachments/uploads_fixture.h"
#include "platform/host/event_log.h"
#include "platform/host/trace.h"
#include "platform/transfer/curl_support.h"
#include "platform/transfer/servers.h"

namespace nw {
namespace {

constexpr char kChildUpload[] = "C:\\Docs\\Plan.rev.xls";

namespace fs = std::filesystem;
using test::CopiesIn;
using test::ReadAll;
using test::Strings;

// An add of the upload "Plan.rev.xls" to the main database's document 00001234, in a child
// process on a connection of its own, that stops at a step of the row-write hook until let go,
// or is killed there.
class ChildAdd {
 public:
  ChildAdd(const std::string& connection_string, const std::string& stop_at, bool kill = false,
           const std::string& user = "JSMITH") {
    int stopped[2], go[2];
    if (::pipe(stopped) != 0 || ::pipe(go) != 0) throw std::runtime_error("no pipe");
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("no fork");
    if (pid_ == 0) {
      ::close(stopped[0]);
      ::close(go[1]);
      SetRowWriteHook([stop_at, kill, to_parent = stopped[1], from_parent = go[0]](std::string_view at) {
        if (at != stop_at) return;
        if (kill) ::raise(SIGKILL);
        char c = 0;
        if (::write(to_parent, "s", 1) != 1 || ::read(from_parent, &c, 1) != 1) ::_exit(3);
      });
      BusLogic bus;
      auto conn = std::make_shared<ado::Connection>();
      conn->Open(connection_string);
      Variant error;
      const std::string result =
          bus.addAttachment(user, "ABC_", "Child", kChildUpload, "12", "00001234", "", "", "", conn, &error);
      if (result != "True") std::fprintf(stderr, "child add: %s\n", CStr(error).c_str());
      ::_exit(result == "True" ? 0 : 1);
    }
    ::close(stopped[1]);
    ::close(go[0]);
    stopped_ = stopped[0];
    go_ = go[1];
  }
  ~ChildAdd() {
    if (pid_ > 0) LetGo();
    Wait();
    ::close(stopped_);
    ::close(go_);
  }
  ChildAdd(const ChildAdd&) = delete;
  ChildAdd& operator=(const ChildAdd&) = delete;

  // Whether the child reached its stop (false when it ended first).
  bool Stopped() const {
    char c = 0;
    return ::read(stopped_, &c, 1) == 1;
  }
  // A byte, not a close: children forked later hold copies of the pipe. Once only.
  void LetGo() {
    if (let_go_) return;
    let_go_ = true;
    if (::write(go_, "g", 1) != 1) return;
  }
  // 0 when the add answered "True", 1 when not, -signal when killed.
  int Wait() {
    if (pid_ > 0) {
      int status = 0;
      ::waitpid(pid_, &status, 0);
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
      pid_ = -1;
    }
    return status_;
  }

 private:
  pid_t pid_ = -1;
  int stopped_ = -1;
  int go_ = -1;
  int status_ = -1;
  bool let_go_ = false;
};

class CopyOwners : public test::UploadTest {
 protected:
  void SetUp() override {
    ::signal(SIGPIPE, SIG_IGN);  // a child that ended early is let go all the same
    fs::create_directories(server_.root() / "store");
    PointFtpAt(server_.port());
  }
  std::string Add(const std::string& upload, Variant& error, const std::string& prefix = "ABC_",
                  const std::string& sec = "12", const std::string& user = "JSMITH") {
    return bus().addAttachment(user, prefix, "Parent", "C:\\Docs\\" + upload, sec, "00001234", "", "", "", conn(),
                               &error);
  }
  fs::path Store() const { return server_.root() / "store/00000001"; }
  // The added attachments' stored files, each on the FTP store and nowhere else, by content.
  Strings StoredContents() {
    Strings contents;
    for (const Strings& row : Query("SELECT comp_filename FROM ABC_comp WHERE comp_docintno = '00001234' AND "
                                    "comp_att_no > '0002' ORDER BY comp_att_no")) {
      const std::string name = Trim(row[0]).substr(9);
      EXPECT_FALSE(fs::exists(Local("images/00000001/" + name))) << name;
      contents.push_back(fs::exists(Store() / name) ? ReadAll(Store() / name) : "<not on the store>");
    }
    std::sort(contents.begin(), contents.end());
    return contents;
  }
  // The "4R" entries after the sample's.
  int AuditEntries() {
    int entries = 0;
    for (int32_t sequence = tools::sample::kAuditSequenceMain + 1;; ++sequence) {
      const std::string entry = AuditEntry("ABC_", sequence);
      if (entry.empty()) return entries;
      entries += entry.substr(88, 1) + entry.substr(93, 1) == "4R" ? 1 : 0;
    }
  }
  // The "4R" entries after the sample's, up to a bound, whatever numbers are left unused.
  Strings AuditEntriesUpTo(int32_t last) {
    Strings entries;
    for (int32_t sequence = tools::sample::kAuditSequenceMain + 1; sequence <= last; ++sequence) {
      const std::string entry = AuditEntry("ABC_", sequence);
      if (!entry.empty() && entry.substr(88, 1) + entry.substr(93, 1) == "4R") entries.push_back(entry);
    }
    return entries;
  }
  // Nothing left behind: no pending row, copy or owner file.
  void ExpectAllFinished(const std::string& label) {
    EXPECT_EQ(Count("ABC_pend", "1 = 1"), "0") << label;
    EXPECT_EQ(CopiesIn(Local("images/00000001")), Strings{}) << label;
    EXPECT_EQ(CopiesIn(Store()), Strings{}) << label;
    EXPECT_EQ(test::FileNames(Local("images/owners")), Strings{}) << label;
  }

  test::FtpServer server_{test::kFtpUser, test::kFtpPassword};
};

// A server that answers RNFR, RNTO and DELE after seconds: while an add waits on it to name
// its file, writers of another table and of another database finish in their own time.
TEST_P(CopyOwners, ASlowFtpStoreHoldsUpNoOtherWriter) {
  constexpr int kDelay = 3;
  test::FtpServer slow(test::kFtpUser, test::kFtpPassword, "slow:" + std::to_string(kDelay));
  fs::create_directories(slow.root() / "store");
  PointFtpAt(slow.port());
  Upload("Plan.rev.xls", "named slowly");
  ChildAdd child(bus().GetConnectionString(), "committed");
  ASSERT_TRUE(child.Stopped());
  child.LetGo();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the child waits on RNFR now

  const auto start = std::chrono::steady_clock::now();
  Variant error;
  bus().GetRecords("update std_sec set sec_rank = sec_rank + 1 where bookmark = 1", conn(), 0, &error);
  EXPECT_EQ(CStr(error), "");
  Upload("Other.doc", "secure road");
  EXPECT_EQ(Add("Other.doc", error, "XYZ_", "34"), "True") << CStr(error);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took.count(), kDelay) << "the writers waited for the FTP store";

  EXPECT_EQ(child.Wait(), 0);
  EXPECT_EQ(ReadAll(slow.root() / "store/00000001/00000009.XLS"), "named slowly");
  EXPECT_EQ(Count("ABC_pend", "1 = 1"), "0");
  EXPECT_EQ(AuditEntries(), 1);
}

// Sixteen processes adding at once to an FTP-store database: every add answers "True", and
// every file ends on the FTP store with one audit entry.
TEST_P(CopyOwners, SixteenAddsAtOnceAllEndOnTheFtpStore) {
  constexpr int kAdds = 16;
  Upload("Plan.rev.xls", "one of many");
  const std::string connection_string = bus().GetConnectionString();
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  std::vector<pid_t> children;
  for (int p = 0; p < kAdds; ++p) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(go[1]);
      BusLogic bus;
      auto conn = std::make_shared<ado::Connection>();
      conn->Open(connection_string);
      char start = 0;
      if (::read(go[0], &start, 1) != 0) ::_exit(2);  // all start when the pipe closes
      Variant error;
      const std::string result = bus.addAttachment("JSMITH", "ABC_", "Many", kChildUpload, "12", "00001234", "", "",
                                                   "", conn, &error);
      if (result != "True") std::fprintf(stderr, "add %d: %s\n", p, CStr(error).c_str());
      ::_exit(result == "True" ? 0 : 1);
    }
    children.push_back(pid);
  }
  ::close(go[0]);
  ::close(go[1]);
  int failed = 0;
  for (pid_t pid : children) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    failed += WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
  }
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(StoredContents(), Strings(kAdds, "one of many"));
  EXPECT_EQ(AuditEntries(), kAdds);
  ExpectAllFinished("16 adds");
}

// Adds whose clock reads 11 minutes on sweep while another add is stopped after its staging
// and after its commit: its copies stay, and it finishes with its file on the store.
TEST_P(CopyOwners, AClockAheadSweepsNoCopyOfALiveAdd) {
  const std::string connection_string = bus().GetConnectionString();
  Strings expected;
  for (const char* step : {"staged", "committed"}) {
    const std::string content = std::string("in progress at ") + step;
    Upload("Plan.rev.xls", content);
    ChildAdd child(connection_string, step);
    ASSERT_TRUE(child.Stopped()) << step;
    const Strings copies = CopiesIn(Local("images/00000001"));
    ASSERT_EQ(copies.size(), 1u) << step;
    SetStagingClockShiftForTests(11 * 60);
    Upload("Other.xls", "ahead");
    Variant error;
    EXPECT_EQ(Add("Other.xls", error), "True") << step << " " << CStr(error);
    SetStagingClockShiftForTests(0);
    EXPECT_EQ(CopiesIn(Local("images/00000001")), copies) << step;
    child.LetGo();
    EXPECT_EQ(child.Wait(), 0) << step;
    expected.insert(expected.end(), {content, "ahead"});
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(StoredContents(), expected);
  EXPECT_EQ(AuditEntries(), 4);
  ExpectAllFinished("live adds");
}

// An add killed after its commit leaves its row: a sweep whose clock reads 11 minutes on,
// before any add finishes the row, keeps its copies, and the next add finishes it. When its
// copies are gone all the same, the finisher's event-log error names the attachment.
TEST_P(CopyOwners, TheSweepSparesCopiesAPendingRowNames) {
  const std::string connection_string = bus().GetConnectionString();
  Upload("Plan.rev.xls", "pending");
  EXPECT_EQ(ChildAdd(connection_string, "committed", true).Wait(), -SIGKILL);
  const Strings image_copies = CopiesIn(Local("images/00000001"));
  const Strings store_copies = CopiesIn(Store());
  ASSERT_EQ(image_copies.size(), 1u);
  ASSERT_EQ(store_copies.size(), 1u);
  SetStagingClockShiftForTests(11 * 60);
  {
    TransferHandles handles;
    const FtpStoreSettings ftp{test::kLoopbackHost, std::to_string(server_.port()), "/store", test::kFtpUser, test::kFtpPassword};
    SweepStaleCopies(AppDir() + "images", ftp, {}, handles,
                     [&](const std::string& suffix) { return PendingRowNames(bus(), conn(), "ABC_", suffix); });
  }
  SetStagingClockShiftForTests(0);
  EXPECT_EQ(CopiesIn(Local("images/00000001")), image_copies);
  EXPECT_EQ(CopiesIn(Store()), store_copies);
  Upload("Other.xls", "after");
  Variant error;
  EXPECT_EQ(Add("Other.xls", error), "True") << CStr(error);
  EXPECT_EQ(StoredContents(), (Strings{"after", "pending"}));
  EXPECT_EQ(AuditEntries(), 2);
  ExpectAllFinished("pending row");

  Upload("Plan.rev.xls", "lost");
  EXPECT_EQ(ChildAdd(connection_string, "committed", true).Wait(), -SIGKILL);
  const std::string stored = Trim(One("SELECT pend_name FROM ABC_pend"));
  for (const fs::path& folder : {Local("images/00000001"), Store()})
    for (const std::string& copy : CopiesIn(folder)) fs::remove(folder / copy);
  host::EventLogCapture log;
  EXPECT_EQ(Add("Other.xls", error), "True") << CStr(error);
  bool named = false;
  for (const host::EventEntry& e : log.entries())
    named = named || (e.type == host::EventType::kError && e.text.find(stored) != std::string::npos &&
                      e.text.find("00001234") != std::string::npos);
  EXPECT_TRUE(named) << stored;
  EXPECT_EQ(AuditEntries(), 4);
  ExpectAllFinished("lost copies");
}

// A killed add's row finished on a server without SIZE: the listing shows its file named,
// and no error calls it lost.
TEST_P(CopyOwners, ARowFinishedOnAServerWithoutSizeFindsItsFile) {
  test::FtpServer no_size(test::kFtpUser, test::kFtpPassword, "size502");
  const fs::path store = no_size.root() / "store/00000001";
  fs::create_directories(no_size.root() / "store");
  PointFtpAt(no_size.port());
  Upload("Plan.rev.xls", "pending");
  EXPECT_EQ(ChildAdd(bus().GetConnectionString(), "committed", true).Wait(), -SIGKILL);
  host::EventLogCapture log;
  Upload("Other.xls", "after");
  Variant error;
  EXPECT_EQ(Add("Other.xls", error), "True") << CStr(error);
  for (const host::EventEntry& e : log.entries()) ADD_FAILURE() << e.text;
  EXPECT_EQ(Count("ABC_pend", "1 = 1"), "0");
  EXPECT_EQ(AuditEntries(), 2);
  Strings contents;
  for (const std::string& name : test::FileNames(store)) contents.push_back(ReadAll(store / name));
  std::sort(contents.begin(), contents.end());
  EXPECT_EQ(contents, (Strings{"after", "pending"}));
}

// A database busy past CommandTimeout while the next add finishes a killed add's row: the
// file is named all the same, and the row, whose entry is marked written, ends with one entry
// once the database is free again.
TEST_P(CopyOwners, ABusyDatabaseFinishesAPendingRowLaterWithOneEntry) {
  Upload("Plan.rev.xls", "pending while busy");
  EXPECT_EQ(ChildAdd(bus().GetConnectionString(), "committed", true).Wait(), -SIGKILL);
  auto holder = std::make_shared<ado::Connection>();
  holder->Open(bus().GetConnectionString());
  holder->BeginTrans();
  holder->Execute("update std_sec set sec_rank = sec_rank + 1 where bookmark = 1", nullptr, -1);
  conn()->SetCommandTimeout(1);
  Upload("Other.xls", "refused while busy");
  host::EventLogCapture log;
  Variant error;
  EXPECT_EQ(Add("Other.xls", error), "");
  EXPECT_NE(CStr(error).find("Timeout expired"), std::string::npos) << CStr(error);
  EXPECT_EQ(Count("ABC_pend", "1 = 1"), "1");
  EXPECT_EQ(StoredContents(), Strings{"pending while busy"});
  EXPECT_EQ(AuditEntries(), 1);
  holder->RollbackTrans();
  conn()->SetCommandTimeout(30);

  Upload("Other.xls", "after");
  EXPECT_EQ(Add("Other.xls", error = Variant()), "True") << CStr(error);
  EXPECT_EQ(StoredContents(), (Strings{"after", "pending while busy"}));
  EXPECT_EQ(AuditEntries(), 2);
  ExpectAllFinished("busy database");
}

// Another writer holding the write lock past CommandTimeout from the commit on: the pending
// row's delete times out, and the add and the check-in still answer as committed, their error
// texts and event-log entries naming that step; the next add finishes both rows, so each
// gives one attachment or version, one file and one audit entry.
TEST_P(CopyOwners, AFailureAfterTheCommitAnswersAsCommitted) {
  auto holder = std::make_shared<ado::Connection>();
  holder->Open(bus().GetConnectionString());
  SetRowWriteHook([&](std::string_view at) {
    if (at != "committed") return;
    holder->BeginTrans();
    holder->Execute("update std_sec set sec_rank = sec_rank + 1 where bookmark = 1", nullptr, -1);
  });
  conn()->SetCommandTimeout(1);
  const std::string versions = Count("ABC_vers", "vers_docintno = '00001234'");
  Upload("Plan.rev.xls", "added while busy");
  Upload("report.doc", "checked in while busy");
  const std::pair<std::string, std::string> kMembers[] = {{"addAttachment", "VestrolaNW error in addAttachment: "},
                                                          {"moveFtpToImg", "VestrolaNW error:GetAttsCheckedIn"}};
  for (const auto& [member, lead] : kMembers) {
    host::EventLogCapture log;
    Variant error;
    const std::string answer =
        member == "addAttachment"
            ? Add("Plan.rev.xls", error)
            : bus().moveFtpToImg("ABC_", "00001234", "0001", "0003", "", "", "C:\\work\\report.doc", conn(), &error);
    holder->RollbackTrans();
    EXPECT_EQ(answer, member == "addAttachment" ? "True" : "00000010") << CStr(error);
    const std::string text = CStr(error);
    EXPECT_EQ(text.rfind(lead, 0), 0u) << text;
    EXPECT_NE(text.find("Timeout expired"), std::string::npos) << text;
    EXPECT_NE(text.find("(the rows are written; the pending row's delete failed, left to the next add"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("Update ABC_doc"), std::string::npos) << text;
    ASSERT_FALSE(log.entries().empty()) << member;
    EXPECT_EQ(log.entries().back().text, text);
  }
  SetRowWriteHook(nullptr);
  conn()->SetCommandTimeout(30);
  EXPECT_EQ(Count("ABC_pend", "1 = 1"), "1");  // the check-in finished the add's row
  EXPECT_EQ(Count("ABC_vers", "vers_docintno = '00001234'"), std::to_string(std::stoi(versions) + 2));
  EXPECT_EQ(ReadAll(Store() / "00000010.DOC"), "checked in while busy");

  Upload("Other.xls", "after");
  Variant error;
  EXPECT_EQ(Add("Other.xls", error), "True") << CStr(error);
  EXPECT_TRUE(error.isEmpty()) << CStr(error);
  EXPECT_EQ(StoredContents(), (Strings{"added while busy", "after"}));
  EXPECT_EQ(AuditEntries(), 2);
  EXPECT_EQ(Count("ABC_vers", "vers_docintno = '00001234'"), std::to_string(std::stoi(versions) + 3));
  ExpectAllFinished("after the commit");
}

// A server that never answers NLST, the listing's wait shortened: three adds at once each wait
// on their own listing with no lock held, so they answer within one wait of each other, and
// getIdsNumber answers at once meanwhile; the failed listing is in the trace and the event log.
TEST_P(CopyOwners, AServerDeafToListingsHoldsNoLockOthersWaitOn) {
  constexpr int kWait = 3;
  constexpr int kAdds = 3;
  transfer::detail::SetStallSecondsForTests(kWait);
  test::FtpServer deaf(test::kFtpUser, test::kFtpPassword, "deaf:NLST");
  fs::create_directories(deaf.root() / "store");
  PointFtpAt(deaf.port());
  Upload("Plan.rev.xls", "listed by nobody");
  host::EventLogCapture log;
  host::TraceCapture trace;
  const std::string connection_string = bus().GetConnectionString();
  const auto start = std::chrono::steady_clock::now();
  auto since = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
  std::atomic<int> running{kAdds};
  std::vector<double> answered(kAdds);
  std::vector<std::string> results(kAdds), errors(kAdds);
  std::vector<std::thread> adds;
  for (int i = 0; i < kAdds; ++i) {
    adds.emplace_back([&, i] {
      BusLogic bus;
      auto conn = std::make_shared<ado::Connection>();
      conn->Open(connection_string);
      Variant error;
      results[i] =
          bus.addAttachment("JSMITH", "ABC_", "Deaf", kChildUpload, "12", "00001234", "", "", "", conn, &error);
      errors[i] = CStr(error);
      answered[i] = since();
      --running;
    });
  }
  double slowest_read = 0;
  while (running > 0) {
    const double before = since();
    bus().getIdsNumber();
    slowest_read = std::max(slowest_read, since() - before);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  for (std::thread& add : adds) add.join();
  transfer::detail::SetStallSecondsForTests(0);
  for (int i = 0; i < kAdds; ++i) EXPECT_EQ(results[i], "True") << errors[i];
  const auto [first, last] = std::minmax_element(answered.begin(), answered.end());
  EXPECT_LT(*last - *first, kWait) << "the adds waited on each other's listing";
  EXPECT_LT(slowest_read, kWait / 2.0) << "getIdsNumber waited on a listing";
  EXPECT_TRUE(log.contains("FTP store not listed: ")) << "no event-log entry";
  EXPECT_TRUE(trace.contains("FTP store not listed: ")) << "no trace line";
  // A server that left a listing unanswered is not contacted again in the call: the files stay
  // in the image store.
  EXPECT_TRUE(test::FileNames(deaf.root() / "store/00000001").empty());
  Strings kept;
  for (const Strings& row : Query("SELECT comp_filename FROM ABC_comp WHERE comp_docintno = '00001234' AND "
                                  "comp_att_no > '0002'"))
    kept.push_back(ReadAll(Local("images/00000001/" + Trim(row[0]).substr(9))));
  EXPECT_EQ(kept, Strings(kAdds, "listed by nobody"));
}

// Adds killed at each step of their audit entry (from its trace line to the mark that it is
// written), each followed by an add that finishes the row: one entry per add every round.
TEST_P(CopyOwners, AddsKilledAtTheAuditStepLeaveOneEntryEach) {
  const std::string connection_string = bus().GetConnectionString();
  int adds = 0;
  for (int round = 0; round < 2; ++round) {
    for (const char* step : {"auditing", "numbering", "numbered", "entered", "audited"}) {
      Upload("Plan.rev.xls", std::string("killed at ") + step);
      EXPECT_EQ(ChildAdd(connection_string, step, true).Wait(), -SIGKILL) << step;
      Upload("Other.xls", std::string("after ") + step);
      Variant error;
      EXPECT_EQ(Add("Other.xls", error), "True") << step << " " << CStr(error);
      adds += 2;
      EXPECT_EQ(AuditEntriesUpTo(tools::sample::kAuditSequenceMain + 3 * adds).size(), static_cast<size_t>(adds))
          << "round " << round << ", killed at " << step;
    }
  }
  ExpectAllFinished("killed at the audit step");
}

// A user id longer than 30 characters: the add and the finisher of a killed add's row look the
// officer number up alike, with the id's first 30 characters as std_udb holds it.
TEST_P(CopyOwners, AddAndFinisherFindOneOfficerForALongUserId) {
  const std::string user = "registry.clerk.of.the.northern.division";
  Native("UPDATE std_udb SET udb_uid = '" + user.substr(0, 30) + "' WHERE udb_uid LIKE '" +
         std::string(tools::sample::kUserWithIds) + "%'");
  Upload("Plan.rev.xls", "finished");
  EXPECT_EQ(ChildAdd(bus().GetConnectionString(), "committed", true, user).Wait(), -SIGKILL);
  Upload("Other.xls", "added");
  Variant error;
  EXPECT_EQ(Add("Other.xls", error, "ABC_", "12", user), "True") << CStr(error);
  const Strings entries = AuditEntriesUpTo(tools::sample::kAuditSequenceMain + 2);
  ASSERT_EQ(entries.size(), 2u);
  for (const std::string& entry : entries) {
    EXPECT_EQ(entry.substr(34, 30), UCase(user.substr(0, 30)));
    EXPECT_EQ(RTrim(entry.substr(68, 20)), tools::sample::kAoSmith) << entry;
  }
}

// Adds killed after their staging and after their send leave copies in folders the counter has
// moved two folders past: the sweep finds them from their owner files once they are old.
TEST_P(CopyOwners, DeadCopiesAreSweptFromTheirOwnersWhereverTheCounterStands) {
  const std::string connection_string = bus().GetConnectionString();
  for (const char* step : {"staged", "rows"}) {
    Upload("Plan.rev.xls", std::string("killed at ") + step);
    EXPECT_EQ(ChildAdd(connection_string, step, true).Wait(), -SIGKILL) << step;
  }
  ASSERT_EQ(CopiesIn(Local("images/00000001")).size(), 2u);
  ASSERT_EQ(CopiesIn(Store()).size(), 1u);
  test::WriteAll(Local("images/ids"), "00000600");
  SetStagingClockShiftForTests(11 * 60);
  Upload("Other.xls", "far on");
  Variant error;
  EXPECT_EQ(Add("Other.xls", error), "True") << CStr(error);
  SetStagingClockShiftForTests(0);
  EXPECT_EQ(CopiesIn(Local("images/00000001")), Strings{});
  EXPECT_EQ(CopiesIn(Store()), Strings{});
  EXPECT_EQ(test::FileNames(Local("images/owners")), Strings{});
  EXPECT_TRUE(fs::exists(server_.root() / "store/00000003/00000035.XLS"));
}

INSTANTIATE_TEST_SUITE_P(Engines, CopyOwners, ::testing::Values('S', 'O'), test::EngineName);

}  // namespace
}  // namespace nw
