/*
 * Splits a text into words, flags those the hit pattern matches, then walks the text line by line
 * and feeds words and the gaps between them to a wrapper that fills the display lines. Words and
 * flags are parallel over the whole text, so one word index runs through both while the lines go
 * by. The wrapper is flushed at the end of each text line, which keeps empty lines.
 */
#include "platform/fulltext/document_lines.h"

#include <algorithm>
#include <unordered_map>

#include "platform/fulltext/records.h"
#include "platform/fulltext/words.h"

namespace nw::fulltext {

namespace {

// A hit with its two codes always fits on a line of its own.
static_assert(kMaxWordLength + 2 <= kMaxLineLength);

// Returns one flag per word. Exact words, stems and prefixes are tried word by word; phrases need
// neighbouring terms and so run afterwards over the finished term list.
std::vector<bool> HitFlags(std::string_view text, const std::vector<WordSpan>& words,
                           const HitPattern& hits) {
  std::vector<bool> flags(words.size(), false);
  bool need_terms = !hits.words.empty() || !hits.stems.empty() || !hits.prefixes.empty() ||
                    !hits.phrases.empty();
  if (!need_terms) return flags;
  std::vector<std::string> terms(words.size());
  std::unordered_map<std::string, std::string> stems;
  for (std::size_t i = 0; i < words.size(); ++i) {
    // An overlong word keeps an empty term but still takes its place, so the words on either side
    // of it do not become neighbours for a phrase.
    if (words[i].length > kMaxWordLength) continue;
    std::string& term = terms[i];
    term = Term(text.substr(words[i].begin, words[i].length));
    bool hit = hits.words.count(term) > 0;
    if (!hit && !hits.stems.empty()) {
      auto found = stems.find(term);
      if (found == stems.end()) found = stems.emplace(term, StemTerm(term)).first;
      hit = hits.stems.count(found->second) > 0;
    }
    for (std::size_t p = 0; !hit && p < hits.prefixes.size(); ++p) hit = term.starts_with(hits.prefixes[p]);
    flags[i] = hit;
  }
  for (const std::vector<std::string>& phrase : hits.phrases) {
    if (phrase.empty() || phrase.size() > terms.size()) continue;
    // A match may span a line end, since the terms cover the whole text. With 5 terms and a phrase
    // of 2, i runs from 0 to 3.
    for (std::size_t i = 0; i + phrase.size() <= terms.size(); ++i) {
      if (std::equal(phrase.begin(), phrase.end(), terms.begin() + static_cast<std::ptrdiff_t>(i))) {
        std::fill_n(flags.begin() + static_cast<std::ptrdiff_t>(i), phrase.size(), true);
      }
    }
  }
  return flags;
}

char Shown(char c) { return static_cast<unsigned char>(c) < ' ' ? ' ' : c; }

// Fills display lines of one text line, wrapping at kMaxLineLength.
class LineWrapper {
 public:
  explicit LineWrapper(std::vector<std::string>* lines) : lines_(lines) {}

  // Blanks and punctuation may be split anywhere.
  void Gap(std::string_view bytes) {
    for (char c : bytes) {
      if (current_.size() == kMaxLineLength) Flush();
      current_.push_back(Shown(c));
    }
  }

  void Word(std::string_view word, bool hit) {
    std::size_t codes = hit ? 2 : 0;
    // The two codes count towards the length: a hit that would fit bare but not framed moves whole
    // to the next line.
    if (current_.size() + word.size() + codes > kMaxLineLength) {
      if (!current_.empty()) Flush();
      // Only a word longer than a line is cut; such a word is never indexed, so never a hit.
      while (word.size() > kMaxLineLength) {
        current_.append(word.substr(0, kMaxLineLength));
        Flush();
        word.remove_prefix(kMaxLineLength);
      }
    }
    Append(word, hit);
  }

  void Flush() {
    lines_->push_back(std::move(current_));
    // A moved-from string has an unspecified value, and current_ is filled again after a wrap.
    current_.clear();
  }

 private:
  void Append(std::string_view word, bool hit) {
    if (hit) current_.push_back(kHitStart);
    current_.append(word);
    if (hit) current_.push_back(kRunEnd);
  }

  std::vector<std::string>* lines_;
  std::string current_;
};

}  // namespace

std::vector<std::string> MarkedLines(std::string_view text, const HitPattern& hits) {
  std::vector<WordSpan> words = Words(text);
  std::vector<bool> flags = HitFlags(text, words, hits);
  std::vector<std::string> lines;
  std::size_t next_word = 0;
  std::size_t start = 0;
  // The text "a\r\n\r\nb" gives three lines: "a", an empty one and "b". A final line end adds no
  // further line, and empty text gives none.
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    std::size_t stop = end == std::string_view::npos ? text.size() : end;
    std::size_t content_end = stop;
    if (content_end > start && text[content_end - 1] == '\r') --content_end;
    LineWrapper wrapper(&lines);
    std::size_t pos = start;
    while (next_word < words.size() && words[next_word].begin < content_end) {
      const WordSpan& w = words[next_word];
      wrapper.Gap(text.substr(pos, w.begin - pos));
      wrapper.Word(text.substr(w.begin, w.length), flags[next_word]);
      pos = w.begin + w.length;
      ++next_word;
    }
    wrapper.Gap(text.substr(pos, content_end - pos));
    wrapper.Flush();
    // A word cannot hold '\r', so none lies between content_end and the line's end.
    start = stop + 1;
  }
  return lines;
}

}  // namespace nw::fulltext
