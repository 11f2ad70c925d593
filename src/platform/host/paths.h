#pragma once
// The component's folders and its path forms. Paths stored in the registry and passed by
// callers use "\" and drive letters, so the component composes them that way too and
// ToLocalPath turns one into a Linux path only where a file is opened.
#include <string>
#include <string_view>

namespace nw::host {

// The component's directory as a Linux path, absolute and without a trailing separator:
// NW_APP_PATH when set (a relative one taken from the working folder), else the folder of the
// library (or program) that holds this code.
std::string LocalComponentDir();
// The same folder as the component's text (its UTF-8 letters in the code page, Windows-1252),
// the form of the paths it composes and answers; a letter the code page lacks becomes "?".
std::string ComponentDir();
// The system directory as the component's text: NW_SYSTEM_DIR when set, else "/etc".
std::string SystemDir();
// "\" becomes "/"; a leading drive ("C:") is dropped, since it only marks an absolute path.
// A path under the component's or the system directory gets that folder's Linux name back;
// every other byte stays as the product wrote it.
std::string ToLocalPath(std::string_view product_path);
// A Linux path (UTF-8) as the component's text, for an answer or a message that names it.
std::string LocalPathAsText(std::string_view local_path);
// ToLocalPath, then each part that names nothing as given takes the name of an entry of its
// folder that differs only in letter case, as the Windows host would find it (the first one
// met when several do). From the first part that matches nothing on, the path stays as given.
std::string LocalPathAnyCase(std::string_view product_path);
// Whether a product path names a drive or is absolute.
bool HoldsDrive(std::string_view product_path);

}  // namespace nw::host
