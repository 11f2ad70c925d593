// The prefix check: a prefix becomes part of a table name only when that name is a plain
// identifier on both servers; what it refuses, every method refuses with its own text.
#include <gtest/gtest.h>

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
