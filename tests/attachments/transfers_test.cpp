// Stored-file transfers: the secure setting, the send step against a real FTP server and
// into the secure folder, and copySecureAttachment on both roads.
#include <fcntl.h>
#include <sys/stat.h>

#include <optional>

#include "attachments/attachments_fixture.h"
#include "attachments/send_step.h"
#include "platform/host/event_log.h"
#include "platform/host/trace.h"
#include "platform/transfer/servers.h"

namespace nw {
namespace {

namespace fs = std::filesystem;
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
  EXPECT_TRUE(trace.contains("Stored file not sent: " + staged)) << label;
}

class SendStep : public ::testing::Test {
 protected:
  // A staged file of the image store under the next name.
  std::string Stage(const StoredFileName& name, std::string_view content) {
    const std::string path = dir_.str() + "/images\\" + name.StoredName();
    WriteAll(host::ToLocalPath(path), content);
    return path;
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

  // The leaf folder is made; a second file goes into it once it exists. The server's port
  // is an ephemeral one, above 32767 as a rule.
  const std::string staged = Stage(name_, EveryByte());
  TransferHandles handles;
  EXPECT_TRUE(SendStagedFile(bus_, staged, name_, ftp, {}, handles));
  EXPECT_NE(handles.connection(), 0u);
  handles.Close();
  EXPECT_EQ(ReadAll(server.root() / "store/00000001/00000009.BIN"), EveryByte());
  EXPECT_FALSE(Exists(staged));
  const StoredFileName next{"00000001", "00000010", "BIN"};
  const std::string staged_next = Stage(next, "next");
  EXPECT_TRUE(SendStagedFile(bus_, staged_next, next, ftp, {}, handles));
  EXPECT_EQ(ReadAll(server.root() / "store/00000001/00000010.BIN"), "next");
  EXPECT_TRUE(log.entries().empty());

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
    const std::string kept = Stage(name_, "kept");
    TransferHandles h;
    EXPECT_FALSE(SendStagedFile(bus_, kept, name_, settings, {}, h)) << label;
    EXPECT_EQ(ReadAll(host::ToLocalPath(kept)), "kept") << label;
    ExpectFailedSendReported(trace, log, kept, label);
  }
  ExpectNoPassword(trace, log);
}

TEST_F(SendStep, ToTheSecureFolder) {
  const FtpStoreSettings ftp{"127.0.0.1", "21", "/store", kUser, kPassword};  // never reached
  host::TraceCapture trace;
  host::EventLogCapture log;

  // A relative secure path lies under the component folder; its leaf folder is made.
  fs::create_directories(dir_.path() / "secure");
  const std::string staged = Stage(name_, EveryByte());
  TransferHandles handles;
  EXPECT_TRUE(SendStagedFile(bus_, staged, name_, ftp, {true, "secure\\"}, handles));
  EXPECT_EQ(ReadAll(dir_.path() / "secure/00000001/00000009.BIN"), EveryByte());
  EXPECT_FALSE(Exists(staged));
  EXPECT_EQ(handles.internet(), 0u);

  // A folder that cannot be made is a failed send.
  WriteAll(dir_.path() / "afile", "a file, not a folder");
  const std::string kept = Stage(name_, "kept");
  EXPECT_FALSE(SendStagedFile(bus_, kept, name_, ftp, {true, dir_.str() + "/afile\\"}, handles));
  EXPECT_EQ(ReadAll(host::ToLocalPath(kept)), "kept");
  ExpectFailedSendReported(trace, log, kept, "folder");

  // An empty FTP path sends nothing: the image-store copy is the stored file.
  FtpStoreSettings no_store = ftp;
  no_store.path = "";
  fs::remove_all(dir_.path() / "secure");
  const size_t warnings = log.entries().size();
  EXPECT_FALSE(SendStagedFile(bus_, kept, name_, no_store, {true, "secure\\"}, handles));
  EXPECT_TRUE(Exists(kept));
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

  Native("DROP TABLE ABC_conf");
  EXPECT_FALSE(GetLocalFTPSecuritysettings(bus(), "ABC_").on);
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

  // With no FTP path the stored name is relative to the FTP user's home: its leading
  // separator is not sent (the server would read it from its root).
  Native("UPDATE std_db SET db_ftp_path = ' ' WHERE db_prefix = 'XYZ'");
  WriteAll(server.root() / "00000001/00000001.DOC", "home");
  for (const char* stored : {"\\00000001\\00000001.DOC", "/00000001/00000001.DOC", "00000001\\00000001.DOC"}) {
    EXPECT_EQ(Fetch(stored, local), "True," + std::string(stored).substr(stored[0] == '0' ? 0 : 1) + "," + local);
    EXPECT_EQ(ReadAll(local), "home") << stored;
  }
  ExpectNoPassword(trace, log);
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
