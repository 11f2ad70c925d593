/*
 * Cuts Windows-1252 text into runs of word bytes and turns a run into index terms. NextWord does
 * the scanning and Words repeats it to the end of the text; the bytes of a span go through Term,
 * whose result StemTerm then stems.
 */
#include "platform/fulltext/words.h"

#include <xapian.h>

#include "automation/encoding.h"

namespace nw::fulltext {

bool IsWordByte(unsigned char c) {
  if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
  switch (c) {
    case 0x83: case 0x8A: case 0x8C: case 0x8E: case 0x9A: case 0x9C: case 0x9E: case 0x9F:
    case 0xAA: case 0xB5: case 0xBA:
      return true;
    default:
      // 0xD7 and 0xF7 are the multiplication and division signs, which sit among the accented
      // letters.
      return c >= 0xC0 && c != 0xD7 && c != 0xF7;
  }
}

std::optional<WordSpan> NextWord(std::string_view text, std::size_t* pos) {
  std::size_t i = *pos;
  while (i < text.size() && !IsWordByte(static_cast<unsigned char>(text[i]))) ++i;
  if (i == text.size()) {
    *pos = i;
    return std::nullopt;
  }
  std::size_t start = i;
  while (i < text.size() && IsWordByte(static_cast<unsigned char>(text[i]))) ++i;
  *pos = i;
  // For "a-bc" with *pos at 1, the span has begin 2 and length 2, and *pos becomes 4.
  return WordSpan{start, i - start};
}

std::vector<WordSpan> Words(std::string_view text) {
  std::vector<WordSpan> words;
  std::size_t pos = 0;
  while (std::optional<WordSpan> w = NextWord(text, &pos)) words.push_back(*w);
  return words;
}

std::string Term(std::string_view word) {
  std::string term;
  term.reserve(word.size());
  for (char c : word) AppendCp1252AsUtf8(LowerCp1252(static_cast<unsigned char>(c)), term);
  return term;
}

std::string StemTerm(const std::string& term) {
  // A stemmer keeps working state, so each thread has its own.
  thread_local Xapian::Stem stemmer("english");
  // Exact terms are lower-cased, so none starts with the capital prefix: "running" gives "Zrun".
  return kStemPrefix + stemmer(term);
}

}  // namespace nw::fulltext
