#pragma once
// A process known beyond its id, which the kernel hands out again once the process is gone: its
// id and the time it started, in clock ticks since the machine booted, which no setting of the
// clock changes. Only processes of this machine's (and this process-id namespace's) are known.
#include <sys/types.h>

#include <cstdint>

namespace nw::host {

struct ProcessStamp {
  pid_t pid = 0;
  std::uint64_t start = 0;  // clock ticks after boot
};

// This process's stamp.
ProcessStamp ThisProcess();

// Whether the stamped process is gone: no process has its id, or the one that has it started at
// another time. One that cannot be looked at (another user's where /proc hides it) is not gone.
bool ProcessGone(const ProcessStamp& process);

}  // namespace nw::host
