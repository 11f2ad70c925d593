#pragma once
// How the engine cuts Windows-1252 text into words and turns a word into index terms. The
// indexer, the query parser and the hit marker all use these, so they always agree.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nw::fulltext {

// Longer words are kept in the text but never indexed, as no one searches for them.
constexpr std::size_t kMaxWordLength = 64;
// Stemmed terms carry this prefix, so one index serves both find modes.
constexpr char kStemPrefix = 'Z';

struct WordSpan {
  std::size_t begin;
  std::size_t length;
};

// Letters and digits of Windows-1252.
bool IsWordByte(unsigned char c);

// The maximal runs of word bytes in text, in order.
std::vector<WordSpan> Words(std::string_view text);

// The first run of word bytes at or after *pos, moving *pos past it; none at the end.
std::optional<WordSpan> NextWord(std::string_view text, std::size_t* pos);

// The word lower-cased and converted to UTF-8: the term for "words as typed".
std::string Term(std::string_view word);

// The English stem of a term with kStemPrefix: the term for conflated word forms.
std::string StemTerm(const std::string& term);

}  // namespace nw::fulltext
