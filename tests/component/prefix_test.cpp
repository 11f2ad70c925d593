// The prefix check: a prefix becomes part of a table name only when no caller text can change
// what the statement does; what it refuses, every method refuses with its own text.
#include <gtest/gtest.h>

#include <string>

#include "calvexinary/error.h"
#include "component/prefix.h"

namespace nw {
namespace {

int ErrorOf(std::string_view prefix) {
  try {
    CheckPrefix(prefix);
    return 0;
  } catch (const ComError& e) {
    EXPECT_EQ(e.description(), "Invalid database prefix") << prefix;
    return e.number();
  }
}

TEST(PrefixCheck, APrefixIsALetterOrUnderscoreThenLettersDigitsAndUnderscores) {
  const std::pair<const char*, bool> cases[] = {
      {"ABC", true},  {"ABC_", true}, {"abc_", true},  {"A5_", true},  {"A", true},     {"std_", true},
      {"_AB", true},  {"_AB_", true}, {"_5_", true},   {"5_", false},  {"5AB", false},  {"", false},  {"A-B", false},
      {"A B", false}, {"AB;", false}, {"\xC9T_", false}, {"A\xC9_", false},
  };
  for (const auto& [prefix, valid] : cases) {
    EXPECT_EQ(ErrorOf(prefix), valid ? 0 : kErrInvalidProcCall) << prefix;
  }
  // No longer than Oracle names a table; a prefix compared as a value is held to that length.
  const std::string longest(kMaxPrefixLength, 'A');
  EXPECT_EQ(ErrorOf(longest), 0);
  EXPECT_EQ(ErrorOf(longest + "A"), kErrInvalidProcCall);
  EXPECT_EQ(ErrorOf(std::string(16 << 20, 'A')), kErrInvalidProcCall);
  EXPECT_EQ(BoundedPrefix(longest), longest);
  EXPECT_THROW(BoundedPrefix(longest + "_"), ComError);
  // Compared as a value, trailing blanks lengthen no prefix; in a table name they are refused.
  const std::string padded = "ABC" + std::string(40, ' ');
  EXPECT_EQ(BoundedPrefix(padded), padded);
  EXPECT_EQ(BoundedPrefix(std::string(5, ' ')), std::string(5, ' '));
  EXPECT_THROW(BoundedPrefix(longest + "_ "), ComError);
  EXPECT_THROW(BoundedPrefix(" " + longest), ComError);
  EXPECT_EQ(ErrorOf(padded), kErrInvalidProcCall);
  EXPECT_THROW(PrefixedTable(longest + "_", "doc"), ComError);
  // Both forms of the bare prefix are checked.
  EXPECT_EQ(BareTable("ABC", "atts"), "ABC_atts");
  EXPECT_EQ(PrefixedTable("ABC_", "doc"), "ABC_doc");
  EXPECT_THROW(BareTable("5AB", "atts"), ComError);
  EXPECT_THROW(PrefixedTable("9_", "doc"), ComError);
  EXPECT_EQ(ShortPrefix("_AB_"), "_AB");
  EXPECT_THROW(ShortPrefix("5_"), ComError);
}

}  // namespace
}  // namespace nw
