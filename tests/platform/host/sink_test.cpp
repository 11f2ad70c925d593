// Where a host channel's lines go when its target is syslog and the machine has no syslog
// socket (a container, a minimal chroot): standard error, said once, never nowhere.
#include <gtest/gtest.h>

#include <fstream>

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

}  // namespace
}  // namespace nw::host::detail
