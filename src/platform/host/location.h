#pragma once
// The current directory that the component's methods set, kept per thread: the process's
// working directory is never changed, so one thread's open cannot redirect another thread's
// relative file access. Each thread's location starts at the process's working directory.
#include <string>
#include <string_view>

namespace nw::host {

// The thread's current directory, a local absolute path.
std::string CurrentLocation();

// Makes dir (a product path, relative ones taken from the current location) the thread's
// current directory. Error 76 when it names no existing folder; the location is unchanged.
void ChangeLocation(std::string_view dir);

// A product path as the local path to open: "\" becomes "/", a drive is dropped, and a
// relative path is resolved against the thread's location. Empty stays empty.
std::string ResolvedLocalPath(std::string_view product_path);

}  // namespace nw::host
