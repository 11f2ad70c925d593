/*
 * Turns free text into index words and brings single configured words to the same form, so that
 * the two can be compared: both are folded to upper case and cut at kMaxWordLength.
 */
#include "platform/wordindex/tokenize.h"

#include "platform/recfile/cp1252.h"

namespace nw::wordindex {

using recfile::FoldUpper;
using recfile::IsLetterOrDigit;

std::vector<Token> Tokenize(std::string_view text, bool allow_prefix) {
  std::vector<Token> out;
  size_t i = 0;
  while (i < text.size()) {
    if (!IsLetterOrDigit(static_cast<unsigned char>(text[i]))) {
      ++i;
      continue;
    }
    Token t;
    while (i < text.size() && IsLetterOrDigit(static_cast<unsigned char>(text[i]))) {
      // Characters past the limit are still consumed, so a run of 25 letters gives one word of 20,
      // not a second one of 5.
      if (t.word.size() < kMaxWordLength) {
        t.word += static_cast<char>(FoldUpper(static_cast<unsigned char>(text[i])));
      }
      ++i;
    }
    if (allow_prefix && i < text.size() && text[i] == '*') {
      t.prefix = true;
      ++i;
    }
    out.push_back(std::move(t));
  }
  return out;
}

std::string NormalizeWord(std::string_view word) {
  size_t b = word.find_first_not_of(' ');
  if (b == std::string_view::npos) return "";
  size_t e = word.find_last_not_of(' ');
  std::string w = recfile::FoldUpper(word.substr(b, e - b + 1));
  if (w.size() > kMaxWordLength) w.resize(kMaxWordLength);
  return w;
}

}  // namespace nw::wordindex
