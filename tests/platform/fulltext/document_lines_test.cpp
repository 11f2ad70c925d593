/*
 * Checks how MarkedLines cuts a document's text into lines of at most 255 bytes and puts codes
 * around the words a search hit. The tests fill a HitPattern with words, prefixes, phrases or
 * stems and compare the result with literals built by Hit. The codes count towards a line's
 * length, so several cases sit right at the limit. Two tests join the pieces again to show that
 * wrapping loses no byte.
 */
#include "platform/fulltext/document_lines.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "platform/fulltext/records.h"

namespace nw::fulltext {
namespace {

std::string Hit(std::string_view word) { return kHitStart + std::string(word) + kRunEnd; }

std::string WithoutCodes(std::string text) {
  text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == kHitStart || c == kRunEnd; }), text.end());
  return text;
}

TEST(DocumentLinesTest, LineEndsAndControlBytes) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"", {}},
      {"one", {"one"}},
      {"one\n", {"one"}},
      {"one\r\ntwo\r\n", {"one", "two"}},
      {"one\n\n\nfour", {"one", "", "", "four"}},
      {"a\tb\fc\x01" "d\x06" "e\x02", {"a b c d e "}},  // no text byte can pose as a line code
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(MarkedLines(text, {}), expected) << text;
  }
}

TEST(DocumentLinesTest, WrapsAtTheLastBlankThatFits) {
  std::string line;
  for (int i = 0; i < 100; ++i) line += "abcdefghi ";  // 1000 bytes
  std::vector<std::string> lines = MarkedLines(line, {});
  ASSERT_EQ(lines.size(), 4u);
  for (const std::string& piece : lines) {
    EXPECT_EQ(piece.size(), 250u);  // 25 words; the 26th would need 259 bytes
    EXPECT_EQ(piece.back(), ' ');
  }
  // The blank at a wrap stays at the end of its line, so joining the pieces restores the text
  // exactly.
  EXPECT_EQ(lines[0] + lines[1] + lines[2] + lines[3], line);
}

TEST(DocumentLinesTest, CutsWordsLongerThanALine) {
  std::string giant(600, 'x');
  // The giant word starts a line of its own and is cut by length alone: 600 = 255 + 255 + 90.
  EXPECT_EQ(MarkedLines("ab " + giant, {}),
            std::vector<std::string>({"ab ", std::string(255, 'x'), std::string(255, 'x'), std::string(90, 'x')}));
  // Such a word is never indexed, so it is never a hit either.
  HitPattern hits;
  hits.prefixes.push_back("x");
  EXPECT_EQ(MarkedLines(giant, hits)[0], std::string(255, 'x'));
  EXPECT_EQ(MarkedLines("xx", hits)[0], Hit("xx"));
}

TEST(DocumentLinesTest, TwoHitsOnOneLineAndHitsAtTheWrap) {
  HitPattern hits;
  hits.words = {"fox"};
  EXPECT_EQ(MarkedLines("The Fox and the fox.", hits), std::vector<std::string>({"The " + Hit("Fox") + " and the " + Hit("fox") + "."}));

  // 252 bytes, then a hit that fits only without its codes: it moves to the next line whole.
  std::string line = std::string(251, 'a') + " fox fox";
  std::vector<std::string> lines = MarkedLines(line, hits);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], std::string(251, 'a') + " ");
  EXPECT_EQ(lines[1], Hit("fox") + " " + Hit("fox"));
  EXPECT_EQ(WithoutCodes(lines[0] + lines[1]), line);
}

TEST(DocumentLinesTest, PhrasesMarkOnlyWhereTheyStand) {
  HitPattern hits;
  hits.phrases = {{"new", "york"}};
  // A line end or a comma between the two words does not break the phrase, but their order counts.
  EXPECT_EQ(MarkedLines("New\nYork is new, York", hits),
            std::vector<std::string>({Hit("New"), Hit("York") + " is " + Hit("new") + ", " + Hit("York")}));
  EXPECT_EQ(MarkedLines("york new", hits), std::vector<std::string>({"york new"}));
}

TEST(DocumentLinesTest, StemsMatchWordForms) {
  HitPattern hits;
  // The stem carries a Z in front, as Xapian's stemmed terms do. "ran" stems to itself, so it
  // stays unmarked.
  hits.stems = {"Zrun"};
  EXPECT_EQ(MarkedLines("He runs, running; ran.", hits), std::vector<std::string>({"He " + Hit("runs") + ", " + Hit("running") + "; ran."}));
}

}  // namespace
}  // namespace nw::fulltext
