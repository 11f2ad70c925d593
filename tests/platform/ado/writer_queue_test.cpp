// Writers of one data source served in the order they asked, whatever process or thread they
// run in, with short command timeouts; readers never queue.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "automation/convert.h"
#include "calvexinary/connection.h"
#include "calvexinary/error.h"
#include "calvexinary/object.h"
#include "calvexinary/recordset.h"
#include "platform/ado/errors.h"
#include "platform/host/event_log.h"
#include "platform/host/trace.h"
#include "platform/sql/database.h"
#include "platform/sql/writer_queue.h"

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
    // One read gives at most a page of the list, which other processes' locks can fill before
    // this file's lines: read to the end. Lines can be missed or repeated when the list changes
    // between reads, which AwaitInLine allows for.
    std::string text;
    const int fd = ::open("/proc/locks", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      char buf[1 << 16];
      ssize_t got;
      while ((got = ::read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(got));
      ::close(fd);
    }
    std::istringstream locks(text);
    int n = 0;
    for (std::string line; std::getline(locks, line);) {
      // The counter's lock, at offset 0, is no ticket.
      n += line.find("OFDLCK") != std::string::npos && line.find(inode) != std::string::npos &&
           line.find(inode + "0 ") == std::string::npos;
    }
    return n;
  }

  // Waits (up to ten seconds) until n writers are in line.
  // Whether n writers were seen in line, twice running (a reading taken while the list changes
  // can be off), within 10 s.
  bool AwaitInLine(int n) const {
    const auto end = Clock::now() + std::chrono::seconds(10);
    for (int seen = 0; Clock::now() < end; std::this_thread::sleep_for(milliseconds(2))) {
      seen = InLine() == n ? seen + 1 : 0;
      if (seen == 2) return true;
    }
    return false;
  }

  // The file beside the database that holds the line.
  std::string LineFile() const { return (dir_ / "data" / "queue4.sqlite-writers").string(); }

  fs::path dir_;
};

// Runs body in a child process as the user uid of group gid (no other groups) and answers its
// exit status; body's own answer is the status.
template <typename Body>
pid_t AsUser(uid_t uid, gid_t gid, Body body) {
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(90);
  int status = 99;
  try {
    status = body();
  } catch (...) {
  }
  ::_exit(status);
}

int ExitStatus(pid_t pid) {
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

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
    ASSERT_TRUE(AwaitInLine(kWriters + 1));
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
  ASSERT_TRUE(AwaitInLine(2));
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

// A database shared by a group (its folder and files the group's, 0660): the line's file takes
// the database's mode and group whatever the umask of the one who makes it, and stores
// nothing (a full disk takes nothing from it), so two other users of the group, one on each
// engine, queue in it together.
TEST_F(WriterQueueTest, EveryMemberOfTheDatabasesGroupQueues) {
  constexpr gid_t kGroup = 47000;
  constexpr uid_t kFirst = 47001, kSecond = 47002;
  const fs::path data = dir_ / "data";
  const std::string database = (data / "queue4.sqlite").string();
  ASSERT_EQ(::chown(data.c_str(), 0, kGroup), 0);
  ASSERT_EQ(::chmod(data.c_str(), 02770), 0);
  ASSERT_EQ(::chown(database.c_str(), 0, kGroup), 0);
  ASSERT_EQ(::chmod(database.c_str(), 0660), 0);
  const mode_t umask = ::umask(077);
  auto maker = Open(kSqlServer);  // kept open, as a server keeps its connections
  maker->Execute(kUpdate, nullptr, -1);
  ::umask(umask);
  struct stat line {};
  ASSERT_EQ(::stat(LineFile().c_str(), &line), 0);
  EXPECT_EQ(line.st_mode & 0777, 0660u);
  EXPECT_EQ(line.st_gid, kGroup);
  EXPECT_EQ(line.st_uid, 0u);

  int held[2], release[2];
  ASSERT_EQ(::pipe(held), 0);
  ASSERT_EQ(::pipe(release), 0);
  const pid_t first = AsUser(kFirst, kGroup, [&] {
    auto conn = Open(kSqlServer, 10);
    conn->BeginTrans();
    conn->Execute(kUpdate, nullptr, -1);
    char c = 'h';
    if (::write(held[1], &c, 1) != 1 || ::read(release[0], &c, 1) != 1) return 2;
    conn->CommitTrans();
    return 0;
  });
  ASSERT_GT(first, 0);
  char c = 0;
  ASSERT_EQ(::read(held[0], &c, 1), 1);
  const pid_t second = AsUser(kSecond, kGroup, [&] {
    Open(kOracle, 10)->Execute(kUpdate, nullptr, -1);
    return 0;
  });
  ASSERT_GT(second, 0);
  EXPECT_TRUE(AwaitInLine(2)) << "the second member does not queue";
  ASSERT_EQ(::write(release[1], &c, 1), 1);
  EXPECT_EQ(ExitStatus(first), 0);
  EXPECT_EQ(ExitStatus(second), 0);
  for (int fd : {held[0], held[1], release[0], release[1]}) ::close(fd);
  EXPECT_EQ(Count(kSqlServer), 3);
  EXPECT_EQ(fs::file_size(LineFile()), 0u);
}

// Writers whose line cannot be kept (a folder stands where its file goes) still write, and
// the trace and the event log say once which file and why.
TEST_F(WriterQueueTest, WritersLeftOutOfTheLineAreToldOnce) {
  fs::create_directory(LineFile());
  host::TraceCapture trace;
  host::EventLogCapture events;
  for (const char* provider : kProviders) Open(provider)->Execute(kUpdate, nullptr, -1);
  EXPECT_EQ(Count(kSqlServer), 2);
  const std::string said = LineFile() + ": Is a directory";
  int traced = 0;
  for (const std::string& line : trace.lines()) traced += line.find(said) != std::string::npos;
  EXPECT_EQ(traced, 1);
  int logged = 0;
  for (const host::EventEntry& entry : events.entries()) {
    logged += entry.type == host::EventType::kWarning && entry.text.find(said) != std::string::npos;
  }
  EXPECT_EQ(logged, 1);
}

// Writers waiting in line sleep until the file is closed: 16 of them waiting a second behind
// one holder take next to no processor time (looking every few milliseconds took about half
// a second of it). Without close events (no inotify instance left to the user) they look at
// a slowing pace, which costs little more (looking every 2 ms took some 0.14 s).
TEST_F(WriterQueueTest, WaitingWritersSleep) {
  constexpr int kWaiters = 16;
  int expected = 0;
  for (const bool close_events : {true, false}) {
    SCOPED_TRACE(close_events ? "close events" : "no close events");
    sql::SetCloseEventsForTests(close_events);
    auto holder = Open(kSqlServer);
    holder->BeginTrans();
    holder->Execute(kUpdate, nullptr, -1);
    std::vector<std::thread> waiters;
    std::atomic<int> failed{0};
    for (int i = 0; i < kWaiters; ++i) {
      waiters.emplace_back([&, i] {
        try {
          Open(i % 2 ? kOracle : kSqlServer, 10)->Execute(kUpdate, nullptr, -1);
        } catch (const ComError&) {
          ++failed;
        }
      });
    }
    ASSERT_TRUE(AwaitInLine(kWaiters + 1));
    auto cpu = [] {
      rusage use {};
      ::getrusage(RUSAGE_SELF, &use);
      return std::chrono::seconds(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
             std::chrono::microseconds(use.ru_utime.tv_usec + use.ru_stime.tv_usec);
    };
    const auto before = cpu();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const auto used = cpu() - before;
    holder->CommitTrans();
    for (auto& t : waiters) t.join();
    // Without close events 16 to 22 ms were measured alone, over 60 ms under ASan beside the
    // whole suite; looking every 2 ms took some 140 ms.
    EXPECT_LT(used, milliseconds(100));
    EXPECT_EQ(failed, 0);
    expected += 1 + kWaiters;
    EXPECT_EQ(Count(kSqlServer), expected);
  }
  sql::SetCloseEventsForTests(true);
}

// A burst of short writes waiting in line goes through about as fast without close events as
// with them: each time the line moves, the waiters look again at their first, fast pace (at a
// pace left slowed to 50 ms, 16 writers took some 0.7 s against 0.02 s).
TEST_F(WriterQueueTest, ABurstInLineMovesWithoutCloseEventsAsWithThem) {
  constexpr int kWaiters = 16;
  Clock::duration took[2] = {};
  for (const bool close_events : {true, false}) {
    SCOPED_TRACE(close_events ? "close events" : "no close events");
    sql::SetCloseEventsForTests(close_events);
    auto holder = Open(kSqlServer);
    holder->BeginTrans();
    holder->Execute(kUpdate, nullptr, -1);
    std::vector<std::thread> waiters;
    std::atomic<int> failed{0};
    for (int i = 0; i < kWaiters; ++i) {
      waiters.emplace_back([&, i] {
        try {
          Open(i % 2 ? kOracle : kSqlServer, 10)->Execute(kUpdate, nullptr, -1);
        } catch (const ComError&) {
          ++failed;
        }
      });
    }
    EXPECT_TRUE(AwaitInLine(kWaiters + 1));
    std::this_thread::sleep_for(milliseconds(200));  // every waiter at its slowest pace
    const auto start = Clock::now();
    holder->CommitTrans();
    for (auto& t : waiters) t.join();
    took[close_events ? 0 : 1] = Clock::now() - start;
    EXPECT_EQ(failed, 0);
  }
  sql::SetCloseEventsForTests(true);
  const auto ms = [](Clock::duration d) { return std::chrono::duration_cast<milliseconds>(d).count(); };
  EXPECT_LT(took[1], 3 * took[0] + milliseconds(200))
      << "with close events " << ms(took[0]) << " ms, without " << ms(took[1]) << " ms";
}

// A chain of writes that each keep their own connection open, as `conn` in every call of an
// nwcall chain does: the line's file is open only during a transaction, so 500 of them fit in
// 1,024 descriptors, as reads do.
TEST_F(WriterQueueTest, WritingConnectionsHoldNoFileOfTheLineBetweenWrites) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    rlimit limit{1024, 1024};
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(90);
    std::vector<std::shared_ptr<Connection>> chain;
    for (int i = 0; i < 500; ++i) {
      try {
        chain.push_back(Open(i % 2 ? kOracle : kSqlServer));
        chain.back()->Execute(kUpdate, nullptr, -1);
      } catch (...) {
        ::_exit(std::min(i, 89) + 1);
      }
    }
    ::_exit(0);
  }
  EXPECT_EQ(ExitStatus(child), 0) << "the chain failed at that write (90: no limit set)";
  EXPECT_EQ(Count(kSqlServer), 500);
}

}  // namespace
}  // namespace nw::ado::writer_queue
