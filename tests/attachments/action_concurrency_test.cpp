// Completing one action from several processes at once activates each follower once and mails
// each due notice once; an activation in which no follower could be activated answers False.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "attachments/action_fixture.h"
#include "platform/transfer/servers.h"
#include "tools/sample_registry.h"

namespace nw::test {
namespace {

namespace s = tools::sample;
const std::string kMainDir(s::kMainDbDir);
const std::string kMain(s::kMainPrefix);

constexpr int kCompletingProcesses = 8;

// Forks kCompletingProcesses children that each complete the sample's action 1 on a connection of their
// own; they are released together once all are ready. Answers how many answered True.
int CompleteFromChildren() {
  int ready[2], go[2];
  if (::pipe(ready) != 0 || ::pipe(go) != 0) return -1;
  std::vector<pid_t> children;
  for (int i = 0; i < kCompletingProcesses; ++i) {
    const pid_t child = ::fork();
    if (child < 0) break;
    if (child == 0) {
      ::close(go[1]);
      int code = 2;
      try {
        BusLogic bus;
        auto conn = std::make_shared<ado::Connection>();
        conn->Open(bus.GetConnectionString());
        char byte = 'r';
        (void)!::write(ready[1], &byte, 1);
        (void)!::read(go[0], &byte, 1);  // returns when the parent closes its end
        Variant error;
        code = bus.UpdateActionRecord(std::string(s::kMainTablePrefix), std::to_string(s::kActionCompleted),
                                      std::string(s::kActionCompletedOn), "1.0", conn, &error)
                   ? 0
                   : 1;
      } catch (...) {
      }
      ::_exit(code);
    }
    children.push_back(child);
  }
  ::close(ready[1]);
  ::close(go[0]);
  char byte;
  for (size_t i = 0; i < children.size() && ::read(ready[0], &byte, 1) == 1; ++i) {
  }
  ::close(ready[0]);
  ::close(go[1]);
  int answered_true = 0;
  for (pid_t child : children) {
    int status = 0;
    if (::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0) ++answered_true;
  }
  return answered_true;
}

TEST(ActionActivationOnce, ConcurrentCompletionsSendEachDueNoticeOnce) {
  SmtpServer smtp;
  ActionRegistry r;
  r.SetRelayPort(smtp.port());

  EXPECT_EQ(CompleteFromChildren(), kCompletingProcesses);

  // Followers 2 and 3 have officers with addresses; 6's officer has no AO record.
  std::vector<std::string> recipients;
  for (const ReceivedMail& m : smtp.messages())
    recipients.insert(recipients.end(), m.recipients.begin(), m.recipients.end());
  std::sort(recipients.begin(), recipients.end());
  EXPECT_EQ(recipients, (std::vector<std::string>{std::string(s::kAoSmithEmail), std::string(s::kAoBossEmail)}));
  for (int follower : {s::kActionDueAfterWeekend, s::kActionDueSameDay, s::kActionOfficerWithoutAo})
    EXPECT_EQ(r.Dates(kMainDir, kMain, follower).activated, s::kActionCompletedOn) << follower;
}

// One follower activated is enough for True (the others are logged); none is False with why.
TEST(ActionActivationOutcome, FalseWhenNoFollowerCouldBeActivated) {
  ActionRegistry r;
  r.SetRelayPort(UnusedLoopbackPort());
  r.Load(R"(
@loc data\main ABC
@bm 401
FACT 28/4=d:2003-01-24 143/4=d:2003-01-01 167/8=n:0
@bm 402
FACT 0/20=LOCKED 147/4=01 20/4=n:1 33/70=First 103/30=AO2 133/10=AO1 143/4=d: 24/4=d: 167/8=n:401 175/3=n:1
)");
  FactLock lock(r.reg().dir(), kMainDir, kMain, 402);
  std::string error;
  EXPECT_FALSE(r.Complete(s::kMainTablePrefix, "401", "2003-01-24", &error));
  EXPECT_EQ(error,
            "VestrolaNW error: 70 QuorvixNWBO UpdateActionRecord:No action following the action with bookmark 401 "
            "could be activated; the action with bookmark 402 stays waiting: its locked read answered status 84");
  EXPECT_EQ(r.Dates(kMainDir, kMain, 402), (ActionDates{"", ""}));
}

}  // namespace
}  // namespace nw::test
