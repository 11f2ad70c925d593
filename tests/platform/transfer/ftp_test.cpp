#include "platform/transfer/ftp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/transfer/curl_support.h"
#include "platform/transfer/servers.h"

namespace nw::transfer {
namespace {

namespace fs = std::filesystem;
using nw::test::FtpServer;
using nw::test::TempDir;

constexpr char kUser[] = "store";
constexpr char kPassword[] = "pw-Zq7#secret";

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string EveryByteValue() {
  std::string bytes;
  for (int round = 0; round < 3; ++round) {
    for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
    bytes += "\r\n\n\r\x1a";
  }
  return bytes;
}

std::string RandomBytes(size_t size) {
  std::mt19937 random(7);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

// A connection to a test server as its user.
InternetHandle ConnectTo(InternetHandle internet, const FtpServer& server) {
  return InternetConnect(internet, nw::test::kLoopbackHost, server.port(), kUser, kPassword, kServiceFtp,
                         kConnectActive, 0);
}

// One server per test binary; each test stores under its own folder of the FTP root.
class FtpTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    try {
      server_ = new FtpServer(kUser, kPassword);
    } catch (const std::exception& e) {
      start_error_ = new std::string(e.what());
    }
  }
  static void TearDownTestSuite() {
    delete server_;
    delete start_error_;
    server_ = nullptr;
    start_error_ = nullptr;
  }

  void SetUp() override {
    ASSERT_NE(server_, nullptr) << *start_error_;
    store_ = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : store_) {
      if (c == '/') c = '_';
    }
    fs::create_directories(server_->root() / store_);
    internet_ = InternetOpen("Calvexinary", kOpenTypeDirect, "", "", 0);
    ASSERT_NE(internet_, 0u) << InternetLastError();
    connection_ = Connect(kPassword);
    ASSERT_NE(connection_, 0u) << InternetLastError();
  }

  void TearDown() override {
    // The component's order: the Internet handle first, then its connection.
    InternetCloseHandle(internet_);
    InternetCloseHandle(connection_);
  }

  InternetHandle Connect(const std::string& password, int port = 0) {
    return InternetConnect(internet_, nw::test::kLoopbackHost, port == 0 ? server_->port() : port,
                           kUser, password, kServiceFtp, kConnectActive, 0);
  }

  bool Put(InternetHandle c, const fs::path& local, const std::string& remote) {
    return FtpPutFile(c, local.string(), remote, kTransferBinary, 0);
  }

  bool Get(InternetHandle c, const std::string& remote, const fs::path& local) {
    return FtpGetFile(c, remote, local.string(), false, kAttributeWriteThrough, kTransferBinary, 0);
  }

  fs::path Local(const std::string& name, const std::string& bytes) {
    fs::path path = local_.path() / name;
    WriteFile(path, bytes);
    return path;
  }

  static FtpServer* server_;
  static std::string* start_error_;
  std::string store_;
  TempDir local_;
  InternetHandle internet_ = 0;
  InternetHandle connection_ = 0;
};

FtpServer* FtpTest::server_ = nullptr;
std::string* FtpTest::start_error_ = nullptr;

TEST_F(FtpTest, PutAndGetAreByteExact) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"empty", ""}, {"every-byte", EveryByteValue()}, {"large", RandomBytes(1 << 20)}};
  ASSERT_TRUE(FtpCreateDirectory(connection_, "/" + store_ + "\\00000001")) << InternetLastError();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string remote = "/" + store_ + "\\00000001\\" + c.name + ".BIN";
    ASSERT_TRUE(Put(connection_, Local(std::string(c.name) + ".up", c.bytes), remote))
        << InternetLastError();
    EXPECT_EQ(ReadFile(server_->root() / store_ / "00000001" / (std::string(c.name) + ".BIN")),
              c.bytes);
    fs::path back = local_.path() / (std::string(c.name) + ".down");
    ASSERT_TRUE(Get(connection_, remote, back)) << InternetLastError();
    EXPECT_EQ(ReadFile(back), c.bytes);
    EXPECT_EQ(InternetLastError(), "");
  }
  // A local name as long as a folder entry's may be: the fetch's temporary name stays short.
  for (const size_t length : {size_t{250}, size_t{255}}) {
    const fs::path longest = local_.path() / std::string(length, 'n');
    ASSERT_TRUE(Get(connection_, "/" + store_ + "\\00000001\\every-byte.BIN", longest)) << InternetLastError();
    EXPECT_EQ(ReadFile(longest), EveryByteValue());
    fs::remove(longest);
  }
  // A fetch replaces an existing local file.
  fs::path target = Local("replaced", "old contents");
  ASSERT_TRUE(Get(connection_, "/" + store_ + "\\00000001\\every-byte.BIN", target));
  EXPECT_EQ(ReadFile(target), EveryByteValue());
}

TEST_F(FtpTest, RemoteNamesMapToServerPaths) {
  struct Case {
    std::string remote;     // as the component builds it
    std::string on_server;  // relative to the FTP root
  };
  const Case cases[] = {
      {"/" + store_ + "\\plain.DOC", store_ + "/plain.DOC"},  // from the root
      {store_ + "\\relative.DOC", store_ + "/relative.DOC"},  // from the login folder
      {"\\" + store_ + "/mixed.DOC", store_ + "/mixed.DOC"},
      {"/" + store_ + "\\\\doubled.DOC", store_ + "/doubled.DOC"},
      {"/" + store_ + "\\a b %41 #1 ?.txt", store_ + "/a b %41 #1 ?.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.remote);
    std::string bytes = "contents of " + c.remote;
    ASSERT_TRUE(Put(connection_, Local("up", bytes), c.remote)) << InternetLastError();
    EXPECT_EQ(ReadFile(server_->root() / c.on_server), bytes);
    ASSERT_TRUE(Get(connection_, c.remote, local_.path() / "down")) << InternetLastError();
    EXPECT_EQ(ReadFile(local_.path() / "down"), bytes);
  }
}

TEST_F(FtpTest, CreateDirectoryMakesOnlyTheLeaf) {
  std::string root = "/" + store_;
  EXPECT_TRUE(FtpCreateDirectory(connection_, root + "\\00000002")) << InternetLastError();
  EXPECT_TRUE(fs::is_directory(server_->root() / store_ / "00000002"));
  EXPECT_TRUE(FtpCreateDirectory(connection_, root + "\\00000002\\nested"));
  EXPECT_TRUE(fs::is_directory(server_->root() / store_ / "00000002" / "nested"));

  // An existing folder is refused by the server, and the connection goes on working.
  EXPECT_FALSE(FtpCreateDirectory(connection_, root + "\\00000002"));
  EXPECT_TRUE(Put(connection_, Local("f", "x"), root + "\\00000002\\F.DOC")) << InternetLastError();

  // Only the leaf is made: a missing parent fails, and so does a put below it.
  EXPECT_FALSE(FtpCreateDirectory(connection_, root + "\\missing\\leaf"));
  EXPECT_FALSE(fs::exists(server_->root() / store_ / "missing"));
  EXPECT_FALSE(Put(connection_, Local("g", "x"), root + "\\missing\\G.DOC"));
}

// Rename, delete, size and listing: what a send needs to publish a file only once it is whole.
TEST_F(FtpTest, RenameDeleteSizeAndList) {
  const std::string root = "/" + store_;
  ASSERT_TRUE(Put(connection_, Local("up", "12345"), root + "\\A.DOC.nwcopy-1")) << InternetLastError();
  EXPECT_EQ(FtpFileSize(connection_, root + "\\A.DOC.nwcopy-1"), 5) << InternetLastError();
  EXPECT_EQ(FtpFileSize(connection_, root + "\\A.DOC"), -1);
  EXPECT_NE(InternetLastError().find("A.DOC"), std::string::npos) << InternetLastError();

  ASSERT_TRUE(FtpRenameFile(connection_, root + "\\A.DOC.nwcopy-1", root + "\\A.DOC")) << InternetLastError();
  EXPECT_EQ(ReadFile(server_->root() / store_ / "A.DOC"), "12345");
  EXPECT_FALSE(fs::exists(server_->root() / store_ / "A.DOC.nwcopy-1"));
  EXPECT_FALSE(FtpRenameFile(connection_, root + "\\missing", root + "\\B.DOC"));
  EXPECT_FALSE(fs::exists(server_->root() / store_ / "B.DOC"));

  ASSERT_TRUE(Put(connection_, Local("up", ""), root + "\\EMPTY.DOC")) << InternetLastError();
  EXPECT_EQ(FtpFileSize(connection_, root + "\\EMPTY.DOC"), 0) << InternetLastError();
  std::vector<std::string> names;
  ASSERT_TRUE(FtpListNames(connection_, root, &names)) << InternetLastError();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"A.DOC", "EMPTY.DOC"}));
  EXPECT_FALSE(FtpListNames(connection_, root + "\\missing", &names));
  EXPECT_TRUE(FtpListRefused()) << InternetLastError();

  EXPECT_TRUE(FtpDeleteFile(connection_, root + "\\EMPTY.DOC")) << InternetLastError();
  EXPECT_FALSE(fs::exists(server_->root() / store_ / "EMPTY.DOC"));
  EXPECT_FALSE(FtpDeleteFile(connection_, root + "\\EMPTY.DOC"));
  for (const std::string& bad : {root + "\\A\r\nDELE x", root + "\\..\\x"}) {
    EXPECT_FALSE(FtpRenameFile(connection_, root + "\\A.DOC", bad));
    EXPECT_FALSE(FtpDeleteFile(connection_, bad));
    EXPECT_EQ(FtpFileSize(connection_, bad), -1);
    EXPECT_NE(InternetLastError().find("refused"), std::string::npos) << InternetLastError();
  }
  EXPECT_EQ(ReadFile(server_->root() / store_ / "A.DOC"), "12345");
}

// Servers that drop, stall or end short a transfer of 3 MB after its first MiB: the put or get
// fails, the local file is not made, and the connection serves the next call.
TEST(FaultyFtpServer, CutTransfersFail) {
  detail::SetStallSecondsForTests(1);
  TempDir local;
  const std::string bytes = RandomBytes(3 << 20);
  WriteFile(local.path() / "big", bytes);
  for (const char* cut : {"drop", "stall", "short"}) {
    SCOPED_TRACE(cut);
    FtpServer server(kUser, kPassword, cut);
    WriteFile(server.root() / "BIG.BIN", bytes);
    InternetHandle internet = InternetOpen("Calvexinary", kOpenTypeDirect, "", "", 0);
    InternetHandle c = ConnectTo(internet, server);
    // libcurl's speed over its last seconds stays high for a while after a fast MiB, so a
    // stalled download takes several seconds to give up; the stalled upload shows the same.
    if (std::string(cut) != "stall") {
      EXPECT_FALSE(FtpGetFile(c, "/BIG.BIN", (local.path() / "down").string(), false, 0, kTransferBinary, 0));
      EXPECT_FALSE(fs::exists(local.path() / "down"));
    }
    if (std::string(cut) != "short") {
      EXPECT_FALSE(FtpPutFile(c, (local.path() / "big").string(), "/UP.BIN", kTransferBinary, 0));
      EXPECT_LT(FtpFileSize(c, "/UP.BIN"), static_cast<std::int64_t>(bytes.size()));
    }
    EXPECT_EQ(FtpFileSize(c, "/BIG.BIN"), static_cast<std::int64_t>(bytes.size())) << InternetLastError();
    InternetCloseHandle(internet);
  }
  detail::SetStallSecondsForTests(0);
}

// A server that never answers NLST: the listing fails once the reply is overdue, not as a
// refused folder, and the session serves the next call on a fresh control connection.
TEST(FtpServerDeafToOneCommand, ListingFailsAsUnanswered) {
  detail::SetStallSecondsForTests(1);
  FtpServer server(kUser, kPassword, "deaf:NLST");
  InternetHandle internet = InternetOpen("Calvexinary", kOpenTypeDirect, "", "", 0);
  InternetHandle c = InternetConnect(internet, nw::test::kLoopbackHost, server.port(), kUser, kPassword,
                                     kServiceFtp, kConnectActive, 0);
  ASSERT_TRUE(FtpCreateDirectory(c, "/d")) << InternetLastError();
  std::vector<std::string> names;
  EXPECT_FALSE(FtpListNames(c, "/d", &names));
  EXPECT_FALSE(FtpListRefused()) << InternetLastError();
  EXPECT_NE(InternetLastError().find("Timeout"), std::string::npos) << InternetLastError();
  EXPECT_TRUE(FtpCreateDirectory(c, "/e")) << InternetLastError();
  InternetCloseHandle(internet);
  detail::SetStallSecondsForTests(0);
}

// A listing the server refuses is a failed listing, whatever the reply: libcurl would take a 450
// for an empty folder. The refusal is told apart from a failure to get an answer.
TEST(FtpServerRefusingListings, EveryRefusalFails) {
  for (const char* code : {"500", "502", "550", "450"}) {
    SCOPED_TRACE(code);
    FtpServer server(kUser, kPassword, std::string("refuse:NLST:") + code);
    InternetHandle internet = InternetOpen("Calvexinary", kOpenTypeDirect, "", "", 0);
    InternetHandle c = ConnectTo(internet, server);
    ASSERT_TRUE(FtpCreateDirectory(c, "/d")) << InternetLastError();
    WriteFile(server.root() / "d/A.DOC", "held");
    std::vector<std::string> names{"before"};
    EXPECT_FALSE(FtpListNames(c, "/d", &names));
    EXPECT_TRUE(FtpListRefused()) << InternetLastError();
    EXPECT_NE(InternetLastError().find("\"/d\""), std::string::npos) << InternetLastError();
    EXPECT_TRUE(FtpCreateDirectory(c, "/e")) << InternetLastError();
    InternetCloseHandle(internet);
  }
}

// Listings and a fetch that never end: a listing fails once it passes kListingLimitBytes (read
// into memory no further), and a fetch from a server that gives no size once it passes the
// bytes it may take, leaving nothing; the session serves the next call. None waits on a budget
// or a stall.
TEST(FtpServerSendingForEver, ListingsAndFetchesEndAtTheirBounds) {
  TempDir local;
  for (const char* endless : {"endless:NLST", "endless:MLSD", "endless:LIST,refuse:MLSD:500", "endless:RETR,size502"}) {
    SCOPED_TRACE(endless);
    FtpServer server(kUser, kPassword, endless);
    WriteFile(server.root() / "A.DOC", "79 bytes at most");
    InternetHandle internet = InternetOpen("Calvexinary", kOpenTypeDirect, "", "", 0);
    InternetHandle c = ConnectTo(internet, server);
    const auto start = std::chrono::steady_clock::now();
    const bool fetch = std::string(endless).starts_with("endless:RETR");
    if (fetch) {
      const fs::path down = local.path() / "down";
      EXPECT_FALSE(FtpGetFile(c, "/A.DOC", down.string(), false, 0, kTransferBinary, 0, 79));
      EXPECT_NE(InternetLastError().find("the server sent more than 79 bytes"), std::string::npos)
          << InternetLastError();
      EXPECT_TRUE(fs::is_empty(local.path()));
    } else if (std::string(endless) == "endless:NLST") {
      std::vector<std::string> names;
      EXPECT_FALSE(FtpListNames(c, "/d", &names));
      EXPECT_FALSE(FtpListRefused());
    } else {
      std::vector<RemoteFile> files;
      EXPECT_FALSE(FtpListFiles(c, "/d", &files));
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took.count(), 10.0);
    if (!fetch) {
      EXPECT_NE(InternetLastError().find("the listing passes " + std::to_string(kListingLimitBytes) + " bytes"),
                std::string::npos)
          << InternetLastError();
    }
    EXPECT_TRUE(FtpCreateDirectory(c, "/e")) << InternetLastError();
    InternetCloseHandle(internet);
  }
}

// A server without SIZE (500 or 502) gives no size, whether the file is there or not: the
// answer says so and is not taken for a missing file; the connection serves the next call.
// Its folder's listing gives the files' sizes (MLSD, or LIST where MLSD is refused too),
// names with blanks whole, folders left out.
TEST(FtpServerWithoutSize, GivesNoSizeForAnyFile) {
  TempDir local;
  WriteFile(local.path() / "up", "12345");
  for (const char* reply : {"size500", "size502"}) {
    SCOPED_TRACE(reply);
    FtpServer server(kUser, kPassword, reply);
    InternetHandle internet = InternetOpen("Calvexinary", kOpenTypeDirect, "", "", 0);
    InternetHandle c = ConnectTo(internet, server);
    ASSERT_TRUE(FtpCreateDirectory(c, "/d")) << InternetLastError();
    ASSERT_TRUE(FtpPutFile(c, (local.path() / "up").string(), "/d\\A.DOC", kTransferBinary, 0)) << InternetLastError();
    for (const char* name : {"/d\\A.DOC", "/d\\MISSING.DOC"}) {
      EXPECT_EQ(FtpFileSize(c, name), kSizeNotGiven) << name;
      EXPECT_NE(InternetLastError().find("the server gives no size (SIZE)"), std::string::npos) << InternetLastError();
    }
    std::vector<std::string> names;
    ASSERT_TRUE(FtpListNames(c, "/d", &names)) << InternetLastError();
    EXPECT_EQ(names, std::vector<std::string>{"A.DOC"});
    ASSERT_TRUE(FtpCreateDirectory(c, "/d/sub")) << InternetLastError();
    WriteFile(server.root() / "d/My notes.doc", "sixteen bytes...");
    std::vector<RemoteFile> files;
    ASSERT_TRUE(FtpListFiles(c, "/d", &files)) << InternetLastError();
    std::sort(files.begin(), files.end(), [](const RemoteFile& a, const RemoteFile& b) { return a.name < b.name; });
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].name, "A.DOC");
    EXPECT_EQ(files[0].size, 5);
    EXPECT_EQ(files[1].name, "My notes.doc");
    EXPECT_EQ(files[1].size, 16);
    InternetCloseHandle(internet);
  }
}

// LIST lines in the forms servers give: the size column is found whatever comes before it
// (the owner is never taken for the size), folders, links and devices are no files, and a line
// whose form is not understood names its file without a size.
TEST(FtpListLine, ReadsTheFormsServersGive) {
  struct Case {
    const char* line;
    const char* name;  // nullptr: no file
    std::int64_t size;
  };
  const Case cases[] = {
      {"-rw-r--r--   1 owner    group      300000 Dec 18 07:49 A.DOC", "A.DOC", 300000},
      {"-rw-r--r--   1 owner     300000 Dec 18 07:49 A.DOC", "A.DOC", 300000},
      {"-rw-r--r--   1 owner    group      300000 2026-12-18 07:49 A.DOC", "A.DOC", 300000},
      {"-rw-r--r-- 1 owner 300000 2026-12-18 07:49:05.123 A.DOC", "A.DOC", 300000},
      {"-rw-r--r--\t1\towner\tgroup\t300000\tDec 18 07:49\tA.DOC", "A.DOC", 300000},
      {"-rw-r--r--+  1 0 0 300000 dec 18  2025 My  notes Dec 18 07:49.doc", "My  notes Dec 18 07:49.doc", 300000},
      {"-rw-r--r--   1 owner    group    0 Jan  1 00:00 EMPTY.DOC", "EMPTY.DOC", 0},
      {"12-18-26  07:49AM               300000 A B.DOC", "A B.DOC", 300000},
      {"2026-12-18\t19:49\t300000\tA.DOC", "A.DOC", 300000},
      {"-rw-r--r--   1 owner    group    300,000 Dec 18 07:49 A.DOC", "A.DOC", -1},
      {"-rw-r--r--   1 owner    group    300000 18.12.2026 07:49 A.DOC",
       "-rw-r--r--   1 owner    group    300000 18.12.2026 07:49 A.DOC", -1},
      {"total 8", "total 8", -1},
      {"drwxr-xr-x   2 owner    group    4096 Dec 18 07:49 sub", nullptr, 0},
      {"drwxr-xr-x   2 owner    group    4096 18.12.2026 07:49 sub", nullptr, 0},
      {"lrwxrwxrwx   1 owner    group    5 Dec 18 07:49 ln -> A.DOC", nullptr, 0},
      {"12-18-26  07:49AM       <DIR>          sub", nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const std::optional<RemoteFile> file = ListLineFile(c.line);
    ASSERT_EQ(file.has_value(), c.name != nullptr);
    if (!file) continue;
    EXPECT_EQ(file->name, c.name);
    EXPECT_EQ(file->size, c.size);
  }
  // A line not understood names the file it ends with, after a blank or a tab; a file that
  // was understood is named by its name alone.
  const RemoteFile odd{"-rw-r--r-- 1 owner group 300000 18.12.2026 07:49 A.DOC", -1};
  const RemoteFile tabbed{"+i8388621.29609,m824255902,/,\tA.DOC", -1};
  EXPECT_TRUE(ListedAs(odd, "A.DOC"));
  EXPECT_TRUE(ListedAs(tabbed, "A.DOC"));
  EXPECT_FALSE(ListedAs(odd, "B.DOC"));
  EXPECT_FALSE(ListedAs(odd, ".DOC"));
  EXPECT_FALSE(ListedAs(RemoteFile{"My A.DOC", 12}, "A.DOC"));
  EXPECT_TRUE(ListedAs(RemoteFile{"A.DOC", 12}, "A.DOC"));
}

// A LIST in each form, from servers that refuse MLSD, gives the files' sizes (or, where its
// form is not understood, names them without one).
TEST(FtpServerListingForms, SizesComeFromEachForm) {
  const std::pair<const char*, std::int64_t> forms[] = {{"nogroup", 300000}, {"iso", 300000}, {"tab", 300000},
                                                        {"year", 300000},    {"dos", 300000}, {"odd", -1}};
  for (const auto& [form, size] : forms) {
    SCOPED_TRACE(form);
    FtpServer server(kUser, kPassword, std::string("list:") + form);
    fs::create_directories(server.root() / "d/sub");
    WriteFile(server.root() / "d/A B.DOC", std::string(300000, 'x'));
    InternetHandle internet = InternetOpen("Calvexinary", kOpenTypeDirect, "", "", 0);
    InternetHandle c = ConnectTo(internet, server);
    std::vector<RemoteFile> files;
    ASSERT_TRUE(FtpListFiles(c, "/d", &files)) << InternetLastError();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(ListedAs(files[0], "A B.DOC")) << files[0].name;
    EXPECT_EQ(files[0].size, size);
    InternetCloseHandle(internet);
  }
}

// The budget charges only silence. A server that reads an upload at 100 KiB/s answers it a
// few seconds after its last byte left the client: that answer is waited for up to the stall
// limit, whatever a slow listing left of the budget. A server that never answers STOR is
// still given up once the budget is spent.
TEST(FtpBudgetOfACall, AMovingUploadIsBoundByTheStallLimitAlone) {
  detail::SetStallSecondsForTests(3);
  TempDir local;
  const std::string bytes = RandomBytes(400000);
  WriteFile(local.path() / "up", bytes);
  for (const char* cut : {"throttle:102400,late:NLST:2", "deaf:STOR,late:NLST:2"}) {
    SCOPED_TRACE(cut);
    const bool deaf = std::string(cut).starts_with("deaf");
    FtpServer server(kUser, kPassword, cut);
    fs::create_directories(server.root() / "d");
    InternetHandle internet = InternetOpen("Calvexinary", kOpenTypeDirect, "", "", 0);
    InternetHandle c = ConnectTo(internet, server);
    ASSERT_TRUE(FtpUseBudget(c, std::make_shared<FtpBudget>()));
    std::vector<std::string> names;
    ASSERT_TRUE(FtpListNames(c, "/d", &names)) << InternetLastError();  // leaves about 1 s
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(FtpPutFile(c, (local.path() / "up").string(), "/d/UP.BIN", kTransferBinary, 0), !deaf)
        << InternetLastError();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (deaf) {
      EXPECT_NE(InternetLastError().find("Timeout was reached"), std::string::npos) << InternetLastError();
      EXPECT_LT(took.count(), 2.5);
    } else {
      EXPECT_TRUE(ReadFile(server.root() / "d/UP.BIN") == bytes);
      EXPECT_GT(took.count(), 1.0);  // the answer came later than the budget had left
    }
    InternetCloseHandle(internet);
  }
  detail::SetStallSecondsForTests(0);
}

// A server that never greets, or greets and never answers, costs one wait of the budget its
// connections share: a later request, on a fresh connection too, fails at once and names the
// first failure. A spent budget tries nothing.
TEST(FtpBudgetOfACall, ASilentServerIsAskedOnce) {
  for (const char* cut : {"mute", "deaf"}) {
    SCOPED_TRACE(cut);
    FtpServer server(kUser, kPassword, cut);
    auto budget = std::make_shared<FtpBudget>(std::chrono::milliseconds(1500));
    InternetHandle internet = InternetOpen("Calvexinary", kOpenTypeDirect, "", "", 0);
    auto connect = [&] {
      InternetHandle c = ConnectTo(internet, server);
      EXPECT_TRUE(FtpUseBudget(c, budget));
      return c;
    };
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::string> names;
    EXPECT_FALSE(FtpListNames(connect(), "/d", &names));
    const std::chrono::duration<double> first = std::chrono::steady_clock::now() - start;
    EXPECT_GT(first.count(), 1.0);
    EXPECT_LT(first.count(), 4.0);
    const std::string failure = InternetLastError();
    EXPECT_FALSE(FtpDeleteFile(connect(), "/d/A.DOC"));
    EXPECT_EQ(InternetLastError().find("FTP delete of \"/d/A.DOC\" on 127.0.0.1:"), 0u) << InternetLastError();
    EXPECT_NE(InternetLastError().find(" not tried: the server failed before in this call (" + failure + ")"),
              std::string::npos)
        << InternetLastError();
    const std::chrono::duration<double> both = std::chrono::steady_clock::now() - start;
    EXPECT_LT(both.count() - first.count(), 0.5);
    InternetCloseHandle(internet);
  }
  FtpServer server(kUser, kPassword);
  InternetHandle internet = InternetOpen("Calvexinary", kOpenTypeDirect, "", "", 0);
  InternetHandle c = ConnectTo(internet, server);
  ASSERT_TRUE(FtpUseBudget(c, std::make_shared<FtpBudget>(std::chrono::milliseconds(0))));
  EXPECT_FALSE(FtpCreateDirectory(c, "/d"));
  EXPECT_NE(InternetLastError().find("not tried: the time allowed for the call's FTP work"), std::string::npos)
      << InternetLastError();
  EXPECT_FALSE(fs::exists(server.root() / "d"));
  InternetCloseHandle(internet);
}

TEST_F(FtpTest, WrongPasswordFailsWithoutShowingAnyPassword) {
  const std::string wrong = "Wr0ng-Pass!word";
  InternetHandle bad = Connect(wrong);
  ASSERT_NE(bad, 0u);  // the login happens on first use
  fs::path kept = Local("kept", "local contents");

  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(Put(bad, kept, "/" + store_ + "\\X.DOC"));
  std::string put_error = InternetLastError();
  EXPECT_FALSE(Get(bad, "/" + store_ + "\\X.DOC", kept));
  std::string get_error = InternetLastError();
  EXPECT_FALSE(Get(connection_, "/" + store_ + "\\none.DOC", kept));  // right password
  std::string missing_error = InternetLastError();
  std::string stderr_text = ::testing::internal::GetCapturedStderr();

  EXPECT_NE(put_error.find("Login denied"), std::string::npos) << put_error;
  EXPECT_NE(get_error.find("Login denied"), std::string::npos) << get_error;
  for (const std::string& text : {put_error, get_error, missing_error, stderr_text}) {
    EXPECT_EQ(text.find(wrong), std::string::npos) << text;
    EXPECT_EQ(text.find(kPassword), std::string::npos) << text;
  }
  EXPECT_FALSE(fs::exists(server_->root() / store_ / "X.DOC"));
  EXPECT_EQ(ReadFile(kept), "local contents");
  InternetCloseHandle(bad);
}

TEST_F(FtpTest, FailedFetchLeavesTheLocalFileAsItWas) {
  fs::path kept = Local("kept.doc", "local contents");
  EXPECT_FALSE(Get(connection_, "/" + store_ + "\\00000001\\MISSING.DOC", kept));
  EXPECT_NE(InternetLastError().find("MISSING.DOC"), std::string::npos) << InternetLastError();
  EXPECT_EQ(ReadFile(kept), "local contents");
  EXPECT_FALSE(fs::exists(kept.string() + ".part"));

  // With fail-if-exists an existing file is kept even though the remote file is there.
  WriteFile(server_->root() / store_ / "THERE.DOC", "remote contents");
  EXPECT_FALSE(FtpGetFile(connection_, "/" + store_ + "\\THERE.DOC", kept.string(), true, 0,
                          kTransferBinary, 0));
  EXPECT_EQ(ReadFile(kept), "local contents");
  fs::path fresh = local_.path() / "fresh.doc";
  EXPECT_TRUE(FtpGetFile(connection_, "/" + store_ + "\\THERE.DOC", fresh.string(), true, 0,
                         kTransferBinary, 0))
      << InternetLastError();
  EXPECT_EQ(ReadFile(fresh), "remote contents");

  // A local folder that does not exist.
  EXPECT_FALSE(Get(connection_, "/" + store_ + "\\THERE.DOC", local_.path() / "no" / "x.doc"));
  EXPECT_FALSE(fs::exists(local_.path() / "no"));
}

TEST_F(FtpTest, UnsafeNamesAreRefusedBeforeAnythingIsSent) {
  const std::string store = "/" + store_ + "\\";
  const std::string bad_names[] = {
      store + "A.DOC\r\nDELE x",
      store + "B\nC.DOC",
      store + std::string("D\0E.DOC", 7),
      store + "..\\..\\F.DOC",
      store + ".\\G.DOC",
      "",
      "\\",
  };
  fs::path local = Local("up", "x");
  for (const std::string& name : bad_names) {
    SCOPED_TRACE(::testing::PrintToString(name));
    EXPECT_FALSE(FtpCreateDirectory(connection_, name));
    EXPECT_FALSE(Put(connection_, local, name));
    EXPECT_FALSE(Get(connection_, name, local_.path() / "down"));
    EXPECT_NE(InternetLastError().find("refused"), std::string::npos) << InternetLastError();
    // The message names the name on one line: a caller's line break cannot forge a log line.
    EXPECT_EQ(InternetLastError().find_first_of(std::string_view("\r\n\0", 3)), std::string::npos)
        << InternetLastError();
  }
  const std::string bad_local[] = {"", (local_.path() / "a\nb").string(),
                                   (local_.path() / std::string("a\0b", 3)).string()};
  WriteFile(server_->root() / store_ / "OK.DOC", "x");
  for (const std::string& name : bad_local) {
    SCOPED_TRACE(::testing::PrintToString(name));
    EXPECT_FALSE(FtpPutFile(connection_, name, store + "P.DOC", kTransferBinary, 0));
    EXPECT_FALSE(FtpGetFile(connection_, store + "OK.DOC", name, false, 0, kTransferBinary, 0));
    EXPECT_EQ(InternetLastError().find_first_of(std::string_view("\r\n\0", 3)), std::string::npos)
        << InternetLastError();
  }
  EXPECT_FALSE(fs::exists(server_->root() / store_ / "P.DOC"));
  EXPECT_EQ(std::distance(fs::directory_iterator(local_.path()), fs::directory_iterator()), 1);
  // Only binary transfers are offered.
  EXPECT_FALSE(FtpPutFile(connection_, local.string(), store + "Q.DOC", 1, 0));
  EXPECT_FALSE(fs::exists(server_->root() / store_ / "Q.DOC"));
}

TEST_F(FtpTest, HandlesFollowOwnership) {
  // Closing the Internet handle closes its connection; the later close is harmless.
  InternetHandle internet = InternetOpen("Calvexinary", kOpenTypeDirect, "", "", 0);
  InternetHandle connection = InternetConnect(internet, nw::test::kLoopbackHost, server_->port(),
                                              kUser, kPassword, kServiceFtp, kConnectActive, 0);
  ASSERT_NE(connection, 0u);
  EXPECT_TRUE(Put(connection, Local("up", "x"), "/" + store_ + "\\H.DOC")) << InternetLastError();
  EXPECT_TRUE(InternetCloseHandle(internet));
  EXPECT_FALSE(InternetCloseHandle(connection));
  EXPECT_FALSE(Put(connection, Local("up", "x"), "/" + store_ + "\\I.DOC"));
  EXPECT_EQ(InternetConnect(internet, nw::test::kLoopbackHost, server_->port(), kUser, kPassword,
                            kServiceFtp, kConnectActive, 0),
            0u);
  EXPECT_FALSE(InternetCloseHandle(0));

  // Arguments a connection cannot be made with.
  struct Case {
    const char* host;
    int port;
    std::uint32_t service;
    std::uint32_t flags;
  };
  const Case refused[] = {
      {"127.0.0.1", -1, kServiceFtp, 0},
      {"127.0.0.1", 65536, kServiceFtp, 0},
      {"127.0.0.1", 21, 3, 0},
      {"127.0.0.1", 21, kServiceFtp, 0x08000000},
      {"user@127.0.0.1", 21, kServiceFtp, 0},
      {"host/path", 21, kServiceFtp, 0},
      {"", 21, kServiceFtp, 0},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(std::string(c.host) + " " + std::to_string(c.port));
    EXPECT_EQ(InternetConnect(internet_, c.host, c.port, kUser, kPassword, c.service, c.flags, 0),
              0u);
  }
  EXPECT_EQ(InternetOpen("Calvexinary", 0, "", "", 0), 0u);
  EXPECT_EQ(InternetOpen("Calvexinary", kOpenTypeDirect, "proxy:8080", "", 0), 0u);
}

TEST_F(FtpTest, ServerThatIsDownFailsQuickly) {
  InternetHandle dead = Connect(kPassword, nw::test::UnusedLoopbackPort());
  ASSERT_NE(dead, 0u);
  fs::path kept = Local("kept", "local contents");
  EXPECT_FALSE(Put(dead, kept, "/" + store_ + "\\J.DOC"));
  EXPECT_NE(InternetLastError().find("connect"), std::string::npos) << InternetLastError();
  EXPECT_FALSE(Get(dead, "/" + store_ + "\\J.DOC", kept));
  EXPECT_EQ(ReadFile(kept), "local contents");
  InternetCloseHandle(dead);
}

}  // namespace
}  // namespace nw::transfer
