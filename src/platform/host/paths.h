#pragma once
// The component's folders and its path forms. Paths stored in the registry and passed by
// callers use "\" and drive letters, so the component composes them that way too and
// ToLocalPath turns one into a Linux path only where a file is opened.
#include <string>
#include <string_view>

namespace nw::host {

// The component's directory, absolute and without a trailing separator: NW_APP_PATH when set
// (a relative one taken from the working folder), else the
// folder of the library (or program) that holds this code.
std::string ComponentDir();
// The system directory: NW_SYSTEM_DIR when set, else "/etc".
std::string SystemDir();
// "\" becomes "/"; a leading drive ("C:") is dropped, since it only marks an absolute path.
std::string ToLocalPath(std::string_view product_path);
// ToLocalPath, then each part that names nothing as given takes the name of an entry of its
// folder that differs only in letter case, as the Windows host would find it (the first one
// met when several do). From the first part that matches nothing on, the path stays as given.
std::string LocalPathAnyCase(std::string_view product_path);
// Whether a product path names a drive or is absolute.
bool HoldsDrive(std::string_view product_path);

}  // namespace nw::host
