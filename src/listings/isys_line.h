#pragma once
// A document line as the full-text engine hands it over (up to 256 characters with line
// codes) turned into HTML, hits marked.
#include <cstdint>
#include <string>
#include <string_view>

namespace nw {

// Code 1 a blank, 3 bold, 4 italic, 5 underline, 6 a hit, 2 the end of a marked run (the
// closing tags of every run opened so far on the line, written again at each later code 2);
// NUL and the other codes below 32 are dropped; "&", "<", ">" are escaped. On line 1 a
// backslash as the first text character is dropped.
std::string FormatISYSLine(std::string_view line, int32_t line_no);

}  // namespace nw
