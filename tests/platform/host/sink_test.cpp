// Where a host channel's lines go when its target is syslog and the machine has no syslog
// socket (a container, a minimal chroot): standard error, said once, never nowhere.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>
#include <vector>

#include "automation/encoding.h"
#include "platform/host/event_log.h"
#include "platform/host/sink.h"
#include "support/temp_dir.h"

namespace nw::host::detail {
namespace {

TEST(LineSink, SyslogWithoutItsSocketFallsBackToStandardErrorAndSaysSoOnce) {
  test::TempDir dir;
  const std::string socket = dir.str() + "/log";
  std::ofstream(socket) << "";  // stands for a socket: only its presence counts
  const std::string missing = dir.str() + "/no-log";
  const std::string note = "NW_SINK_TEST: no syslog socket at " + missing + ", so these lines go to standard error\n";
  struct Case {
    const char* target;  // NW_SINK_TEST; "" leaves the default (syslog)
    std::string socket;
    std::string expected;  // on standard error after two lines
  };
  const Case cases[] = {
      {"", missing, note + "one\ntwo\n"},
      {"syslog", missing, note + "one\ntwo\n"},
      {"syslog", socket, ""},
      {"stderr", missing, "one\ntwo\n"},
      {"off", missing, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.target) + " " + c.socket);
    test::ScopedEnv env("NW_SINK_TEST", c.target);
    LineSink sink("NW_SINK_TEST", "syslog", c.socket.c_str());
    testing::internal::CaptureStderr();
    sink.write("one", 6);
    sink.write("two", 6);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.expected);
  }
}

std::string FileText(const std::string& path) {
  std::ostringstream text;
  text << std::ifstream(path, std::ios::binary).rdbuf();
  return text.str();
}

// A line left without its end in a file target (by an earlier process killed half-way, or
// by anything else that wrote the file) keeps its bytes and is ended before the next entry;
// an entry of this writer's own cut short by the file-size limit is taken back.
TEST(LineSink, ALineLeftWithoutItsEndIsEndedAndKept) {
  test::TempDir dir;
  const std::string path = dir.str() + "/channel.log";
  test::ScopedEnv env("NW_SINK_TEST", path);
  LineSink sink("NW_SINK_TEST", "off");
  const std::string long_line(200000, 'y');
  const struct {
    std::string before, after;
  } cases[] = {
      {"", "one\n"},
      {"{\"text\":\"whole\"}\n", "{\"text\":\"whole\"}\none\n"},
      {"{\"text\":\"whole\"}\n{\"text\":\"half an entr", "{\"text\":\"whole\"}\n{\"text\":\"half an entr\none\n"},
      {"x", "x\none\n"},
      {long_line, long_line + "\none\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before.substr(0, 40));
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.before;
    sink.write("one", 6);
    EXPECT_TRUE(FileText(path) == c.after) << std::filesystem::file_size(path) << " bytes";
  }

  const auto size = static_cast<rlim_t>(std::filesystem::file_size(path));
  rlimit saved{};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  rlimit low = saved;
  low.rlim_cur = size + 10;
  auto* previous = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &low), 0);
  sink.write(std::string(1000, 'x'), 6);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  sink.write("two", 6);
  EXPECT_TRUE(FileText(path) == long_line + "\none\ntwo\n") << std::filesystem::file_size(path) << " bytes";
}

// An entry cut short by the file-size limit is taken back only when nothing came after it: what
// another writer appended meanwhile (one that gave up waiting for the lock writes without it),
// here from the handler of the limit's signal, stays.
int g_other_fd = -1;
rlimit g_saved_limit{};
void AnotherWriterAppends(int) {
  ::setrlimit(RLIMIT_FSIZE, &g_saved_limit);
  if (g_other_fd >= 0) {
    ssize_t ignored = ::write(g_other_fd, "other\n", 6);
    (void)ignored;
  }
}

TEST(LineSink, AnEntryCutShortIsTakenBackOnlyWhenNothingLandedAfterIt) {
  test::TempDir dir;
  const std::string path = dir.str() + "/channel.log";
  test::ScopedEnv env("NW_SINK_TEST", path);
  LineSink sink("NW_SINK_TEST", "off");
  const std::string entry(1000, 'x');
  for (const bool another : {false, true}) {
    SCOPED_TRACE(another ? "another appended meanwhile" : "nothing else appended");
    std::ofstream(path, std::ios::binary | std::ios::trunc) << "whole\n";
    g_other_fd = another ? ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC) : -1;
    ::getrlimit(RLIMIT_FSIZE, &g_saved_limit);
    rlimit low = g_saved_limit;
    low.rlim_cur = 16;  // ten bytes of the entry fit
    struct sigaction on {}, previous {};
    on.sa_handler = AnotherWriterAppends;
    sigemptyset(&on.sa_mask);
    ASSERT_EQ(::sigaction(SIGXFSZ, &on, &previous), 0);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &low), 0);
    sink.write(entry, 6);
    ::setrlimit(RLIMIT_FSIZE, &g_saved_limit);
    ::sigaction(SIGXFSZ, &previous, nullptr);
    if (g_other_fd >= 0) ::close(g_other_fd);
    g_other_fd = -1;
    sink.write("two", 6);
    EXPECT_EQ(FileText(path), another ? "whole\n" + entry.substr(0, 10) + "other\ntwo\n" : "whole\ntwo\n");
  }
}

// A writer frozen (SIGSTOP) while it holds the file's lock, before its entry or half-way
// through it, holds another's entry at most the lock's wait, and the next one not again. An
// entry goes in without the lock only after a whole line: a line the holder left unfinished is
// not judged by a writer without the lock (the holder may go on with it, or have judged it
// itself), so such entries go to standard error, said once, until the lock is free again.
TEST(LineSink, AFrozenHolderOfTheLockDelaysAnotherAtMostTheWait) {
  test::TempDir dir;
  const std::string path = dir.str() + "/channel.log";
  test::ScopedEnv env("NW_SINK_TEST", path);
  const std::string note =
      "NW_SINK_TEST: the lock of " + path +
      " is held while its last line is unfinished, so entries that cannot wait go to standard error\n";
  for (const std::string written : {"", "half an entr"}) {
    SCOPED_TRACE(written);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << "whole\n";
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
      const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
      if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
      if (::write(fd, written.data(), written.size()) != static_cast<ssize_t>(written.size())) ::_exit(1);
      ::raise(SIGSTOP);
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(holder, &status, WUNTRACED), holder);
    ASSERT_TRUE(WIFSTOPPED(status)) << status;

    LineSink sink("NW_SINK_TEST", "off");
    testing::internal::CaptureStderr();
    const auto start = std::chrono::steady_clock::now();
    sink.write("one", 6);
    const auto first = std::chrono::steady_clock::now() - start;
    sink.write("two", 6);
    const auto both = std::chrono::steady_clock::now() - start;
    const std::string on_stderr = testing::internal::GetCapturedStderr();
    ::kill(holder, SIGKILL);
    ::waitpid(holder, &status, 0);
    sink.write("three", 6);

    EXPECT_GE(first, kAppendLockWait);
    EXPECT_LT(both, kAppendLockWait + std::chrono::milliseconds(750));
    if (written.empty()) {
      EXPECT_EQ(on_stderr, "");
      EXPECT_EQ(FileText(path), "whole\none\ntwo\nthree\n");
    } else {
      EXPECT_EQ(on_stderr, note + "one\ntwo\n");
      EXPECT_EQ(FileText(path), "whole\nhalf an entr\nthree\n");
    }
  }
}

// Writers that find the lock held for a long while (here by another program, for a second)
// append without it meanwhile, many at once and large entries: none judges a line another is
// still landing, so no line is blank, every entry is one whole line, none is lost and each
// writer's entries stand in its order. Once the lock is free they take it again.
TEST(LineSink, WritersPastALongHeldLockLeaveNoBlankLine) {
  test::TempDir dir;
  const std::string path = dir.str() + "/eventlog.jsonl";
  test::ScopedEnv env("NW_SINK_TEST", path);
  constexpr int kWriters = 12;
  constexpr int kEntries = 8;
  auto entry = [](int writer, int n) {
    return nlohmann::json{{"writer", writer}, {"n", n}, {"text", std::string(30000, static_cast<char>('a' + writer))}}
        .dump();
  };
  std::ofstream(path) << entry(kWriters, 0) << "\n";
  const int held = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  std::vector<pid_t> pids;
  for (int w = 0; w < kWriters; ++w) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(held);  // the lock goes with the parent's last descriptor of it
      LineSink sink("NW_SINK_TEST", "off");
      for (int n = 0; n < kEntries; ++n) sink.write(entry(w, n), 6);
      ::_exit(0);
    }
    pids.push_back(pid);
  }
  std::this_thread::sleep_for(std::chrono::seconds(1));
  ::close(held);
  for (pid_t pid : pids) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }

  std::ifstream in(path, std::ios::binary);
  std::vector<int> written(kWriters + 1, 0);
  int lines = 0;
  for (std::string line; std::getline(in, line); ++lines) {
    SCOPED_TRACE("line " + std::to_string(lines + 1));
    ASSERT_FALSE(line.empty());
    const auto j = nlohmann::json::parse(line, nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << line.substr(0, 80) << "... (" << line.size() << " bytes)";
    const int w = j.at("writer").get<int>();
    ASSERT_TRUE(w >= 0 && w <= kWriters);
    EXPECT_TRUE(line == entry(w, written[w]++)) << "writer " << w;
  }
  EXPECT_EQ(lines, kWriters * kEntries + 1);
}

// A target that is no file to append to ends no call late and loses no line without a word:
// a pipe no process reads, a folder, a link loop, a file in a missing folder. Standard error
// says once why, and takes the lines. A pipe whose reader stops reading holds a call at most
// the lock's wait, then likewise.
TEST(LineSink, ATargetThatCannotBeWrittenSaysSoOnceAndNeverHangs) {
  test::TempDir dir;
  const std::string fifo = dir.str() + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string loop = dir.str() + "/loop";
  std::filesystem::create_symlink(loop, loop);
  const struct {
    std::string target, reason;
  } cases[] = {
      {fifo, "a pipe no process reads"},
      {dir.str(), "Is a directory"},
      {loop, "Too many levels of symbolic links"},
      {dir.str() + "/missing/channel.log", "No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    test::ScopedEnv env("NW_SINK_TEST", c.target);
    LineSink sink("NW_SINK_TEST", "off");
    testing::internal::CaptureStderr();
    const auto start = std::chrono::steady_clock::now();
    sink.write("one", 6);
    sink.write("two", 6);
    EXPECT_LT(std::chrono::steady_clock::now() - start, kAppendLockWait);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "NW_SINK_TEST: cannot write " + c.target + " (" + c.reason +
                  "), so these lines go to standard error\none\ntwo\n");
  }

  // A reader that reads: the lines reach it. One that stops: the pipe fills, and the call ends.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  test::ScopedEnv env("NW_SINK_TEST", fifo);
  LineSink sink("NW_SINK_TEST", "off");
  sink.write("one", 6);
  char got[8] = {};
  EXPECT_EQ(::read(reader, got, sizeof got), 4);
  EXPECT_EQ(std::string(got, 4), "one\n");
  const std::string line(100000, 'x');
  testing::internal::CaptureStderr();
  const auto start = std::chrono::steady_clock::now();
  sink.write(line, 6);
  sink.write("two", 6);
  EXPECT_LT(std::chrono::steady_clock::now() - start, kAppendLockWait + std::chrono::milliseconds(500));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "NW_SINK_TEST: " + fifo + " takes no more lines, so these lines go to standard error\n" + line + "\ntwo\n");
  ::close(reader);
}

// Sixteen processes append large entries to one file at once, half of them through the sink
// their parent opened before it forked, half through their own; eight are killed with SIGKILL,
// each while it writes an entry. Every line is one whole entry or, as a killed writer's last,
// the start of one kept as far as it was written; none is blank, none joins another, and each
// writer's entries stand in the order it wrote them.
TEST(LineSink, ConcurrentWritersSomeKilledJoinNoEntryToAnother) {
  test::TempDir dir;
  const std::string path = dir.str() + "/eventlog.jsonl";
  test::ScopedEnv env("NW_SINK_TEST", path);
  constexpr int kWriters = 16;
  constexpr int kEntries = 40;
  constexpr int kParent = kWriters;
  // A writer to be killed writes larger entries without end, each text of its own letter, so
  // that the file's last byte tells when it is half-way through one.
  auto killed = [](int writer) { return writer % 4 == 1 || writer % 4 == 2; };
  auto letter = [](int writer) { return static_cast<char>('a' + writer); };
  auto text = [&](int writer) { return std::string(killed(writer) ? 64 * 1024 : 30000, letter(writer)); };
  auto entry = [&](int writer, int n) {
    return nlohmann::json{{"writer", writer}, {"n", n}, {"text", text(writer)}}.dump();
  };

  LineSink inherited("NW_SINK_TEST", "off");
  inherited.write(entry(kParent, 0), 6);
  struct Writers {
    std::vector<pid_t> pids;
    ~Writers() {
      for (pid_t pid : pids) {
        if (pid <= 0) continue;  // reaped
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
      }
    }
  } writers;
  for (int w = 0; w < kWriters; ++w) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      LineSink own("NW_SINK_TEST", "off");
      LineSink& sink = w % 2 == 0 ? inherited : own;
      for (int n = 0; killed(w) || n < kEntries; ++n) sink.write(entry(w, n), 6);
      ::_exit(0);
    }
    writers.pids.push_back(pid);
  }
  // Each kill waits (a while at most) for its writer to be half-way through an entry.
  const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(file, 0);
  auto last_byte = [&] {
    struct stat st {};
    char last = 0;
    if (::fstat(file, &st) == 0 && st.st_size > 0 && ::pread(file, &last, 1, st.st_size - 1) != 1) last = 0;
    return last;
  };
  for (int w = 0; w < kWriters; ++w) {
    if (!killed(w)) continue;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (last_byte() != letter(w) && std::chrono::steady_clock::now() < give_up) {
    }
    ::kill(writers.pids[w], SIGKILL);
  }
  ::close(file);
  for (int w = 0; w < kWriters; ++w) {
    int status = 0;
    ASSERT_EQ(::waitpid(writers.pids[w], &status, 0), writers.pids[w]);
    writers.pids[w] = 0;
    if (killed(w)) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "writer " << w << ": " << status;
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "writer " << w << ": " << status;
    }
  }
  writers.pids.clear();
  // The next entry after the last kill ends what a killed writer may have left.
  inherited.write(entry(kParent, 1), 6);

  std::ifstream in(path, std::ios::binary);
  std::vector<int> written(kWriters + 1, 0);
  std::vector<bool> cut(kWriters, false);  // a killed writer's last entry, cut short
  int lines = 0;
  for (std::string line; std::getline(in, line); ++lines) {
    SCOPED_TRACE("line " + std::to_string(lines + 1));
    ASSERT_FALSE(line.empty());
    const auto j = nlohmann::json::parse(line, nullptr, false);
    if (j.is_discarded()) {
      // The start of the next entry of killed writers not yet cut short; one, but for a start
      // too short to hold its letter.
      std::vector<int> whose;
      for (int w = 0; w < kWriters; ++w) {
        if (killed(w) && !cut[w] && entry(w, written[w]).starts_with(line)) whose.push_back(w);
      }
      ASSERT_FALSE(whose.empty()) << "not one entry: " << line.substr(0, 80) << "... (" << line.size() << " bytes)";
      if (whose.size() == 1) cut[whose[0]] = true;
      continue;
    }
    const int w = j.at("writer").get<int>();
    ASSERT_TRUE(w == kParent || !cut[w]) << "writer " << w << " wrote after it was cut short";
    ASSERT_TRUE(w >= 0 && w <= kWriters);
    EXPECT_EQ(j.at("n").get<int>(), written[w]++) << "writer " << w;
    EXPECT_TRUE(j.at("text").get<std::string>() == text(w)) << "writer " << w;
  }
  in.clear();
  in.seekg(-1, std::ios::end);
  EXPECT_EQ(in.get(), '\n');
  for (int w = 0; w < kWriters; ++w) {
    if (!killed(w)) {
      EXPECT_EQ(written[w], kEntries) << "writer " << w;
    }
  }
  EXPECT_EQ(written[kParent], 2);
}

// An event-log entry keeps at most the platform's length of text, however long the text.
TEST(EventLog, EntriesKeepABoundedText) {
  test::ScopedEnv off("NW_EVENTLOG", "off");
  EventLogCapture log;
  const std::string text = std::string(kMaxEventText - 1, 'a') + "\xE9" + std::string(16 << 20, 'b');
  LogEvent(EventType::kError, text);
  ASSERT_EQ(log.entries().size(), 1u);
  EXPECT_EQ(log.entries()[0].text, std::string(kMaxEventText - 1, 'a') + "\xC3\xA9");
}

// Control characters of an entry's text are written as JSON escapes, the C1 ones (the code
// page's unassigned bytes) and DEL as the others, so that no entry can drive a terminal that
// shows it; the text read back is the text logged.
TEST(EventLog, ControlCharactersAreEscaped) {
  test::ScopedEnv off("NW_EVENTLOG", "off");
  const struct {
    std::string text, written;
  } cases[] = {
      {"a\x1B[2Jb", "a\\u001b[2Jb"},
      {"tab\tcr\rlf\n", "tab\\tcr\\rlf\\n"},
      {"del\x7F", "del\\u007f"},
      {"\x81\x8D\x8F\x90\x9D", "\\u0081\\u008d\\u008f\\u0090\\u009d"},
      {"\x80\x85\x9F\xA0\xC2", "\xE2\x82\xAC\xE2\x80\xA6\xC5\xB8\xC2\xA0\xC3\x82"},  // printable: as UTF-8
      {"C:\\dir \"q\"", "C:\\\\dir \\\"q\\\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written);
    EventLogCapture log;
    LogEvent(EventType::kWarning, c.text);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("\"text\":\"" + c.written + "\""), std::string::npos) << log.lines()[0];
    EXPECT_EQ(log.entries()[0].text, Cp1252ToUtf8(c.text));
  }
}

}  // namespace
}  // namespace nw::host::detail
