#pragma once
// The temporary names a fetch (copySecureAttachment) writes beside its destination. Each carries
// the fetching process's id and start time, so a later fetch into the same folder knows what a
// killed fetch left (its process gone, or its id since given to another process) and removes
// it, never what a running fetch writes.
#include <string>
#include <string_view>

namespace nw {

// A fresh temporary name for the destination local (a product path): local &
// ".nwcopy-fetch-PID-START-N", or that tail alone in local's folder where local's name leaves no
// room for it and for the temporary name of a copy into it.
std::string FetchTemporaryName(std::string_view local);

// Removes from the folder of local the files of fetches whose process is gone: their temporary
// names and those of the copies into them (".part", ".part-PID-N", ".nwcopy-XXXXXX" after it).
// Never raises.
void RemoveDeadFetchCopies(std::string_view local);

}  // namespace nw
