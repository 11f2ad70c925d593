#pragma once
// Word splitting shared by the index builder, searches and row checks: runs of letters and
// digits (Windows-1252), folded to upper case and cut to the indexed word length.
#include <string>
#include <string_view>
#include <vector>

namespace nw::wordindex {

inline constexpr size_t kMaxWordLength = 20;

struct Token {
  std::string word;
  bool prefix = false;  // written with a trailing "*"
};

// With allow_prefix, a "*" right after a word marks a prefix search.
std::vector<Token> Tokenize(std::string_view text, bool allow_prefix = false);

// A configured word (stop or important word): trimmed, folded, cut; "" when blank.
std::string NormalizeWord(std::string_view word);

}  // namespace nw::wordindex
