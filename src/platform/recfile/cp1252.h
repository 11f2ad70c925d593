#pragma once
// Letter tests and upper-case folding over Windows-1252 bytes, shared by keys and the word index.
#include <string>
#include <string_view>

namespace nw::recfile {

unsigned char FoldUpper(unsigned char c);
bool IsLetterOrDigit(unsigned char c);
std::string FoldUpper(std::string_view text);

}  // namespace nw::recfile
