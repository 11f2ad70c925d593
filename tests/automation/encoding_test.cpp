#include <gtest/gtest.h>

#include "automation/encoding.h"

namespace nw {
namespace {

using namespace std::string_literals;

// Each invalid sequence is one "?" per maximal subpart, and what follows it is read on its own.
TEST(Utf8ToCp1252, ReadsInvalidSequencesStrictly) {
  struct Case {
    std::string utf8, text;
  };
  const Case cases[] = {
      {"plain \xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xC5\xA0", "plain \xE9t\xE9 \x80 \x8A"},  // été € Š
      {"\xC2\x81\xC2\x80", "\x81?"},  // an undefined byte stands for its own C1 point; U+0080 has none
      {"\xC4\x9F \xF0\x9F\x98\x80", "? ?"},                                      // ğ and 😀: not in it
      {"A\xC0\x80" "B\xC0\x8A" "C", "A??B??C"},                                  // overlong NUL and LF
      {"a\xC0\xAF" "b", "a??b"},                                                 // overlong "/"
      {"\xE0\x80\xAF|\xF0\x80\x80\xAF", "???|????"},                             // longer overlong forms
      {"donn\xE9" "es-comp", "donn?es-comp"},                                    // a Latin-1 byte
      {"\xED\xA0\x80|\xED\xBF\xBF", "???|???"},                                  // surrogates
      {"\xF4\x90\x80\x80|\xF5\x80|\xFF", "????|??|?"},                           // past U+10FFFF
      {"\xE2\x82" "x|\xF0\x9F\x98" "x|\xE2\x82", "?x|?x|?"},                     // cut sequences
      {"\x80\xBF" "x", "??x"},                                                   // stray continuations
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8ToCp1252(c.utf8), c.text) << c.utf8;
}

TEST(Utf8ToCp1252, NamesTheFirstCharacterTheCodePageLacks) {
  EXPECT_FALSE(FirstLackingCp1252("\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xC0\x80 \xED\xA0\x80"));  // invalid: not characters
  const auto lacking = FirstLackingCp1252("ok \xC4\x80\xC4\x82");
  ASSERT_TRUE(lacking);
  EXPECT_EQ(lacking->code_point, U'\u0100');
  EXPECT_EQ(lacking->utf8, "\xC4\x80");
  EXPECT_EQ(FirstLackingCp1252("\xF0\x9F\x98\x80")->code_point, U'\U0001F600');
}

}  // namespace
}  // namespace nw
