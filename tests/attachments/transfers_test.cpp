// Stored-file transfers: the secure setting, the send step against a real FTP server and
// into the secure folder, and copySecureAttachment on both roads.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "attachments/attachments_fixture.h"
#include "attachments/fetch_copies.h"
#include "attachments/row_write_hook.h"
#include "attachments/send_step.h"
#include "automation/temporary_name.h"
#include "platform/transfer/curl_support.h"
#include "platform/host/event_log.h"
#include "platform/host/process.h"
#include "platform/host/trace.h"
#include "platform/sql/read_stop.h"
#include "platform/transfer/servers.h"
#include "support/child_report.h"

namespace nw {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;
using test::EveryByte;
using test::ReadAll;
using test::WriteAll;

constexpr char kUser[] = "nwftp";
constexpr char kPassword[] = "Pa55-wOrd-9";

// Neither the trace nor the event log ever holds the FTP password.
void ExpectNoPassword(const host::TraceCapture& trace, const host::EventLogCapture& log) {
  for (const std::string& line : trace.lines()) EXPECT_EQ(line.find(kPassword), std::string::npos) << line;
  for (const host::EventEntry& e : log.entries()) EXPECT_EQ(e.text.find(kPassword), std::string::npos) << e.text;
}

// The warning and trace line of a failed send name the staged file.
void ExpectFailedSendReported(const host::TraceCapture& trace, const host::EventLogCapture& log,
                              const std::string& staged, const std::string& label) {
  bool warned = false;
  for (const host::EventEntry& e : log.entries())
    warned = warned || (e.type == host::EventType::kWarning && e.text.find(staged) != std::string::npos);
  EXPECT_TRUE(warned) << label;
  std::string traced;  // the trace doubles a backslash
  for (char c : staged) traced += c == '\\' ? std::string("\\\\") : std::string(1, c);
  EXPECT_TRUE(trace.contains("Stored file not sent: " + traced)) << label;
}

class SendStep : public ::testing::Test {
 protected:
  // A file staged in the image store for the stored name.
  ReservedFile Stage(const StoredFileName& name, std::string_view content) {
    ReservedFile file{0, name, dir_.str() + "/images\\" + name.StoredName(), ""};
    file.staging_path = file.final_path + StagingSuffix();
    WriteAll(host::ToLocalPath(file.staging_path), content);
    return file;
  }
  static bool Exists(const std::string& product_path) { return fs::exists(host::ToLocalPath(product_path)); }

  test::TempDir dir_;
  test::ScopedEnv app_path_{"NW_APP_PATH", dir_.str()};
  BusLogic bus_;
  const StoredFileName name_{"00000001", "00000009", "BIN"};
};

TEST_F(SendStep, ToTheFtpStore) {
  test::FtpServer server(kUser, kPassword);
  fs::create_directories(server.root() / "store");
  const FtpStoreSettings ftp{test::kLoopbackHost, std::to_string(server.port()), "/store", kUser, kPassword};
  host::TraceCapture trace;
  host::EventLogCapture log;

  // The leaf folder is made; the copy waits under its temporary name until it is published,
  // and a second file goes into the folder once it exists. The server's port is an ephemeral
  // one, above 32767 as a rule.
  const ReservedFile staged = Stage(name_, EveryByte());
  TransferHandles handles;
  const SentFile sent = SendStagedFile(bus_, staged, ftp, {}, handles);
  EXPECT_EQ(sent.road, SentFile::Road::kFtpStore);
  EXPECT_NE(handles.connection(), 0u);
  EXPECT_EQ(test::FileNames(server.root() / "store/00000001"),
            std::vector<std::string>{"00000009.BIN" + staged.staging_path.substr(staged.final_path.size())});
  PublishStoredFile(staged, sent, handles);
  handles.Close();
  EXPECT_EQ(test::FileNames(server.root() / "store/00000001"), std::vector<std::string>{"00000009.BIN"});
  EXPECT_EQ(ReadAll(server.root() / "store/00000001/00000009.BIN"), EveryByte());
  EXPECT_FALSE(Exists(staged.staging_path));
  EXPECT_FALSE(Exists(staged.final_path));
  const StoredFileName next{"00000001", "00000010", "BIN"};
  const ReservedFile staged_next = Stage(next, "next");
  PublishStoredFile(staged_next, SendStagedFile(bus_, staged_next, ftp, {}, handles), handles);
  EXPECT_EQ(ReadAll(server.root() / "store/00000001/00000010.BIN"), "next");
  EXPECT_TRUE(log.entries().empty());

  // A name taken on the store in the meantime is never replaced: the image store keeps the file.
  const ReservedFile taken = Stage(next, "taken");
  PublishStoredFile(taken, SendStagedFile(bus_, taken, ftp, {}, handles), handles);
  EXPECT_EQ(ReadAll(server.root() / "store/00000001/00000010.BIN"), "next");
  EXPECT_EQ(ReadAll(host::ToLocalPath(taken.final_path)), "taken");
  EXPECT_TRUE(log.contains("Stored file not named: /store\\00000001\\00000010.BIN"));
  EXPECT_EQ(test::FileNames(server.root() / "store/00000001"), (std::vector<std::string>{"00000009.BIN", "00000010.BIN"}));
  fs::remove(host::ToLocalPath(taken.final_path));

  auto with = [&](auto change) {
    FtpStoreSettings s = ftp;
    change(s);
    return s;
  };
  const std::pair<const char*, FtpStoreSettings> kFailures[] = {
      {"wrong password", with([](FtpStoreSettings& s) { s.password = "wrong"; })},
      {"missing store root", with([](FtpStoreSettings& s) { s.path = "/nosuch"; })},
      {"server down", with([](FtpStoreSettings& s) { s.port = std::to_string(test::UnusedLoopbackPort()); })},
      {"port out of range", with([](FtpStoreSettings& s) { s.port = "99999"; })},
  };
  for (const auto& [label, settings] : kFailures) {
    const ReservedFile kept = Stage(name_, "kept");
    TransferHandles h;
    const SentFile failed = SendStagedFile(bus_, kept, settings, {}, h);
    EXPECT_EQ(failed.road, SentFile::Road::kNone) << label;
    EXPECT_EQ(ReadAll(host::ToLocalPath(kept.staging_path)), "kept") << label;
    ExpectFailedSendReported(trace, log, kept.staging_path, label);
    // Published, the staged copy takes the stored name in the image store.
    PublishStoredFile(kept, failed, h);
    EXPECT_EQ(ReadAll(host::ToLocalPath(kept.final_path)), "kept") << label;
    EXPECT_FALSE(Exists(kept.staging_path)) << label;
    fs::remove(host::ToLocalPath(kept.final_path));
  }
  EXPECT_TRUE(trace.contains("FTP port 99999 is outside 1 to 65535"));  // as given, not as -1
  ExpectNoPassword(trace, log);
}

// A server that drops or stalls the upload of 3 MB after its first MiB: the send fails, no
// part of the file stays on the store, and the image store keeps the whole file; a discarded
// add leaves nothing anywhere.
TEST_F(SendStep, CutUploadsLeaveNothingOnTheStore) {
  transfer::detail::SetStallSecondsForTests(1);
  std::string big(3000000, 'x');
  for (size_t i = 0; i < big.size(); i += 997) big[i] = static_cast<char>(i);
  for (const char* cut : {"drop", "stall"}) {
    test::FtpServer server(kUser, kPassword, cut);
    fs::create_directories(server.root() / "store");
    const FtpStoreSettings ftp{test::kLoopbackHost, std::to_string(server.port()), "/store", kUser, kPassword};
    host::TraceCapture trace;
    host::EventLogCapture log;
    const ReservedFile staged = Stage(name_, big);
    TransferHandles handles;
    const SentFile sent = SendStagedFile(bus_, staged, ftp, {}, handles);
    EXPECT_EQ(sent.road, SentFile::Road::kNone) << cut;
    ExpectFailedSendReported(trace, log, staged.staging_path, cut);
    PublishStoredFile(staged, sent, handles);
    EXPECT_EQ(test::FileNames(server.root() / "store/00000001"), std::vector<std::string>{}) << cut;
    EXPECT_EQ(ReadAll(host::ToLocalPath(staged.final_path)), big) << cut;
    fs::remove(host::ToLocalPath(staged.final_path));
  }
  transfer::detail::SetStallSecondsForTests(0);

  test::FtpServer server(kUser, kPassword);
  fs::create_directories(server.root() / "store");
  const FtpStoreSettings ftp{test::kLoopbackHost, std::to_string(server.port()), "/store", kUser, kPassword};
  const ReservedFile staged = Stage(name_, "discarded");
  TransferHandles handles;
  const SentFile sent = SendStagedFile(bus_, staged, ftp, {}, handles);
  ASSERT_EQ(sent.road, SentFile::Road::kFtpStore);
  DiscardStoredFile(staged, sent, ftp, handles);
  EXPECT_EQ(test::FileNames(server.root() / "store/00000001"), std::vector<std::string>{});
  // A session gone by then: the sent copy goes through a fresh one.
  const ReservedFile lost = Stage(name_, "session lost");
  const SentFile sent_before = SendStagedFile(bus_, lost, ftp, {}, handles);
  ASSERT_EQ(sent_before.road, SentFile::Road::kFtpStore);
  handles.Close();
  DiscardStoredFile(lost, sent_before, ftp, handles);
  EXPECT_EQ(test::FileNames(server.root() / "store/00000001"), std::vector<std::string>{});
  EXPECT_EQ(test::FileNames(dir_.path() / "images/00000001"), std::vector<std::string>{});
}

TEST_F(SendStep, ToTheSecureFolder) {
  const FtpStoreSettings ftp{"127.0.0.1", "21", "/store", kUser, kPassword};  // never reached
  host::TraceCapture trace;
  host::EventLogCapture log;

  // A relative secure path lies under the component folder; its leaf folder is made.
  fs::create_directories(dir_.path() / "secure");
  const ReservedFile staged = Stage(name_, EveryByte());
  TransferHandles handles;
  const SentFile sent = SendStagedFile(bus_, staged, ftp, {true, "secure\\"}, handles);
  EXPECT_EQ(sent.road, SentFile::Road::kSecureFolder);
  EXPECT_FALSE(fs::exists(dir_.path() / "secure/00000001/00000009.BIN"));
  PublishStoredFile(staged, sent, handles);
  EXPECT_EQ(test::FileNames(dir_.path() / "secure/00000001"), std::vector<std::string>{"00000009.BIN"});
  EXPECT_EQ(ReadAll(dir_.path() / "secure/00000001/00000009.BIN"), EveryByte());
  EXPECT_FALSE(Exists(staged.staging_path));
  EXPECT_EQ(handles.internet(), 0u);

  // A name taken in the meantime is never replaced; discarding removes both copies.
  const ReservedFile again = Stage(name_, "again");
  PublishStoredFile(again, SendStagedFile(bus_, again, ftp, {true, "secure\\"}, handles), handles);
  EXPECT_EQ(ReadAll(dir_.path() / "secure/00000001/00000009.BIN"), EveryByte());
  EXPECT_EQ(ReadAll(host::ToLocalPath(again.final_path)), "again");
  const ReservedFile dropped = Stage({"00000001", "00000011", "BIN"}, "dropped");
  DiscardStoredFile(dropped, SendStagedFile(bus_, dropped, ftp, {true, "secure\\"}, handles), ftp, handles);
  EXPECT_EQ(test::FileNames(dir_.path() / "secure/00000001"), std::vector<std::string>{"00000009.BIN"});
  EXPECT_FALSE(Exists(dropped.staging_path));

  // A folder that cannot be made is a failed send.
  WriteAll(dir_.path() / "afile", "a file, not a folder");
  const ReservedFile kept = Stage(name_, "kept");
  EXPECT_EQ(SendStagedFile(bus_, kept, ftp, {true, dir_.str() + "/afile\\"}, handles).road, SentFile::Road::kNone);
  EXPECT_EQ(ReadAll(host::ToLocalPath(kept.staging_path)), "kept");
  ExpectFailedSendReported(trace, log, kept.staging_path, "folder");

  // An empty FTP path sends nothing: the image-store copy is the stored file.
  FtpStoreSettings no_store = ftp;
  no_store.path = "";
  fs::remove_all(dir_.path() / "secure");
  const size_t warnings = log.entries().size();
  EXPECT_EQ(SendStagedFile(bus_, kept, no_store, {true, "secure\\"}, handles).road, SentFile::Road::kNone);
  EXPECT_TRUE(Exists(kept.staging_path));
  EXPECT_FALSE(fs::exists(dir_.path() / "secure"));
  EXPECT_EQ(log.entries().size(), warnings);
  ExpectNoPassword(trace, log);
}

TEST(StdFileCopy, KeepsTheSourcesLastWriteTime) {
  test::TempDir dir;
  const fs::path source = dir.path() / "dated.doc";
  WriteAll(source, "dated");
  const struct timespec times[2] = {{1173450600, 0}, {1173450600, 250000000}};  // 2007-03-09 14:30 UTC
  ASSERT_EQ(::utimensat(AT_FDCWD, source.c_str(), times, 0), 0);
  BusLogic bus;
  ASSERT_TRUE(bus.stdFileCopy(source.string(), (dir.path() / "copy.doc").string()));
  struct stat st {};
  ASSERT_EQ(::stat((dir.path() / "copy.doc").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, times[1].tv_sec);
  EXPECT_EQ(st.st_mtim.tv_nsec, times[1].tv_nsec);
}

class Transfers : public test::AttachmentTest {
 protected:
  void SetConf(const std::string& table, std::optional<std::string> value) {
    Native("DELETE FROM " + table + " WHERE conf_key = 'SFT'");
    if (value) Native("INSERT INTO " + table + " (conf_key, conf_part1) VALUES ('SFT', '" + *value + "')");
  }
  std::string Fetch(const std::string& stored, const std::string& local, const std::string& prefix = "XYZ") {
    return bus().copySecureAttachment(stored, local, prefix);
  }
  // A fetch that comes to nothing takes away the folders it made for the file, and only those:
  // the one that stood already stays.
  void ExpectNoFoldersLeft(const std::function<std::string(const std::string&)>& fetch) {
    const fs::path stood = Local("stood");
    fs::create_directories(stood);
    EXPECT_EQ(fetch((stood / "new" / "deeper" / "x.doc").string()).rfind("False,", 0), 0u);
    EXPECT_TRUE(fs::is_directory(stood));
    EXPECT_FALSE(fs::exists(stood / "new"));
    fs::remove(stood);
  }
};

TEST_P(Transfers, SecureSetting) {
  const std::pair<std::optional<std::string>, SecureSetting> kCases[] = {
      {"YD:\\secure\\X", {true, "D:\\secure\\"}},
      {"yD:\\secure\\X", {true, "D:\\secure\\"}},
      {"ND:\\secure\\X", {false, ""}},
      {"Y", {false, ""}},
      {"Y    X", {false, ""}},
      {std::nullopt, {false, ""}},
  };
  host::EventLogCapture log;
  host::TraceCapture trace;
  for (const auto& [value, want] : kCases) {
    SetConf("ABC_conf", value);
    const SecureSetting got = GetLocalFTPSecuritysettings(bus(), "ABC_");
    EXPECT_EQ(got.on, want.on) << value.value_or("(no row)");
    EXPECT_EQ(got.on ? got.path : "", want.path) << value.value_or("(no row)");
  }
  EXPECT_TRUE(log.entries().empty());
  EXPECT_TRUE(trace.contains("SecureFTPath: database: ABC_, SQL : "));

  // A setting that cannot be read is not off: the failure is raised after its entry.
  Native("DROP TABLE ABC_conf");
  EXPECT_NE(test::ErrorNumberOf([&] { GetLocalFTPSecuritysettings(bus(), "ABC_"); }), 0);
  ASSERT_EQ(log.entries().size(), 1u);
  EXPECT_EQ(log.entries()[0].type, host::EventType::kError);
  EXPECT_NE(log.entries()[0].text.find(" GetLocalFTPSecuritysettings:"), std::string::npos);
}

TEST_P(Transfers, FetchFromTheSecureFolder) {
  // The seeded setting names "secure\" under the component folder.
  const std::string local = (Local("fetched") / "x.doc").string();
  const std::string remote = AppDir() + "secure\\\\00000001\\00000001.DOC";
  EXPECT_EQ(Fetch("\\00000001\\00000001.DOC", local), "True," + remote + "," + local);
  EXPECT_EQ(ReadAll(local), ReadAll(Local("images/00000001/00000001.DOC")));

  WriteAll(local, "mine");
  EXPECT_EQ(Fetch("\\00000001\\00000099.DOC", local).rfind("False,", 0), 0u);
  EXPECT_EQ(ReadAll(local), "mine");
  ExpectNoFoldersLeft([&](const std::string& into) { return Fetch("\\00000001\\00000099.DOC", into); });
}

// A fetch to a name its folder cannot hold says so (52), before it fetches, and leaves nothing.
TEST_P(Transfers, AFetchToANameTooLongSaysSo) {
  host::EventLogCapture log;
  const std::string local = (Local("fetched") / std::string(kNameLimit + 1, 'n')).string();
  EXPECT_EQ(Fetch("\\00000001\\00000001.DOC", local), "");
  ASSERT_EQ(log.entries().size(), 1u);
  EXPECT_NE(log.entries()[0].text.find("error: 52 QuorvixNWBO copySecureAttachment:Bad file name or number"),
            std::string::npos)
      << log.entries()[0].text;
  EXPECT_FALSE(fs::exists(Local("fetched")));
}

// Another user swaps a folder the fetch made for a link to a folder of a victim's while the
// fetch runs: the fetch that comes to nothing removes what it made where it made it, and the
// victim's empty folder of the same name stays.
TEST_P(Transfers, AFailedFetchRemovesOnlyWhatItMade) {
  const fs::path stood = Local("stood");
  fs::create_directories(stood / "victim/deeper");
  SetRowWriteHook([&](std::string_view at) {
    if (at != "fetching") return;
    fs::rename(stood / "new", stood / "moved");
    fs::create_directory_symlink(stood / "victim", stood / "new");
  });
  const std::string answer = Fetch("\\00000001\\00000099.DOC", (stood / "new/deeper/x.doc").string());
  SetRowWriteHook(nullptr);
  EXPECT_EQ(answer.rfind("False,", 0), 0u) << answer;
  EXPECT_TRUE(fs::is_directory(stood / "victim/deeper"));
  EXPECT_FALSE(fs::exists(stood / "moved/deeper"));
}

TEST_P(Transfers, FetchFromTheFtpStore) {
  test::FtpServer server(kUser, kPassword);
  WriteAll(server.root() / "store/00000001/00000001.DOC", EveryByte());
  SetConf("XYZ_conf", "N");
  Native("UPDATE std_db SET db_ftp_port = '" + std::to_string(server.port()) + "', db_ftp_userpasswd = '" +
         kPassword + "' WHERE db_prefix = 'XYZ'");
  host::TraceCapture trace;
  host::EventLogCapture log;

  const std::string local = (Local("fetched") / "x.doc").string();
  EXPECT_EQ(Fetch("\\00000001\\00000001.DOC", local), "True,/store\\00000001\\00000001.DOC," + local);
  EXPECT_EQ(ReadAll(local), EveryByte());

  WriteAll(local, "mine");
  EXPECT_EQ(Fetch("\\00000001\\00000099.DOC", local), "False,/store\\00000001\\00000099.DOC," + local);
  EXPECT_EQ(ReadAll(local), "mine");
  ExpectNoFoldersLeft([&](const std::string& into) { return Fetch("\\00000001\\00000099.DOC", into); });

  // With no FTP path the stored name is relative to the FTP user's home: its leading
  // separator is not sent (the server would read it from its root). The answer still names
  // it as path and name give it.
  Native("UPDATE std_db SET db_ftp_path = ' ' WHERE db_prefix = 'XYZ'");
  WriteAll(server.root() / "00000001/00000001.DOC", "home");
  for (const char* stored : {"\\00000001\\00000001.DOC", "/00000001/00000001.DOC", "00000001\\00000001.DOC"}) {
    EXPECT_EQ(Fetch(stored, local), "True," + std::string(stored) + "," + local);
    EXPECT_EQ(ReadAll(local), "home") << stored;
  }
  ExpectNoPassword(trace, log);
}

// A server that sends for ever what a fetch asks for, giving no size: the fetch stops once more
// than the version's size has arrived and serves the image store's copy, as for a bad copy.
TEST_P(Transfers, AnEndlessFetchStopsPastTheVersionsSize) {
  test::FtpServer server(kUser, kPassword, "endless:RETR,size502");
  WriteAll(server.root() / "store/00000001/00000001.DOC", "on the store");
  SetConf("ABC_conf", "N");
  Native("UPDATE std_db SET db_ftp_server = '127.0.0.1', db_ftp_port = '" + std::to_string(server.port()) +
         "', db_ftp_path = '/store', db_ftp_username = '" + kUser + "', db_ftp_userpasswd = '" + kPassword +
         "' WHERE db_prefix = 'ABC'");
  const std::string local = (Local("fetched") / "x.doc").string();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Fetch("\\00000001\\00000001.DOC", local, "ABC"),
            "True," + AppDir() + "images\\00000001\\00000001.DOC," + local);
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 10.0);
  EXPECT_EQ(ReadAll(local), ReadAll(Local("images/00000001/00000001.DOC")));
  EXPECT_EQ(test::CopiesIn(Local("fetched")), std::vector<std::string>{});
}

// A fetch killed (kill -9) mid-copy leaves its copy beside the destination: a fetch into the
// same folder while it runs leaves that copy, and the next one after the kill removes it.
TEST_P(Transfers, AKilledFetchLeavesNothingAfterTheNextFetch) {
  test::FtpServer server(kUser, kPassword, "stall");  // stops sending after the first MiB
  WriteAll(server.root() / "store/00000001/00000099.DOC", std::string(3 << 20, 'k'));  // no row: any length
  WriteAll(server.root() / "store/00000001/00000098.DOC", "small");
  SetConf("XYZ_conf", "N");
  Native("UPDATE std_db SET db_ftp_port = '" + std::to_string(server.port()) + "', db_ftp_userpasswd = '" +
         kPassword + "' WHERE db_prefix = 'XYZ'");
  const fs::path folder = Local("fetched");
  fs::create_directories(folder);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    BusLogic bus;
    bus.copySecureAttachment("\\00000001\\00000099.DOC", (folder / "big.doc").string(), "XYZ");
    ::_exit(0);
  }
  const auto mid_copy = [&] {
    for (const std::string& name : test::CopiesIn(folder))
      if (std::error_code ec; name.ends_with(".part") && fs::file_size(folder / name, ec) >= (1u << 20) && !ec)
        return true;
    return false;
  };
  for (int waited = 0; waited < 1000 && !mid_copy(); ++waited)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(mid_copy());
  const Strings running = test::CopiesIn(folder);
  EXPECT_EQ(Fetch("\\00000001\\00000098.DOC", (folder / "small.doc").string()).rfind("True,", 0), 0u);
  EXPECT_EQ(test::CopiesIn(folder), running);
  ::kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_EQ(Fetch("\\00000001\\00000098.DOC", (folder / "again.doc").string()).rfind("True,", 0), 0u);
  EXPECT_EQ(test::CopiesIn(folder), Strings{});
  EXPECT_EQ(ReadAll(folder / "again.doc"), "small");
}

// A server that sends for ever a file of no known size (no version row, no SIZE): the host's
// stop (as SIGTERM makes nwcall stop reads) ends the fetch once it arrives, leaving nothing. The
// child may write 64 MiB at most, so a fetch that runs on fails otherwise than by the stop.
TEST_P(Transfers, AStopEndsAFetchOfUnknownSize) {
  test::FtpServer server(kUser, kPassword, "endless:RETR,size502");
  WriteAll(server.root() / "store/00000001/00000099.DOC", "no row");
  SetConf("XYZ_conf", "N");
  Native("UPDATE std_db SET db_ftp_port = '" + std::to_string(server.port()) + "', db_ftp_userpasswd = '" +
         kPassword + "' WHERE db_prefix = 'XYZ'");
  const fs::path folder = Local("fetched");
  const auto start = std::chrono::steady_clock::now();
  const std::string text = test::ReportOfChild([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit most{64 << 20, 64 << 20};
    ::setrlimit(RLIMIT_FSIZE, &most);
    std::thread stopper([&] {
      const auto moving = [&] {
        std::error_code ec;
        for (const std::string& name : test::CopiesIn(folder))
          if (fs::file_size(folder / name, ec) >= (1u << 20) && !ec) return true;
        return false;
      };
      for (int waited = 0; waited < 1000 && !moving(); ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      sql::StopReads();
    });
    std::vector<Variant> args = {Variant("\\00000001\\00000099.DOC"), Variant((folder / "x.doc").string()),
                                 Variant("XYZ")};
    host::EventLogCapture log;
    const std::string answer = CStr(bus().Invoke("copySecureAttachment", args));  // by name, as a host calls
    stopper.join();
    std::string said = "answer \"" + answer + "\"";
    for (const std::string& line : log.lines()) said += "\n" + line;
    return said;
  });
  EXPECT_EQ(text.rfind("answer \"\"\n", 0), 0u) << text;
  EXPECT_NE(text.find("Operation canceled"), std::string::npos) << text;
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 10.0);
  EXPECT_FALSE(fs::exists(folder));
}

// What a fetch removes beside its destination: the files of fetches whose process is gone (no
// such process, or its id now another's, started at another time), with the temporary names of
// copies after them; never a running fetch's, nor a name no fetch gives.
TEST(FetchCopies, OnlyTheLeftoversOfDeadFetchesGo) {
  test::TempDir dir;
  const host::ProcessStamp self = host::ThisProcess();
  const pid_t ended = ::fork();
  ASSERT_GE(ended, 0);
  if (ended == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
  const auto tag = [](pid_t pid, uint64_t start) {
    return ".nwcopy-fetch-" + std::to_string(pid) + "-" + std::to_string(start) + "-7";
  };
  const std::string live = tag(self.pid, self.start), reused = tag(self.pid, self.start + 1), gone = tag(ended, 1);
  const std::pair<std::string, bool> kCases[] = {
      {"x.doc" + live, false},
      {"x.doc" + live + ".part", false},
      {"x.doc" + reused, true},
      {"x.doc" + reused + ".nwcopy-a1B2c3", true},
      {"y.doc" + gone + ".part", true},
      {"y.doc" + gone + ".part-12-3", true},
      {gone, true},
      {"y.doc" + gone + ".bak", false},
      {"y.doc" + gone + ".nwcopy-abc", false},
      {"y.doc.nwcopy-1700000000-" + std::to_string(ended) + "-7", false},  // an add's staging name
      {"plain.doc", false},
  };
  for (const auto& [name, removed] : kCases) WriteAll(dir.path() / name, "left");
  fs::create_directory(dir.path() / ("z.doc" + gone));
  RemoveDeadFetchCopies((dir.path() / "z.doc").string());
  for (const auto& [name, removed] : kCases) EXPECT_EQ(fs::exists(dir.path() / name), !removed) << name;
  EXPECT_TRUE(fs::is_directory(dir.path() / ("z.doc" + gone)));

  // Beside the destination, or alone in its folder where a long name leaves no room.
  const std::string near = FetchTemporaryName("/tmp/x.doc");
  EXPECT_EQ(near.rfind("/tmp/x.doc.nwcopy-fetch-" + std::to_string(self.pid) + "-" + std::to_string(self.start) + "-",
                       0),
            0u)
      << near;
  EXPECT_EQ(FetchTemporaryName("/tmp/" + std::string(240, 'a')).rfind("/tmp/.nwcopy-fetch-", 0), 0u);
}

TEST_P(Transfers, RefusedNamesAndMissingRows) {
  const std::string local = (Local("fetched") / "x.doc").string();
  const std::pair<std::string, std::string> kCases[] = {
      {"..\\..\\x", local},
      {"\\00000001\\..\\..\\x", local},
      {"C:\\x", local},
      {std::string("\\00000001\\a\0b", 13), local},
      {"\\00000001\\a\rb", local},
      {"\\00000001\\a\nb", local},
      {"\\00000001\\00000001.DOC", local + "\r"},
  };
  for (const auto& [stored, destination] : kCases) {
    host::EventLogCapture log;
    EXPECT_EQ(Fetch(stored, destination), "") << stored;
    ASSERT_EQ(log.entries().size(), 1u) << stored;
    EXPECT_EQ(log.entries()[0].type, host::EventType::kError);
    EXPECT_NE(log.entries()[0].text.find(" copySecureAttachment:"), std::string::npos);
  }
  EXPECT_FALSE(fs::exists(Local("fetched")));

  // No std_db row for the prefix.
  host::EventLogCapture log;
  EXPECT_EQ(Fetch("\\00000001\\00000001.DOC", local, "QQQ"), "");
  EXPECT_TRUE(log.contains(" copySecureAttachment:"));
}

INSTANTIATE_TEST_SUITE_P(BothEngines, Transfers, ::testing::Values('S', 'O'), test::EngineName);

}  // namespace
}  // namespace nw
