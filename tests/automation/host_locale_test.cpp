// The conversions, letter case, dates and system messages answer the same whatever locale the
// host process set: each case runs in the "C" locale, then under every host locale made for
// the test, and must answer alike.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "automation/ascii.h"
#include "automation/convert.h"
#include "automation/dates.h"
#include "automation/errno_text.h"
#include "automation/number_text.h"
#include "calvexinary/error.h"
#include "support/host_locale.h"

namespace nw {
namespace {

using test::HostLocaleNames;
using test::ScopedHostLocale;

// An error is turned into text holding its number, so a case that raises one is compared like any
// other answer and does not end the loop over the cases.
std::string Answer(const std::function<std::string()>& f) {
  try {
    return f();
  } catch (const ComError& e) {
    return "error " + std::to_string(e.number());
  }
}

const std::vector<std::pair<const char*, std::function<std::string()>>>& Cases() {
  // The list is built once, but a lambda converts anew at every call, so its answer comes from the
  // locale then in force. The test below picks answers by position, counted from 0; a new case
  // belongs at the end, or those positions shift.
  static const std::vector<std::pair<const char*, std::function<std::string()>>> cases{
      {"CStr of a double", [] { return CStr(Variant(1234.5)); }},
      {"CStr of a large double", [] { return CStr(Variant(1.5e20)); }},
      {"CDbl of a text", [] { return CStr(Variant(CDbl(Variant("1234.9")))); }},
      {"CLng of a text with a comma", [] { return CStr(Variant(CLng(Variant("1,234")))); }},
      {"CInt of a decimal text", [] { return CStr(Variant(CInt(Variant("1.7")))); }},
      {"Val", [] { return CStr(Variant(Val(" 1 234.5e1x"))); }},
      {"IsNumeric of a decimal comma", [] { return IsNumeric(Variant("1234,5")) ? "yes" : "no"; }},
      {"Format with grouping", [] { return Format(Variant(1234567.891), "#,##0.00"); }},
      {"Format to a key", [] { return Format(Variant("1234.0"), "00000000"); }},
      {"Format of a huge number", [] { return Format(Variant(1e300), "00000000"); }},
      {"UCase", [] { return UCase("binary integer in \xfd\xe9"); }},
      {"LCase", [] { return LCase("BINARY INTEGER IN \xdd\xc9"); }},
      {"ASCII upper", [] { return AsciiUpper("binary integer in"); }},
      {"letter classes", [] {
         // One letter per byte value, so a class that changes under a locale shows at that byte's
         // place in a 256-letter string.
         std::string out;
         for (int c = 0; c < 256; ++c) {
           const char ch = static_cast<char>(c);
           out += IsAsciiAlpha(ch) ? 'a' : IsAsciiDigit(ch) ? 'd' : IsAsciiSpace(ch) ? 's' : '.';
         }
         return out;
       }},
      {"a date with a month name", [] { return CStr(Variant(CDate(Variant("5 january 2003 14:07")))); }},
      {"a date with a day name", [] { return CStr(Variant(CDate(Variant("Fri 10 Jan 2003")))); }},
      {"a date pattern", [] { return Format(Variant(MakeDate(2003, 1, 5, 14, 7, 9)), "dd mmm yyyy HH:nn"); }},
      {"a system reason", [] { return ErrnoText(EACCES); }},
  };
  return cases;
}

TEST(HostLocale, AnswersAsInTheCLocale) {
  std::vector<std::string> expected;
  // These answers must be taken before the first host locale is set: a program starts in the "C"
  // locale, and they are the measure for the rest.
  for (const auto& [name, f] : Cases()) expected.push_back(Answer(f));
  // The "C" answers themselves, where the case is about a fault a locale brings.
  EXPECT_EQ(expected[2], "1234.9");
  EXPECT_EQ(expected[9], "1E+300");
  // A Turkish locale's own upper case of "i" is not "I", which would spoil keywords and keys.
  EXPECT_EQ(expected[12], "BINARY INTEGER IN");
  EXPECT_EQ(expected[17], "Permission denied");

  // The skip comes after the checks above, so those run even on a machine without the locales.
  if (const auto missing = test::HostLocalesMissing()) GTEST_SKIP() << *missing;
  for (const std::string& locale : HostLocaleNames()) {
    ScopedHostLocale host(locale);
    // A refused setlocale leaves the old locale in force, and the comparison would then pass
    // without testing anything.
    ASSERT_TRUE(host.active()) << "setlocale refused " << locale;
    for (size_t i = 0; i < Cases().size(); ++i)
      EXPECT_EQ(Answer(Cases()[i].second), expected[i]) << Cases()[i].first << " under " << locale;
  }
}

// The whole text must be a decimal number. Too large gives an infinity with its sign, too small
// gives 0. Texts strtod itself would take in whole or in part, such as "inf", "0x10", " 1" and
// "1e", give no value.
TEST(NumberText, ReadsDecimalTextsAsStrtodInTheCLocale) {
  const double inf = std::numeric_limits<double>::infinity();
  const std::pair<const char*, std::optional<double>> cases[] = {
      {"1234.9", 1234.9}, {"+5", 5.0},      {"-.5", -0.5},     {"5.", 5.0},        {"1.5E3", 1500.0},
      {"1e400", inf},     {"-1e400", -inf}, {"1e-400", 0.0},   {"0.0001e-400", 0.0}, {"120e-2", 1.2},
      {"0e999", 0.0},     {"1,5", std::nullopt}, {"inf", std::nullopt}, {"0x10", std::nullopt},
      {"1e", std::nullopt}, {"", std::nullopt}, {" 1", std::nullopt}, {"-", std::nullopt},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(ReadDecimal(text), expected) << text;
}

// GeneralText counts significant digits: 0.1 + 0.2 is 0.30000000000000004 at 17 digits and "0.3"
// at 15. It turns to an exponent of at least two digits when the number is too large for the
// precision or below 0.0001, while FixedText writes 1e20 out in full.
TEST(NumberText, WritesAsPrintfInTheCLocale) {
  EXPECT_EQ(FixedText(1234.5, 2), "1234.50");
  EXPECT_EQ(FixedText(2.5, 0), "2");  // printf's own rounding: to even
  EXPECT_EQ(FixedText(1e20, 0), "100000000000000000000");
  EXPECT_EQ(GeneralText(1234567.0, 15), "1234567");
  EXPECT_EQ(GeneralText(1.5e20, 15), "1.5E+20");
  EXPECT_EQ(GeneralText(0.1 + 0.2, 15), "0.3");
  EXPECT_EQ(GeneralText(1e-5, 15), "1E-05");
}

}  // namespace
}  // namespace nw
