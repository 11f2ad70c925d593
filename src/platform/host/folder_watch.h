#pragma once
// A cheap "has any of these files changed?" for values read from small files on every call.
// Entries are watched through the kernel's change notices (one notice queue per process),
// read by a watcher thread as they come, so asking is one atomic load: no system call, no
// lock, no file access. A caller takes the generation, then registers the folder and the
// entry names it reads, reads its files and keeps what it read together with that
// generation; while Generation() answers the same number, no watched entry has been written,
// replaced, removed, renamed or had its mode changed (nor has a watched folder itself gone)
// as far as the notices read so far tell. Other files in the folders are not watched. A
// change made by this process is seen at once after SettleWatches(); one made elsewhere as
// soon as the watcher thread has read its notice. A folder or entry that cannot be watched
// answers false, and the caller then reads its files every time. A forked child starts over:
// its first generation differs from what its parent kept, and it watches with a queue and a
// thread of its own.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace nw::host {

// Watches the local folder `folder` and its entries `names` (files or folders, which must
// exist); false when one cannot be watched: a link, a missing entry, no notices. Watches
// never stop; a replaced entry is watched again by the next call.
bool WatchFolder(const std::string& folder, std::initializer_list<std::string_view> names);

// The count of changes seen so far to any watched entry. Thread-safe; one atomic load.
uint64_t WatchGeneration();

// Reads the notices queued so far on the caller's thread: the kernel queues a notice during
// the call that makes the change, so after a change this process made, the next
// WatchGeneration() reflects it.
void SettleWatches();

}  // namespace nw::host
