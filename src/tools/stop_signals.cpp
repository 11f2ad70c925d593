#include "tools/stop_signals.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <system_error>
#include <thread>

#include "automation/activation.h"

namespace nw::tools {
namespace {

std::atomic<int> g_stop{0};

}  // namespace

void WatchStopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGHUP);
  sigaddset(&set, SIGQUIT);
  // A write to a closed pipe fails with EPIPE instead, and the writer stops after its call.
  ::signal(SIGPIPE, SIG_IGN);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  try {
    std::thread([set] {
      for (;;) {
        int sig = 0;
        if (sigwait(&set, &sig) != 0) continue;
        int none = 0;
        if (!g_stop.compare_exchange_strong(none, sig)) ::_exit(128 + sig);
        // A read has nothing to lose: it stops now; a write runs on to its commit.
        if (sig == SIGTERM || sig == SIGINT) StopServerReads();
      }
    }).detach();
  } catch (const std::system_error&) {
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);  // no thread to wait: the signals end the run as before
  }
}

int StopSignal() { return g_stop.load(); }

}  // namespace nw::tools
