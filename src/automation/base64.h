#pragma once
// The component's printable code for texts: Base64's 6-bit grouping over the component's
// own 64-character alphabet, short input padded with blanks instead of "=", and the decoded
// text trimmed of blanks at both ends. Characters are their 8-bit codes.
#include <string>
#include <string_view>

namespace nw {

// Value of a code character = its position in this table.
inline constexpr std::string_view kBase64Alphabet =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-_";

// 4 code characters per 3 bytes, the text first padded with blanks to a multiple of 3.
std::string Base64Encode(std::string_view text);
// The inverse: missing characters (to a multiple of 4) and characters outside the
// alphabet count as 63; the result is trimmed of blanks.
std::string Base64Decode(std::string_view code);

}  // namespace nw
