#pragma once
// The settings-file reader, with the platform's lookup rules: section and key names ignore
// letter case; a missing file, section or key gives the default; the value loses its
// surrounding blanks and one pair of matching surrounding quotes; nothing after a ";" is
// taken for a comment; the answer is cut to the caller's buffer (size - 1 characters).
#include <cstddef>
#include <string>
#include <string_view>

namespace nw::host {

// file is a product path ("\" allowed). The default loses its trailing blanks, as the
// platform copies it into the same buffer.
std::string GetPrivateProfileString(std::string_view section, std::string_view key, std::string_view default_value,
                                    size_t buffer_size, std::string_view file);

}  // namespace nw::host
