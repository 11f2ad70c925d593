// Where a host channel's lines go when its target is syslog and the machine has no syslog
// socket (a container, a minimal chroot): standard error, said once, never nowhere.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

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

// Every line stands alone in a file target: a line a killed writer left without its end (here
// one cut short by the file-size limit, and one left by an earlier process) is ended before
// the next line.
TEST(LineSink, ALineCutShortNeverJoinsTheNext) {
  test::TempDir dir;
  const std::string path = dir.str() + "/channel.log";
  std::ofstream(path, std::ios::binary) << "{\"text\":\"half an entr";
  test::ScopedEnv env("NW_SINK_TEST", path);
  LineSink sink("NW_SINK_TEST", "off");
  sink.write("one", 6);
  EXPECT_EQ(FileText(path), "{\"text\":\"half an entr\none\n");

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
  EXPECT_EQ(FileText(path), "{\"text\":\"half an entr\none\n" + std::string(10, 'x') + "\ntwo\nthree\n");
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
