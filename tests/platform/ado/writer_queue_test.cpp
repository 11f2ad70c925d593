// Writers of one data source served in the order they asked, whatever process or thread they
// run in, with short command timeouts; readers never queue.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "automation/convert.h"
#include "calvexinary/connection.h"
#include "calvexinary/error.h"
#include "calvexinary/object.h"
#include "calvexinary/recordset.h"
#include "platform/ado/errors.h"
#include "platform/sql/database.h"

namespace nw::ado::writer_queue {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

const char* kSqlServer = "Provider=MSDASQL.1;Data Source=queue4";
const char* kOracle = "Provider=MSDAORA.1;Data Source=queue4";
const char* const kProviders[] = {kSqlServer, kOracle};

const char* kUpdate = "update std_count set n = n + 1 where id = 1";

class WriterQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("nw_queue_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "data");
    ::setenv("NW_APP_PATH", dir_.c_str(), 1);
    ::unsetenv("NW_DATASOURCES");
    sql::Database db((dir_ / "data" / "queue4.sqlite").string(), sql::Dialect::kSqlServer,
                     sql::Database::OpenMode::kCreate);
    db.ExecuteNative("CREATE TABLE std_count (id INTEGER PRIMARY KEY, n INTEGER); INSERT INTO std_count VALUES (1, 0);");
  }
  void TearDown() override {
    ::unsetenv("NW_APP_PATH");
    fs::remove_all(dir_);
  }

  static std::shared_ptr<Connection> Open(const char* provider, int32_t timeout = 1) {
    auto conn = std::make_shared<Connection>();
    conn->Open(provider, "", "", -1);
    conn->SetCommandTimeout(timeout);
    return conn;
  }

  static int32_t Count(const char* provider) {
    auto rs = Open(provider)->Execute("select n from std_count where id = 1", nullptr, -1);
    return CLng(rs->Collect(Variant(int32_t{0})));
  }

  // One transaction that holds the write lock for hold.
  static void HoldingWrite(Connection& conn, milliseconds hold) {
    conn.BeginTrans();
    conn.Execute(kUpdate, nullptr, -1);
    std::this_thread::sleep_for(hold);
    conn.CommitTrans();
  }

  // How many writers hold a ticket of the queue (waiting or writing), as the kernel lists
  // their locks on the file beside the database.
  int InLine() const {
    struct stat file {};
    if (::stat((dir_ / "data" / "queue4.sqlite-writers").c_str(), &file) != 0) return 0;
    const std::string inode = ":" + std::to_string(file.st_ino) + " ";
    std::ifstream locks("/proc/locks");
    int n = 0;
    for (std::string line; std::getline(locks, line);) {
      // The counter's lock, at offset 0, is no ticket.
      n += line.find("OFDLCK") != std::string::npos && line.find(inode) != std::string::npos &&
           line.find(inode + "0 ") == std::string::npos;
    }
    return n;
  }

  // Waits (up to ten seconds) until n writers are in line.
  void AwaitInLine(int n) const {
    const auto end = Clock::now() + std::chrono::seconds(10);
    while (InLine() != n && Clock::now() < end) std::this_thread::sleep_for(milliseconds(2));
  }

  fs::path dir_;
};

// N processes, each looping over transactions that hold the lock h, with (N-1)·h well below
// the one-second timeout: none times out, though the lock is never free for long.
TEST_F(WriterQueueTest, LoopingWritersNeverTimeOutWhileTheirTurnComesInTime) {
  constexpr int kProcesses = 8;
  constexpr int kRounds = 5;
  constexpr milliseconds kHold{40};
  for (const char* provider : kProviders) {
    SCOPED_TRACE(provider);
    const int32_t before = Count(provider);
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
      const pid_t pid = ::fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        int failures = 0;
        try {
          auto conn = Open(provider);
          for (int i = 0; i < kRounds; ++i) {
            try {
              HoldingWrite(*conn, kHold);
            } catch (const ComError&) {
              ++failures;
              if (conn->in_transaction()) conn->RollbackTrans();
            }
          }
        } catch (...) {
          failures = kRounds;
        }
        ::_exit(failures);
      }
      children.push_back(pid);
    }
    for (pid_t pid : children) {
      int status = 0;
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 0) << "timed-out transactions in one process";
    }
    EXPECT_EQ(Count(provider), before + kProcesses * kRounds);
  }
}

// Threads of one process, each with its own connection, asking one after another while the
// lock is held: they get it in the order they asked. A reader meanwhile does not wait.
TEST_F(WriterQueueTest, WritersGetTheLockInTheOrderTheyAsked) {
  constexpr int kWriters = 5;
  for (const char* provider : kProviders) {
    SCOPED_TRACE(provider);
    auto holder = Open(provider);
    holder->BeginTrans();
    holder->Execute(kUpdate, nullptr, -1);
    std::mutex mutex;
    std::vector<int> served;
    std::vector<std::thread> writers;
    for (int i = 0; i < kWriters; ++i) {
      writers.emplace_back([&, i] {
        try {
          auto conn = Open(provider, 10);
          conn->BeginTrans();
          conn->Execute(kUpdate, nullptr, -1);
          {
            std::lock_guard<std::mutex> lock(mutex);
            served.push_back(i);
          }
          conn->CommitTrans();
        } catch (const ComError& e) {
          std::lock_guard<std::mutex> lock(mutex);
          served.push_back(-1000 - e.number());
        }
      });
      AwaitInLine(i + 2);  // this one is waiting before the next asks
    }
    ASSERT_EQ(InLine(), kWriters + 1);
    const auto start = Clock::now();
    const int32_t seen = Count(provider);
    EXPECT_LT(Clock::now() - start, milliseconds(500)) << "a reader waited for the writers";
    holder->CommitTrans();
    for (auto& t : writers) t.join();
    EXPECT_EQ(served, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(Count(provider), seen + 1 + kWriters);
  }
}

// A process killed while it holds the lock, and one killed while it waits in line, block no
// one: the kernel drops their tickets with them.
TEST_F(WriterQueueTest, AKilledHolderOrWaiterLeavesTheLineMoving) {
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  auto child = [&](bool hold) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      try {
        auto conn = Open(kSqlServer, 0);  // waits without end
        conn->BeginTrans();
        conn->Execute(kUpdate, nullptr, -1);
        if (hold) {
          char c = 'h';
          if (::write(ready[1], &c, 1) != 1) ::_exit(2);
        }
        ::pause();
      } catch (...) {
      }
      ::_exit(1);
    }
    return pid;
  };
  const pid_t holder = child(true);
  ASSERT_GT(holder, 0);
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  const pid_t waiter = child(false);
  ASSERT_GT(waiter, 0);
  AwaitInLine(2);
  ASSERT_EQ(InLine(), 2);
  for (pid_t pid : {waiter, holder}) {
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
  }
  ::close(ready[0]);
  ::close(ready[1]);
  const auto start = Clock::now();
  Open(kOracle)->Execute(kUpdate, nullptr, -1);
  EXPECT_LT(Clock::now() - start, milliseconds(500));
  EXPECT_EQ(Count(kSqlServer), 1);
}

// A call that waits for the write lock twice: called by name, its two waits together stay
// within the command timeout; called directly, each wait has it whole.
class TwoWrites : public Object {
 public:
  explicit TwoWrites(std::shared_ptr<Connection> conn) : conn_(std::move(conn)) {}
  void Run() {
    conn_->Execute(kUpdate, nullptr, -1);
    conn_->Execute(kUpdate, nullptr, -1);
  }
  const MethodTable& methods() const override {
    static const MethodTable table("TwoWrites", {{"Run", &MethodThunk<&TwoWrites::Run>}});
    return table;
  }

 private:
  std::shared_ptr<Connection> conn_;
};

TEST_F(WriterQueueTest, OneCallsWaitsTogetherStayWithinTheTimeout) {
  constexpr milliseconds kHold{700};  // each wait fits the one-second timeout; two do not
  for (bool by_name : {true, false}) {
    SCOPED_TRACE(by_name ? "by name" : "directly");
    std::mutex mutex;
    std::condition_variable held;
    bool first_holds = false;
    std::thread first([&] {
      auto conn = Open(kSqlServer);
      conn->BeginTrans();
      conn->Execute(kUpdate, nullptr, -1);
      {
        std::lock_guard<std::mutex> lock(mutex);
        first_holds = true;
      }
      held.notify_one();
      AwaitInLine(3);  // the call's first write, then the second holder
      std::this_thread::sleep_for(kHold);
      conn->CommitTrans();
    });
    {
      std::unique_lock<std::mutex> lock(mutex);
      held.wait(lock, [&] { return first_holds; });
    }
    // Asks after the call's first write and before its second.
    std::thread second([&] {
      AwaitInLine(2);
      HoldingWrite(*Open(kSqlServer, 5), kHold);
    });
    auto call = std::make_shared<TwoWrites>(Open(kOracle));
    ComError e(0, "", "");
    try {
      if (by_name) {
        std::vector<Variant> none;
        call->Invoke("Run", none);
      } else {
        call->Run();
      }
    } catch (const ComError& error) {
      e = error;
    }
    first.join();
    second.join();
    if (by_name) {
      EXPECT_EQ(e.number(), kErrTimeout);
      EXPECT_EQ(e.description(), "Timeout expired");
    } else {
      EXPECT_EQ(e.number(), 0) << e.description();
    }
  }
}

}  // namespace
}  // namespace nw::ado::writer_queue
