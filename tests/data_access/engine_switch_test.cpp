#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "calvexinary/buslogic.h"
#include "component/globals.h"
#include "data_access/component_folder.h"
#include "platform/host/event_log.h"
#include "platform/host/setup_record.h"
#include "platform/host/trace.h"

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

// Where the password and the engine letter stand in a record file.
constexpr off_t kPasswordAt = 16, kLetterAt = 102;

// Overwrites part of a record file where it stands, as an editor saving in place would.
void Overwrite(const std::string& file, off_t offset, std::string_view bytes) {
  int fd = ::open(file.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), offset), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
}

// The connection string of the thread's next set-up, polled until it is `expected` or five
// seconds have passed: a change made behind the component's back is seen once the folder
// watcher has read its notice.
std::string ConnectionOnceSeen(BusLogic& bus, const std::string& expected) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  std::string cs = bus.GetConnectionString();
  while (cs != expected && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    cs = bus.GetConnectionString();
  }
  return cs;
}

// A repeated set-up reuses what it read, but a change to either record, however it is made,
// is read by a later set-up on the thread: at once when this process wrote the record, as
// soon as the change notice is read otherwise.
TEST(EngineSwitch, EveryChangeToTheRecordsIsReadByTheNextSetUp) {
  test::ScopedEnv fallback("NW_FALLBACK_DB_PASSWORD", "fb");
  test::ComponentFolder folder;
  folder.WriteSetup('S', "one");
  const std::string data_record = folder.path("data/") + host::kSetupRecordFile;
  const std::string engine_record = folder.path(host::kSetupRecordFile);
  struct Change {
    const char* name;
    std::function<void()> make;
    bool written_here;  // through the process's own record writer: the very next set-up sees it
    const char* provider;
    const char* password;
  };
  const Change changes[] = {
      {"nothing", [] {}, true, kSqlServer, "one"},
      {"both records replaced", [&] { folder.WriteSetup('O', "two"); }, true, kOracle, "two"},
      {"password rewritten in place", [&] { Overwrite(data_record, kPasswordAt, "three"); }, false, kOracle, "three"},
      {"letter rewritten in place", [&] { Overwrite(engine_record, kLetterAt, "S"); }, false, kSqlServer, "three"},
      {"data record opened to others", [&] { ::chmod(data_record.c_str(), 0644); }, false, kSqlServer, "fb"},
      {"data record closed again", [&] { ::chmod(data_record.c_str(), 0600); }, false, kSqlServer, "three"},
      {"engine record removed", [&] { std::filesystem::remove(engine_record); }, false, kOracle, "three"},
      {"engine record back", [&] { folder.WriteSetup('S', "four"); }, true, kSqlServer, "four"},
      {"data folder replaced",
       [&] {
         std::filesystem::rename(folder.path("data"), folder.path("old-data"));
         std::filesystem::create_directories(folder.path("data"));
         std::filesystem::copy_file(folder.path("old-data/") + host::kSetupRecordFile, data_record);
         ::chmod(data_record.c_str(), 0600);
         Overwrite(data_record, kPasswordAt, "five");
       },
       false, kSqlServer, "five"},
      {"data record removed", [&] { folder.RemoveDataRecord(); }, false, kSqlServer, "fb"},
  };
  auto bus = std::make_shared<BusLogic>();
  for (const Change& c : changes) {
    SCOPED_TRACE(c.name);
    c.make();
    const std::string expected = std::string(c.provider) + c.password + kSource;
    bus->setDatabaseType(7);
    EXPECT_EQ(c.written_here ? bus->GetConnectionString() : ConnectionOnceSeen(*bus, expected), expected);
    for (int call = 0; call < 2; ++call) {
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
  std::this_thread::sleep_for(std::chrono::milliseconds(150));  // no longer just written
  auto bus = std::make_shared<BusLogic>();
  ASSERT_EQ(bus->GetConnectionString(), std::string(kSqlServer) + "one" + kSource);
  struct stat before {};
  ASSERT_EQ(::stat(data_record.c_str(), &before), 0);
  Overwrite(data_record, kPasswordAt, "two");
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, data_record.c_str(), times, 0), 0);
  const std::string two = std::string(kSqlServer) + "two" + kSource;
  EXPECT_EQ(ConnectionOnceSeen(*bus, two), two);
}

// Records behind a link cannot be watched (the link could be pointed elsewhere unnoticed):
// they are read at every set-up, so a change is seen at once.
TEST(EngineSwitch, RecordsBehindALinkAreReadEveryTime) {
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
      if (std::string_view(password) != "one") Overwrite(target + "/" + host::kSetupRecordFile, kPasswordAt, password);
      EXPECT_EQ(bus->GetConnectionString(), std::string(kSqlServer) + password + kSource);
    }
  }
}

// A forked child watches for itself: the parent's watcher thread is not there, and the
// parent's change queue stays the parent's.
TEST(EngineSwitch, AForkedChildSeesChangesAndSoDoesItsParent) {
  test::ScopedEnv fallback("NW_FALLBACK_DB_PASSWORD", "fb");
  test::ComponentFolder folder;
  folder.WriteSetup('S', "one");
  const std::string data_record = folder.path("data/") + host::kSetupRecordFile;
  const std::string one = std::string(kSqlServer) + "one" + kSource;
  const std::string two = std::string(kSqlServer) + "two" + kSource;
  auto bus = std::make_shared<BusLogic>();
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
    if (status == 0 && ConnectionOnceSeen(*bus, two) != two) status = 3;
    ::_exit(status);
  }
  int status = -1;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: stale after the fork, 2: no write, 3: change not seen";
  EXPECT_EQ(ConnectionOnceSeen(*bus, two), two);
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
  for (const auto& l : trace.lines()) EXPECT_EQ(l.find("Hush4321"), std::string::npos) << l;
  EXPECT_FALSE(log.contains("Hush4321"));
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
