#pragma once
// Windows-1252 texts (the component's) to and from UTF-8 (the human-facing edges).
#include <optional>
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
// Characters with no Windows-1252 form become "?", and so does each invalid UTF-8 sequence
// (an overlong form, a surrogate, a cut sequence, a stray byte: one "?" per maximal invalid
// subpart); the bytes after a bad one are read on their own.
std::string Utf8ToCp1252(std::string_view text);

// The first character of UTF-8 text that Windows-1252 lacks: its code point and its bytes as
// they stand in text. Invalid sequences are not characters: they are passed over.
struct LackingCharacter {
  char32_t code_point;
  std::string utf8;
};
std::optional<LackingCharacter> FirstLackingCp1252(std::string_view text);

}  // namespace nw
