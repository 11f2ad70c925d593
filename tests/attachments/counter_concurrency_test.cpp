// Two threads and a forked child reserve names from one counter while generateCheckInFileName
// predicts from it: every name is distinct, no staged file is overwritten, the counter ends
// at start plus the total, and the predictions only ever see whole numbers.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <set>
#include <thread>

#include "attachments/attachments_fixture.h"
#include "attachments/counter_file.h"

namespace nw {
namespace {

namespace fs = std::filesystem;

constexpr int kPerWriter = 40;
constexpr int kWriters = 3;  // two threads and a child process
constexpr int32_t kStart = 250;  // the names cross into a second folder

// Reserves kPerWriter names; each staged file is created new (O_EXCL) and holds the writer's
// token and its turn. False when a staged file existed already or a reservation failed.
bool Reserve(const std::string& root, const std::string& writer) {
  for (int i = 0; i < kPerWriter; ++i) {
    auto stage = [&](const std::string& path) {
      int fd = ::open(host::ToLocalPath(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      if (fd < 0) return false;
      const std::string token = writer + "-" + std::to_string(i);
      bool ok = ::write(fd, token.data(), token.size()) == static_cast<ssize_t>(token.size());
      return ::close(fd) == 0 && ok;
    };
    try {
      if (!ReserveStoredFile(root, "upload.bin", stage)) return false;
    } catch (const ComError&) {
      return false;
    }
  }
  return true;
}

class CounterConcurrency : public test::AttachmentTest {};

TEST_P(CounterConcurrency, ReservationsNeverShareANameAndReadersSeeWholeNumbers) {
  const std::string root = AppDir() + "images";
  const fs::path images = Local("images");
  test::WriteAll(images / "ids", "00000250");

  pid_t child = ::fork();  // before any thread of this test starts
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(Reserve(root, "child") ? 0 : 1);

  std::atomic<bool> done{false};
  std::atomic<bool> threads_ok{true};
  std::vector<std::string> predictions;
  std::thread reader([&] {
    // Objects belong to the thread that made them: the reader has its own.
    BusLogic bus;
    auto conn = std::make_shared<ado::Connection>();
    conn->Open(bus.GetConnectionString());
    while (!done) {
      Variant error;
      predictions.push_back(bus.generateCheckInFileName("ABC_", "00001234", "0001", "0003", "", "", "", conn, &error));
    }
  });
  std::vector<std::thread> writers;
  for (const char* name : {"thread1", "thread2"})
    writers.emplace_back([&, name] { threads_ok = Reserve(root, name) && threads_ok; });
  for (auto& w : writers) w.join();
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  done = true;
  reader.join();
  EXPECT_TRUE(threads_ok);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  const int total = kWriters * kPerWriter;
  EXPECT_EQ(test::ReadAll(images / "ids"), "00000" + std::to_string(kStart + total));
  std::set<std::string> tokens;
  for (int32_t n = kStart; n < kStart + total; ++n) {
    // Staged under a temporary name for the stored one, which only a commit gives it.
    const StoredFileName name = ImageStorePath(n, "upload.bin");
    const fs::path folder = host::ToLocalPath(name.FolderUnder(root));
    for (const std::string& file : test::FileNames(folder))
      if (file.rfind(name.file + ".BIN.nwcopy-", 0) == 0) tokens.insert(test::ReadAll(folder / file));
  }
  EXPECT_EQ(tokens.size(), static_cast<size_t>(total));  // one file per reservation, none overwritten

  // Every prediction names a counter value between the start and the end.
  ASSERT_FALSE(predictions.empty());
  for (const std::string& p : predictions) {
    bool whole = false;
    for (int32_t n = kStart; n <= kStart + total && !whole; ++n)
      whole = p == ImageStorePath(n, "x.DOC").PathUnder(root);
    EXPECT_TRUE(whole) << p;
  }
}

INSTANTIATE_TEST_SUITE_P(OneEngine, CounterConcurrency, ::testing::Values('S'), test::EngineName);

}  // namespace
}  // namespace nw
