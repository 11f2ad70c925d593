#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "automation/convert.h"
#include "calvexinary/buslogic.h"
#include "component/globals.h"
#include "data_access/component_folder.h"
#include "platform/host/event_log.h"
#include "platform/host/setup_record.h"
#include "platform/host/trace.h"
#include "support/descriptors.h"
#include "support/registry_fixture.h"

namespace nw {
namespace {

constexpr const char* kSqlServer = "Provider=MSDASQL.1;Persist Security Info=False;User ID=quorvix;Password=";
constexpr const char* kOracle = "Provider=MSDAORA.1;Persist Security Info=False;User ID=quorvix;Password=";
constexpr const char* kSource = ";Data Source=quorvix4";

struct EngineCase {
  char letter;
  int16_t flag;
  const char* provider;
};

TEST(EngineSwitch, EngineLetterChoosesDialectAndProvider) {
  const EngineCase cases[] = {
      {'S', 0, kSqlServer}, {'s', 1, kOracle}, {'O', 1, kOracle}, {' ', 1, kOracle}, {'\0', 1, kOracle}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("letter code ") + std::to_string(static_cast<int>(c.letter)));
    test::ComponentFolder folder;
    folder.WriteSetup(c.letter, "pw");
    auto bus = std::make_shared<BusLogic>();
    bus->setDatabaseType(7);
    EXPECT_EQ(bus->getDBEngine(), std::string(1, c.letter));
    EXPECT_EQ(bus->GetConnectionString(), std::string(c.provider) + "pw" + kSource);
    EXPECT_EQ(bus->getDatabaseType(), c.flag);
    EXPECT_EQ(Globals().gintDBType, c.flag);
    EXPECT_EQ(Globals().gstrConnectionString, std::string(c.provider) + "pw" + kSource);
  }
}

struct PasswordCase {
  const char* name;
  const char* field;        // password field of the record, nullptr: the data record is not readable
  const char* fallback;     // NW_FALLBACK_DB_PASSWORD, nullptr: unset
  mode_t mode;
  const char* expected;
};

TEST(EngineSwitch, PasswordComesFromTheRecordOrTheFallbackSetting) {
  const char* outer = std::getenv("NW_FALLBACK_DB_PASSWORD");
  test::ScopedEnv restore("NW_FALLBACK_DB_PASSWORD", outer ? outer : "");
  if (!outer) ::unsetenv("NW_FALLBACK_DB_PASSWORD");
  const PasswordCase cases[] = {
      {"readable record", "secret", "fb", 0600, "secret"},
      {"blanks around the password", "  secret  ", "fb", 0600, "secret"},
      {"an all-blank field", "", "fb", 0600, ""},
      {"no readable record", nullptr, "fallback1", 0600, "fallback1"},
      {"no record and no fallback setting", nullptr, nullptr, 0600, ""},
      {"record readable by others is refused", "secret", "fb", 0644, "fb"},
      {"record readable by the group is refused", "secret", "fb", 0640, "fb"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::ComponentFolder folder;
    folder.WriteSetup('S', c.field ? c.field : "secret", c.mode);
    if (!c.field) folder.RemoveDataRecord();
    std::optional<test::ScopedEnv> fallback;
    if (c.fallback) fallback.emplace("NW_FALLBACK_DB_PASSWORD", c.fallback);
    else ::unsetenv("NW_FALLBACK_DB_PASSWORD");
    auto bus = std::make_shared<BusLogic>();
    std::string cs = bus->GetConnectionString();
    // A refused engine record leaves the letter NUL: Oracle.
    const char* provider = c.mode == 0600 ? kSqlServer : kOracle;
    EXPECT_EQ(cs, std::string(provider) + c.expected + kSource);
  }
}

// A record refused for its mode is named once in the process, in the trace and as an event-log
// warning, with its mode and the fix; every set-up still refuses it.
TEST(EngineSwitch, ARecordRefusedForItsModeIsNamedOnce) {
  test::ComponentFolder folder;
  folder.WriteSetup('S', "secret", 0600);
  const std::string record = folder.path("data/nwsetup.rec");
  ASSERT_EQ(::chmod(record.c_str(), 0640), 0);
  host::EventLogCapture log;
  host::TraceCapture trace;
  for (int call = 0; call < 3; ++call)
    EXPECT_EQ(std::make_shared<BusLogic>()->GetConnectionString(), std::string(kSqlServer) + kSource);
  std::vector<host::EventEntry> named;
  for (const host::EventEntry& e : log.entries())
    if (e.text.find(record) != std::string::npos) named.push_back(e);
  ASSERT_EQ(named.size(), 1u);
  EXPECT_EQ(named[0].type, host::EventType::kWarning);
  for (const char* part : {" 0640 ", "chmod 600 ", "README"})
    EXPECT_NE(named[0].text.find(part), std::string::npos) << part << ": " << named[0].text;
  EXPECT_EQ(named[0].text.find("secret"), std::string::npos);
  const auto lines = trace.lines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [&](const std::string& line) { return line.find(record) != std::string::npos; }),
            1);
}

// Where the password and the engine letter stand in a record file.
constexpr off_t kPasswordAt = 16, kLetterAt = 102;

// Overwrites part of a record file where it stands, as an editor saving in place would.
void Overwrite(const std::string& file, off_t offset, std::string_view bytes) {
  int fd = ::open(file.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), offset), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
}

// Long enough for a record's file times to be trusted: the set-up keeps what it read from a
// record only when the record was not changed within the last tenth of a second.
void LetTheRecordsSettle() { std::this_thread::sleep_for(std::chrono::milliseconds(110)); }

// A repeated set-up reuses what it read, but a change to either record, however it is made,
// is read by the very next set-up on the thread.
TEST(EngineSwitch, EveryChangeToTheRecordsIsReadByTheNextSetUp) {
  test::ScopedEnv fallback("NW_FALLBACK_DB_PASSWORD", "fb");
  test::ComponentFolder folder;
  folder.WriteSetup('S', "one");
  const std::string data_record = folder.path("data/") + host::kSetupRecordFile;
  const std::string engine_record = folder.path(host::kSetupRecordFile);
  struct Change {
    const char* name;
    std::function<void()> make;
    const char* provider;
    const char* password;
  };
  const Change changes[] = {
      {"nothing", [] {}, kSqlServer, "one"},
      {"both records replaced", [&] { folder.WriteSetup('O', "two"); }, kOracle, "two"},
      {"password rewritten in place", [&] { Overwrite(data_record, kPasswordAt, "three"); }, kOracle, "three"},
      {"letter rewritten in place", [&] { Overwrite(engine_record, kLetterAt, "S"); }, kSqlServer, "three"},
      {"data record opened to others", [&] { ::chmod(data_record.c_str(), 0644); }, kSqlServer, "fb"},
      {"data record closed again", [&] { ::chmod(data_record.c_str(), 0600); }, kSqlServer, "three"},
      {"engine record removed", [&] { std::filesystem::remove(engine_record); }, kOracle, "three"},
      {"engine record back", [&] { folder.WriteSetup('S', "four"); }, kSqlServer, "four"},
      {"data folder replaced",
       [&] {
         std::filesystem::rename(folder.path("data"), folder.path("old-data"));
         std::filesystem::create_directories(folder.path("data"));
         std::filesystem::copy_file(folder.path("old-data/") + host::kSetupRecordFile, data_record);
         ::chmod(data_record.c_str(), 0600);
         Overwrite(data_record, kPasswordAt, "five");
       },
       kSqlServer, "five"},
      {"data record removed", [&] { folder.RemoveDataRecord(); }, kSqlServer, "fb"},
  };
  auto bus = std::make_shared<BusLogic>();
  for (const Change& c : changes) {
    SCOPED_TRACE(c.name);
    // What the last round read is kept: the change must be seen through the kept stamps.
    LetTheRecordsSettle();
    bus->GetConnectionString();
    c.make();
    const std::string expected = std::string(c.provider) + c.password + kSource;
    for (int call = 0; call < 3; ++call) {
      bus->setDatabaseType(7);
      EXPECT_EQ(bus->GetConnectionString(), expected);
      EXPECT_EQ(bus->getDatabaseType(), c.provider == kSqlServer ? 0 : 1);
    }
  }
  // Another component folder is another set of records.
  test::ComponentFolder other;
  other.WriteSetup('O', "six");
  EXPECT_EQ(bus->GetConnectionString(), std::string(kOracle) + "six" + kSource);
}

// The record writer of this process settles the change notices it causes, so no write of it
// can be missed by the set-up that follows, however soon.
TEST(EngineSwitch, ARecordWrittenHereIsReadByTheVeryNextSetUp) {
  test::ComponentFolder folder;
  folder.WriteSetup('S', "pw");
  auto bus = std::make_shared<BusLogic>();
  host::SetupRecord rec;
  for (int f = 1; f <= 15; ++f) rec.setField(f, "");
  for (int i = 0; i < 150; ++i) {
    const std::string password = "pw" + std::to_string(i);
    rec.setField(5, password);
    host::WriteSetupRecord(folder.path("data"), rec);
    ASSERT_EQ(bus->GetConnectionString(), std::string(kSqlServer) + password + kSource) << i;
  }
}

// A record rewritten in place with its modification time put back (as a copy keeping times
// does) is still read again.
TEST(EngineSwitch, ARecordRewrittenWithItsTimePutBackIsReadAgain) {
  test::ComponentFolder folder;
  folder.WriteSetup('S', "one");
  const std::string data_record = folder.path("data/") + host::kSetupRecordFile;
  LetTheRecordsSettle();
  auto bus = std::make_shared<BusLogic>();
  ASSERT_EQ(bus->GetConnectionString(), std::string(kSqlServer) + "one" + kSource);
  struct stat before {};
  ASSERT_EQ(::stat(data_record.c_str(), &before), 0);
  Overwrite(data_record, kPasswordAt, "two");
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, data_record.c_str(), times, 0), 0);
  EXPECT_EQ(bus->GetConnectionString(), std::string(kSqlServer) + "two" + kSource);
}

// Records behind a link are stamped through it, so a change to the file it points at, or
// pointing it elsewhere, is read by the next set-up.
TEST(EngineSwitch, RecordsBehindALinkAreReadAgainWhenTheyChange) {
  const char* const cases[] = {"data/", "data/nwsetup.rec"};  // the link
  for (const char* link : cases) {
    SCOPED_TRACE(link);
    test::ComponentFolder folder;
    folder.WriteSetup('S', "one");
    const std::string target = folder.path("elsewhere");
    std::filesystem::create_directories(target);
    std::filesystem::rename(folder.path("data/") + host::kSetupRecordFile, target + "/" + host::kSetupRecordFile);
    if (std::string_view(link) == "data/") {
      std::filesystem::remove(folder.path("data"));
      std::filesystem::create_directory_symlink(target, folder.path("data"));
    } else {
      std::filesystem::create_symlink(target + "/" + host::kSetupRecordFile, folder.path(link));
    }
    auto bus = std::make_shared<BusLogic>();
    for (const char* password : {"one", "two", "three"}) {
      LetTheRecordsSettle();
      if (std::string_view(password) != "one") Overwrite(target + "/" + host::kSetupRecordFile, kPasswordAt, password);
      EXPECT_EQ(bus->GetConnectionString(), std::string(kSqlServer) + password + kSource);
      EXPECT_EQ(bus->GetConnectionString(), std::string(kSqlServer) + password + kSource);
    }
  }
}

// Another process rewrites a record that this one has kept: the very next set-up here reads
// it, with no wait for any notice; and so does the writer's own next set-up.
TEST(EngineSwitch, ARecordRewrittenByAnotherProcessIsReadByTheVeryNextSetUp) {
  test::ScopedEnv fallback("NW_FALLBACK_DB_PASSWORD", "fb");
  test::ComponentFolder folder;
  folder.WriteSetup('S', "one");
  const std::string data_record = folder.path("data/") + host::kSetupRecordFile;
  const std::string one = std::string(kSqlServer) + "one" + kSource;
  const std::string two = std::string(kSqlServer) + "two" + kSource;
  LetTheRecordsSettle();
  auto bus = std::make_shared<BusLogic>();
  ASSERT_EQ(bus->GetConnectionString(), one);
  ASSERT_EQ(bus->GetConnectionString(), one);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int status = bus->GetConnectionString() == one ? 0 : 1;
    if (status == 0) {
      const int fd = ::open(data_record.c_str(), O_WRONLY);
      status = fd >= 0 && ::pwrite(fd, "two", 3, kPasswordAt) == 3 ? 0 : 2;
      if (fd >= 0) ::close(fd);
    }
    if (status == 0 && bus->GetConnectionString() != two) status = 3;
    ::_exit(status);
  }
  int status = -1;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: stale after the fork, 2: no write, 3: change not seen";
  EXPECT_EQ(bus->GetConnectionString(), two);
}

TEST(EngineSwitch, PasswordReachesNeitherTraceNorEventLog) {
  test::ComponentFolder folder;
  folder.WriteSetup('O', "Hush4321");
  host::TraceCapture trace;
  host::EventLogCapture log;
  auto bus = std::make_shared<BusLogic>();
  EXPECT_NE(bus->GetConnectionString().find("Hush4321"), std::string::npos);
  std::string sink;
  bus->ADOBinary(sink);
  ASSERT_FALSE(trace.lines().empty());
  for (const auto& l : trace.lines()) EXPECT_EQ(l.find("Hush4321"), std::string::npos) << l;
  EXPECT_FALSE(log.contains("Hush4321"));
}

// Out of file descriptors, neither the setup records nor the data source can be read: the
// call answers error 67 with its cause, on the engine's own provider, and the set-up keeps the
// dialect it had rather than fall back to another.
TEST(EngineSwitch, OutOfDescriptorsAnswersTooManyFilesAndKeepsTheDialect) {
  if (test::kTypeChecksNeedDescriptors) GTEST_SKIP() << "the sanitizer's type checks need descriptors";
  for (char engine : {'S', 'O'}) {
    SCOPED_TRACE(engine);
    test::SampleRegistry reg(engine);
    BusLogic& bus = reg.bus();
    const std::string connection_string = bus.GetConnectionString();
    const int16_t flag = bus.getDatabaseType();
    const std::string provider =
        engine == 'S' ? "NW SQL Server provider (MSDASQL.1)" : "NW Oracle provider (MSDAORA.1)";
    // The same folder named anew, so that the next set-up reads the records again.
    test::ScopedEnv renamed("NW_APP_PATH", reg.dir() + "/.");
    host::EventLogCapture log;
    {
      test::NoFreeDescriptors none;
      Variant error;
      EXPECT_EQ(bus.GetSpaceRecord(std::string(tools::sample::kSpaceNumber), reg.conn(), &error), nullptr);
      EXPECT_NE(CStr(error).find("error: 67 "), std::string::npos) << CStr(error);
      EXPECT_NE(CStr(error).find("Too many files: the process has run out of file descriptors"), std::string::npos);
      EXPECT_EQ(bus.getDatabaseType(), flag);
      EXPECT_EQ(Globals().gstrConnectionString, connection_string);
      try {
        std::make_shared<ado::Connection>()->Open(connection_string);
        ADD_FAILURE() << "opened";
      } catch (const ComError& e) {
        EXPECT_EQ(e.number(), kErrTooManyFiles);
        EXPECT_EQ(e.source(), provider);
        EXPECT_EQ(e.description(),
                  "Too many files: the process has run out of file descriptors to open the data source 'quorvix4'");
      }
    }
    Variant error;
    RecordsetPtr rs = bus.GetSpaceRecord(std::string(tools::sample::kSpaceNumber), reg.conn(), &error);
    EXPECT_EQ(CStr(error), "");
    ASSERT_NE(rs, nullptr);
    EXPECT_FALSE(rs->Eof());
  }
}

// A setup record that is there but cannot be read: setupDBType and GetConnectionString take
// the set-up's failure road (flag 0, connection string "error", nothing raised) and the event
// log names the file and the reason; the engine letter and every statement fail with error 70
// naming it, so nothing runs on a dialect the records did not choose.
TEST(EngineSwitch, AnUnreadableRecordTakesTheFailureRoadAndIsNamed) {
  struct Case {
    const char* what;
    const char* record;  // the record in the way, below the component folder
    std::function<void(const std::string& path)> spoil;
    const char* reason;
  };
  const Case cases[] = {
      {"a folder for the data record", "data/nwsetup.rec",
       [](const std::string& path) { std::filesystem::create_directory(path); }, "Is a directory"},
      {"a folder for the engine record", "nwsetup.rec",
       [](const std::string& path) { std::filesystem::create_directory(path); }, "Is a directory"},
      {"a link loop", "nwsetup.rec",
       [](const std::string& path) { std::filesystem::create_symlink(path, path); }, "Too many levels of symbolic links"},
      {"no permission", "data/nwsetup.rec",
       [](const std::string& path) { ::chmod(path.c_str(), 0); }, "Permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Root reads any file: that case is seen by another user in the shared registry test.
    if (std::string_view(c.reason) == "Permission denied" && ::geteuid() == 0) continue;
    test::ComponentFolder folder;
    folder.WriteSetup('O', "pw");
    const std::string path = folder.path(c.record);
    if (std::string_view(c.reason) != "Permission denied") std::filesystem::remove(path);
    c.spoil(path);
    const std::string named = "Cannot read the setup record " + path + ": " + c.reason;
    host::EventLogCapture log;
    auto bus = std::make_shared<BusLogic>();
    bus->setDatabaseType(7);
    bus->setupDBType();
    EXPECT_EQ(bus->getDatabaseType(), 0);
    EXPECT_EQ(Globals().gintDBType, 0);
    EXPECT_EQ(Globals().gstrConnectionString, "error");
    EXPECT_EQ(bus->GetConnectionString(), "error");
    ASSERT_EQ(log.entries().size(), 2u);
    EXPECT_EQ(log.entries()[0].text, "VestrolaNW error: 70 setup record setupDBType:" + named);
    bus->setDatabaseType(7);
    auto error_of = [](const std::function<void()>& call) -> std::string {
      try {
        call();
      } catch (const ComError& e) {
        return std::to_string(e.number()) + " " + e.description();
      }
      return "";
    };
    std::string text = "x";
    EXPECT_EQ(error_of([&] { bus->ADOString(text); }), "70 " + named);
    EXPECT_EQ(bus->getDatabaseType(), 7);
    Variant error;
    EXPECT_EQ(bus->GetSpaceRecord("S-0001", nullptr, &error), nullptr);
    EXPECT_NE(CStr(error).find(" 70 "), std::string::npos) << CStr(error);
    EXPECT_NE(CStr(error).find(named), std::string::npos) << CStr(error);
    if (std::string_view(c.record) == "nwsetup.rec") {
      EXPECT_EQ(error_of([&] { bus->getDBEngine(); }), "70 " + named);
    }
  }
}

TEST(EngineSwitch, FlagsArePerObjectAndStateIsPerThread) {
  test::ComponentFolder folder;
  folder.WriteSetup('O', "pw");
  auto a = std::make_shared<BusLogic>();
  auto b = std::make_shared<BusLogic>();
  EXPECT_EQ(a->getDatabaseType(), 0);  // before any SQL call
  a->setupDBType();
  EXPECT_EQ(a->getDatabaseType(), 1);
  EXPECT_EQ(b->getDatabaseType(), 0);
  b->setDatabaseType(5);
  EXPECT_EQ(b->getDatabaseType(), 5);

  std::string other_cs = "unset";
  int16_t other_flag = -1;
  std::thread([&] {
    other_cs = Globals().gstrConnectionString;
    other_flag = Globals().gintDBType;
  }).join();
  EXPECT_EQ(other_cs, "");
  EXPECT_EQ(other_flag, 0);
  EXPECT_EQ(Globals().gintDBType, 1);
}

}  // namespace
}  // namespace nw
