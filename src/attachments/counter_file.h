#pragma once
// The counter file "ids" of an image store: its first 8 bytes are 8 ASCII digits, the number n
// of files stored so far (bytes after them, such as a line end, are ignored). Readers that
// only predict the next name take a shared lock on the file, so they never see a half-written
// number; a reservation holds the exclusive lock from reading n to writing n + 1, so two
// stores never get the same name, and a name that is in use already (a stored file of that
// number, or one the caller knows of) is passed over. The locks are flock() locks on a descriptor each call opens
// itself, so they also keep the threads of one process apart.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "attachments/image_store.h"

namespace nw {

inline constexpr int32_t kFullCounter = 99999999;

// root & "\ids".
std::string CounterPath(std::string_view root);

// The counter under a shared lock. Raises 53 when the file is missing and 13 when its first
// 8 bytes are not 8 digits.
int32_t ReadCounter(std::string_view counter_path);

// A stored file as a reservation made it.
struct ReservedFile {
  int32_t number = 0;        // the counter value the name came from; the file now holds number + 1
  StoredFileName name;
  std::string final_path;    // root\folder\file.EXT, which the file takes once its rows are committed
  std::string staging_path;  // final_path & StagingSuffix(): the upload until then

  std::string suffix() const;  // the staging suffix its staging name ends in
};

// The name of a stored file's copy that ends in a staging suffix, beside it (in the image store,
// the secure folder or on the FTP store): path & suffix, or, where that would pass the name
// limit of a folder entry, path without its extension & suffix (the number is held all the same).
std::string StagingName(std::string_view path, std::string_view suffix);

// Seconds since 1970 as staging names give and read them; tests shift it to play a process
// whose clock is ahead.
int64_t StagingClock();
void SetStagingClockShiftForTests(int64_t seconds);

// A temporary name's tail for a stored file, unique to this process and call:
// host::kCopyMarker & seconds since 1970 & "-" & process id & "-" & a running number.
std::string StagingSuffix();

// Whether a name holding a staging suffix was made more than max_age_seconds ago. Names
// that hold no readable time answer false.
bool StagedLongAgo(std::string_view name, int64_t max_age_seconds);

// Whether a file called entry (no folder) has name's number, whatever its extension (staging
// copies included).
bool HasNumberOf(std::string_view entry, const StoredFileName& name);

// Whether the image store at root holds a file of name's number (HasNumberOf). The secure
// folder is such a root too.
bool NumberInUse(std::string_view root, const StoredFileName& name);

// The names one folder of another store holds (the FTP store's), asked with no lock held:
// the listing is a network step, and no other process may wait on it.
using ListedNames = std::function<std::vector<std::string>(const std::string& folder)>;

// Reserves the next stored file of the image store at root for a client's file name: under
// the counter's exclusive lock it reads n, passes over every number in use (NumberInUse,
// taken(name) when given, or a name of its folder that listed gave, HasNumberOf), creates the
// folder of the name when missing, calls stage(staging path) to copy the upload there, and,
// when stage answers true, writes the number after the name's; then the lock goes. listed is
// asked before the lock, for the folder the counter names then; when the lock finds the
// counter in a folder not listed yet, it lets go, lists that one and locks again. Answers
// nullopt, leaving the counter as it was, when stage answers false. Raises (writing nothing)
// for a refused extension (before the counter is touched), a counter that ReadCounter would
// refuse, a full store (n = 99999999) or a folder that cannot be made; whatever stage, taken
// or listed raises passes through with the counter unchanged.
// The staging name ends in suffix, a fresh StagingSuffix() when it is empty.
std::optional<ReservedFile> ReserveStoredFile(std::string_view root, std::string_view client_file_name,
                                              const std::function<bool(const std::string&)>& stage,
                                              const std::function<bool(const StoredFileName&)>& taken = {},
                                              const std::string& suffix = "", const ListedNames& listed = {});

}  // namespace nw
