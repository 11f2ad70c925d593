#pragma once
// Windows-1252 texts (the component's) to and from UTF-8 (the human-facing edges).
#include <string>
#include <string_view>

namespace nw {

std::string Cp1252ToUtf8(std::string_view text);
// Characters with no Windows-1252 form become "?".
std::string Utf8ToCp1252(std::string_view text);

}  // namespace nw
