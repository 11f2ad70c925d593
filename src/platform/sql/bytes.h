#pragma once
// Byte-level text helpers shared by the front ends and the engine functions. Texts are
// Windows-1252 bytes; hex text is two upper-case digits per byte.
#include <optional>
#include <string>
#include <string_view>

namespace nw::sql {

std::string HexEncode(std::string_view bytes);

// Decodes hex digits of either case; an odd count reads as if led by a zero.
// nullopt when a character is not a hex digit.
std::optional<std::string> HexDecode(std::string_view hex);

}  // namespace nw::sql
