#pragma once
// The component's folders and the product's path forms. The component composes paths with
// "\" as the product did; ToLocalPath turns one into a Linux path where a file is opened.
#include <string>
#include <string_view>

namespace nw::host {

// The component's directory without a trailing separator: NW_APP_PATH when set, else the
// folder of the library (or program) that holds this code.
std::string ComponentDir();
// The system directory: NW_SYSTEM_DIR when set, else "/etc".
std::string SystemDir();
// "\" becomes "/"; a leading drive ("C:") is dropped, since it only marks an absolute path.
std::string ToLocalPath(std::string_view product_path);
// Whether a product path names a drive or is absolute.
bool HoldsDrive(std::string_view product_path);

}  // namespace nw::host
