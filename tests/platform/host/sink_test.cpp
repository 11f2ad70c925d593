// Where a host channel's lines go when its target is syslog and the machine has no syslog
// socket (a container, a minimal chroot): standard error, said once, never nowhere.
#include <gtest/gtest.h>
#include <fcntl.h>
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
#include <vector>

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

// Every line is one whole entry in a file target: a line a killed writer left without its end
// (here one left by an earlier process, and one cut short by the file-size limit) is cut off
// before the next line.
TEST(LineSink, ALineCutShortNeverJoinsTheNext) {
  test::TempDir dir;
  const std::string path = dir.str() + "/channel.log";
  std::ofstream(path, std::ios::binary) << "{\"text\":\"whole\"}\n{\"text\":\"half an entr";
  test::ScopedEnv env("NW_SINK_TEST", path);
  LineSink sink("NW_SINK_TEST", "off");
  sink.write("one", 6);
  EXPECT_EQ(FileText(path), "{\"text\":\"whole\"}\none\n");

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
  sink.write("three", 6);
  EXPECT_EQ(FileText(path), "{\"text\":\"whole\"}\none\ntwo\nthree\n");

  // A file that holds nothing but a torn line is emptied before the next.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << std::string(200000, 'y');
  sink.write("four", 6);
  EXPECT_TRUE(FileText(path) == "four\n") << std::filesystem::file_size(path) << " bytes";
}

// Sixteen processes append large entries to one file at once, half of them through the sink
// their parent opened before it forked, half through their own; eight are killed with SIGKILL,
// each while it writes an entry. Every line is one whole entry, none is blank, and each
// writer's entries stand in the order it wrote them.
TEST(LineSink, ConcurrentWritersSomeKilledLeaveOnlyWholeEntries) {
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
  // The next entry after the last kill cuts off what a killed writer may have left.
  inherited.write(entry(kParent, 1), 6);

  std::ifstream in(path, std::ios::binary);
  std::vector<int> written(kWriters + 1, 0);
  int lines = 0;
  for (std::string line; std::getline(in, line); ++lines) {
    SCOPED_TRACE("line " + std::to_string(lines + 1));
    ASSERT_FALSE(line.empty());
    const auto j = nlohmann::json::parse(line, nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << "not one entry: " << line.substr(0, 80) << "... (" << line.size() << " bytes)";
    const int w = j.at("writer").get<int>();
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

}  // namespace
}  // namespace nw::host::detail
