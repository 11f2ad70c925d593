// The shared text and date rules of the sign-on object.
#include "native_search/text_rules.h"

#include <gtest/gtest.h>

#include "automation/dates.h"

namespace nw::native_search {
namespace {

TEST(TextRules, StrEqualCIIgnoresSurroundingBlanksAndCase) {
  EXPECT_TRUE(StrEqualCI(" abc ", "ABC"));
  EXPECT_TRUE(StrEqualCI("", "  "));
  // Only blanks at the two ends are dropped; one inside the text still makes a difference.
  EXPECT_FALSE(StrEqualCI("a bc", "abc"));
  EXPECT_TRUE(StrEqualCI("caf\xe9", "CAF\xc9"));  // Windows-1252 letters
}

TEST(TextRules, DayMonthYear) {
  struct Case {
    const char* text;
    int y, m, d;  // 0: not a date
  };
  // The day comes first, so "05/01/2026" is 5 January. The refused rows cover days the month lacks
  // (29 February outside a leap year), a two-digit year, year-first order and trailing characters.
  const Case cases[] = {
      {"05/01/2026", 2026, 1, 5}, {" 5/1/2026 ", 2026, 1, 5}, {"31-12-1999", 1999, 12, 31}, {"29.02.2024", 2024, 2, 29},
      {"29/02/2023", 0, 0, 0},    {"31/04/2024", 0, 0, 0},    {"13/13/2024", 0, 0, 0},     {"01/01/24", 0, 0, 0},
      {"2024-01-05", 0, 0, 0},    {"", 0, 0, 0},              {"01/01/2024x", 0, 0, 0},    {"//", 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto d = ParseDayMonthYear(c.text);
    if (c.y == 0) {
      EXPECT_FALSE(d.has_value());
    } else {
      // ASSERT ends the test here, so the next line never dereferences an empty optional.
      ASSERT_TRUE(d.has_value());
      EXPECT_EQ(*d, MakeDate(c.y, c.m, c.d));
    }
  }
}

}  // namespace
}  // namespace nw::native_search
