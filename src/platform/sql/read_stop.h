#pragma once
// A process that is asked to end stops what it is only reading: a statement of a call that has
// begun no write fails with the provider's "Operation canceled"; a call that has begun writing
// runs on and commits. Nothing resumes reading: the process is ending.
#include <cstdint>

namespace nw::sql {

// From then on every statement that only reads stops at its next check (a few thousand engine
// steps). One lock-free store: safe in a signal handler.
void StopReads() noexcept;

// Whether StopReads was called.
bool ReadsStopped() noexcept;

// Marks the call by name under way on this thread as one that writes: its reads run on.
void NoteWrite() noexcept;

// Whether the statement now running on this thread is to stop: reads are stopped and the call
// under way has begun no write. A yes counts the read as canceled.
bool StopThisRead() noexcept;

// How many reads were stopped, so a host that is ending says a read was canceled only when one was.
uint64_t ReadsCanceled() noexcept;

// Marks the call by name under way on this thread as stopped: one of its reads was cancelled.
// Whatever a failure handler of that step made of it, the call writes nothing from then on.
void NoteCanceled() noexcept;

// Whether the call by name under way on this thread had a read cancelled (NoteCanceled).
bool CallCanceled() noexcept;

}  // namespace nw::sql
