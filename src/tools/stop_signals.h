#pragma once
// SIGTERM, SIGINT, SIGHUP and SIGQUIT end nwcall as a finished run ends: the call under way completes (after
// SIGTERM or SIGINT, what it is only reading is canceled: automation/activation.h), no
// further call starts, the objects are released (their connections closed, the record store's
// write-ahead logs moved into its files) and the status is 128 plus the signal. A second
// signal ends the process at once. No handler runs: one thread waits for the signals.

namespace nw::tools {

// Blocks the four signals in the calling thread, and so in every thread started after it, and
// starts the thread that waits for them; SIGPIPE is ignored, so that a write to a closed pipe
// fails and the writer can stop as it stops for the others. Call before anything else starts a thread.
void WatchStopSignals();

// The signal that asked the run to stop, or 0.
int StopSignal();

}  // namespace nw::tools
