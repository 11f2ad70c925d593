// Many processes write one row at once, as many pages do: through GetRecords (a number
// incremented) and through UpdateActionRecord (an act row rewritten). Each writer waits its
// turn; none fails and no increment is lost. The waiting is the providers' and does not depend
// on the dialect: one engine each keeps the CPU time of the many processes down, and an action
// update costs some ten times a GetRecords one, so it runs fewer writes.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "attachments/action_fixture.h"
#include "automation/convert.h"
#include "platform/transfer/servers.h"
#include "tools/sample_registry.h"

namespace nw::test {
namespace {

namespace s = tools::sample;

constexpr int kProcesses = 32;

// One write by process p; the error text it answered ("" when it succeeded).
using Write = std::function<std::string(BusLogic& bus, const ConnectionPtr& conn, int p)>;

// Starts kProcesses children together, each with its own object and connection, each making
// `writes` writes; answers how many failed in all.
int FailedWrites(int writes, const Write& write) {
  int go[2];
  if (::pipe(go) != 0) return -1;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    pid_t pid = ::fork();
    if (pid < 0) break;
    if (pid == 0) {
      ::close(go[1]);
      int failed = writes;
      try {
        BusLogic bus;
        auto conn = std::make_shared<ado::Connection>();
        conn->Open(bus.GetConnectionString());
        char start;
        if (::read(go[0], &start, 1) != 0) ::_exit(writes);  // all start when the pipe closes
        failed = 0;
        for (int i = 0; i < writes; ++i) {
          const std::string error = write(bus, conn, p);
          if (!error.empty()) {
            ++failed;
            std::fprintf(stderr, "process %d write %d: %s\n", p, i, error.c_str());
          }
        }
      } catch (const std::exception& e) {
        std::fprintf(stderr, "process %d: %s\n", p, e.what());
      }
      ::_exit(failed);
    }
    children.push_back(pid);
  }
  ::close(go[0]);
  ::close(go[1]);
  int failed = (kProcesses - static_cast<int>(children.size())) * writes;
  for (pid_t pid : children) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    failed += WIFEXITED(status) ? WEXITSTATUS(status) : writes;
  }
  return failed;
}

TEST(ConcurrentWriters, GetRecordsUpdatesOfOneCounterAreAllKept) {
  constexpr int kWrites = 40;
  SampleRegistry reg('S');
  auto count = [&] {
    Variant error;
    RecordsetPtr rs = reg.bus().GetRecords("select sec_rank from std_sec where bookmark = 1", reg.conn(), 0, &error);
    EXPECT_TRUE(rs) << CStr(error);
    return rs ? CDbl(rs->Collect(Variant(int32_t{0}))) : -1.0;
  };
  const double before = count();
  EXPECT_EQ(FailedWrites(kWrites, [](BusLogic& bus, const ConnectionPtr& conn, int) {
              Variant error;
              bus.GetRecords("update std_sec set sec_rank = sec_rank + 1 where bookmark = 1", conn, 0, &error);
              return CStr(error);
            }),
            0);
  EXPECT_EQ(count(), before + kProcesses * kWrites);
}

TEST(ConcurrentWriters, UpdateActionRecordsOfOneRowAllSucceed) {
  constexpr int kWrites = 10;
  ActionRegistry r('O');
  r.SetRelayPort(UnusedLoopbackPort());
  // Act row 4: its FACT record has no follower, so only the row is written.
  EXPECT_EQ(FailedWrites(kWrites, [](BusLogic& bus, const ConnectionPtr& conn, int p) {
              Variant error;
              const bool ok = bus.UpdateActionRecord(std::string(s::kMainTablePrefix), "4", "2003-01-22",
                                                     std::to_string(p) + ".5", conn, &error);
              return ok ? CStr(error) : "false: " + CStr(error);
            }),
            0);
  Variant error;
  RecordsetPtr rs = r.bus().GetActionRecord(std::string(s::kMainTablePrefix), "BOOKMARK", "4", r.conn(), false, &error);
  ASSERT_TRUE(rs && !rs->Eof()) << CStr(error);
  std::set<std::string> written;
  for (int p = 0; p < kProcesses; ++p) written.insert(std::to_string(p) + ".5");
  EXPECT_TRUE(written.count(Trim(FieldText(rs->Collect(Variant("act_hours_spent"))))));
}

}  // namespace
}  // namespace nw::test
