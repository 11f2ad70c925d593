#pragma once
// A cheap "has any of these files changed?" for values read from small files on every call.
// Folders are watched through the kernel's change notices (one notice queue per process), so
// asking costs one non-blocking read and no file access. A caller registers the folder and
// the entry names it reads, takes the generation, reads its files and keeps what it read
// together with that generation; while Generation() answers the same number, no watched entry
// has been written, replaced, removed, renamed or had its mode changed since (nor has a
// watched folder itself gone). A folder that cannot be watched answers false, and the caller
// then reads its files every time.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace nw::host {

// Watches the entries `names` of the local folder `folder` (which must exist); false when it
// cannot be watched. Watching the same folder again adds names; it never stops.
bool WatchFolder(const std::string& folder, std::initializer_list<std::string_view> names);

// The count of changes seen so far to any watched entry. Thread-safe; no allocation once the
// watches are in place.
uint64_t WatchGeneration();

}  // namespace nw::host
