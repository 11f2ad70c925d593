#include <gtest/gtest.h>

#include <set>

#include "automation/base64.h"
#include "automation/convert.h"
#include "calvexinary/error.h"

namespace nw {
namespace {

using namespace std::string_literals;

// Stored codes must read the same from release to release: the 64 characters are written
// out here, not taken from the constant under test.
TEST(Base64, OwnAlphabetOfSixtyFourPrintableCharacters) {
  const std::string_view kStored = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-_";
  ASSERT_EQ(kStored.size(), 64u);
  EXPECT_EQ(std::set<char>(kStored.begin(), kStored.end()).size(), 64u);
  // Each character codes its position, both ways.
  for (size_t i = 0; i < 64; ++i) {
    std::string bytes = "\0\0"s + static_cast<char>(i);
    EXPECT_EQ(Base64Encode(bytes), "000"s + kStored[i]) << i;
    EXPECT_EQ(Base64Decode("000"s + kStored[i]), Trim("\0\0"s + static_cast<char>(i))) << i;
  }
}

TEST(Base64, KnownCodesAndLengths) {
  struct Case {
    std::string text, code;
  };
  const Case cases[] = {
      {"", ""},
      {"Man", "JM5k"},
      {"M", "JI0W"},              // padded with two blanks
      {"Ma", "JM4W"},             // and with one
      {"\xFF\xFF\xFF", "____"},   // high bytes are their 8-bit codes
      {"\0\0\0"s, "0000"},
  };
  for (const auto& c : cases) EXPECT_EQ(Base64Encode(c.text), c.code) << c.code;
  for (size_t n = 0; n < 10; ++n) EXPECT_EQ(Base64Encode(std::string(n, 'x')).size(), (n + 2) / 3 * 4);
}

TEST(Base64, RoundTripsLoseOnlyBlanksAtTheEnds) {
  std::string all;
  for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
  const std::pair<std::string, std::string> cases[] = {
      {"hello world", "hello world"}, {"  padded  ", "padded"}, {"a", "a"}, {"ab", "ab"},
      {"O'Brien & \xE9t\xE9", "O'Brien & \xE9t\xE9"}, {"tab\t", "tab\t"}, {all, all.substr(0, all.size())},
  };
  for (const auto& [text, back] : cases) EXPECT_EQ(Base64Decode(Base64Encode(text)), Trim(back)) << text;
}

TEST(Base64, DecodingTreatsMissingAndForeignCharactersAs63) {
  EXPECT_EQ(Base64Decode("JM5"), Base64Decode("JM5_"));
  EXPECT_EQ(Base64Decode("JM5="), Base64Decode("JM5_"));
  EXPECT_EQ(Base64Decode("JM5k"), "Man");
  EXPECT_EQ(Base64Decode("  "), Base64Decode("____"));
}

}  // namespace
}  // namespace nw
