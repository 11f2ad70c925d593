#pragma once
// Windows-1252 texts (the component's) to and from UTF-8 (the human-facing edges).
#include <string>
#include <string_view>

namespace nw {

std::string Cp1252ToUtf8(std::string_view text);
// One character: its Unicode code point (the five unassigned bytes keep their own value).
char32_t Cp1252CodePoint(unsigned char c);
// One character's UTF-8 bytes, appended to out.
void AppendCp1252AsUtf8(unsigned char c, std::string& out);
// Letter case of one character, over the code page's letters (not only ASCII).
unsigned char UpperCp1252(unsigned char c);
unsigned char LowerCp1252(unsigned char c);
// Characters with no Windows-1252 form become "?".
std::string Utf8ToCp1252(std::string_view text);

}  // namespace nw
