/*
 * Checks how Variants turn into integers, doubles, booleans, text and dates, and how Format and
 * the text functions shape strings. Most tests walk a table of inputs and label the failing row;
 * expected failures run inside ErrorNumberOf, which yields the error number to compare. Dates are
 * serials, counted in days from 30 December 1899 with the time as the fraction. Date text depends
 * on NW_SHORT_DATE_FORMAT, so tests that read or write it set the variable first.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "automation/convert.h"
#include "automation/dates.h"
#include "calvexinary/error.h"
#include "support/temp_dir.h"
#include "support/error_number.h"

namespace nw {
namespace {

using test::ErrorNumberOf;

// Shared by the CInt table and the date range table. The latter ignores expected on its successful
// rows and compares the serial with CDbl of the same input.
struct IntCase {
  Variant in;
  int32_t expected;  // value, or the error number when error is set
  bool error;
};

TEST(Conversions, CIntRoundsToEvenAndRaisesClassicErrors) {
  // Halves go to the even neighbour, and rounding comes before the range check: 32767.5 becomes
  // 32768 and overflows, while -32768.5 becomes -32768 and fits. Hex text is read as a 16-bit
  // pattern, so &HFFFF is -1. Empty converts to 0, but an empty string is a type mismatch.
  const IntCase cases[] = {
      {Variant(2.5), 2, false},          {Variant(3.5), 4, false},
      {Variant(-2.5), -2, false},        {Variant(0.5), 0, false},
      {Variant(1.5), 2, false},          {Variant("  12 "), 12, false},
      {Variant("2.5"), 2, false},        {Variant(true), -1, false},
      {Variant(), 0, false},             {Variant("&HFFFF"), -1, false},
      {Variant(32767.4), 32767, false},  {Variant(32767.5), kErrOverflow, true},
      {Variant(-32768.5), -32768, false}, {Variant(int32_t{40000}), kErrOverflow, true},
      {Variant("abc"), kErrTypeMismatch, true}, {Variant(""), kErrTypeMismatch, true},
      {Variant::Null(), kErrInvalidUseOfNull, true}, {Variant(std::nan("")), kErrOverflow, true},
  };
  for (const auto& c : cases) {
    // The text is added only for string Variants; the others are labelled by type name alone.
    SCOPED_TRACE(c.in.typeName() + " " + (c.in.isString() ? c.in.str() : ""));
    if (c.error) {
      EXPECT_EQ(ErrorNumberOf([&] { CInt(c.in); }), c.expected);
    } else {
      EXPECT_EQ(CInt(c.in), c.expected);
    }
  }
}

TEST(Conversions, CLngAndCDblAndCBool) {
  EXPECT_EQ(CLng(Variant(2147483647.0)), 2147483647);
  // The half rounds to the even 2147483648, one past the largest Long.
  EXPECT_EQ(ErrorNumberOf([] { CLng(Variant(2147483647.5)); }), kErrOverflow);
  EXPECT_EQ(ErrorNumberOf([] { CLng(Variant(std::nan(""))); }), kErrOverflow);
  EXPECT_EQ(CLng(Variant("1e3")), 1000);
  EXPECT_DOUBLE_EQ(CDbl(Variant("-1.25")), -1.25);
  EXPECT_EQ(ErrorNumberOf([] { CDbl(Variant("1.2.3")); }), kErrTypeMismatch);
  EXPECT_TRUE(CBool(Variant("true")));
  EXPECT_FALSE(CBool(Variant("0")));
  EXPECT_EQ(ErrorNumberOf([] { CBool(Variant("yes")); }), kErrTypeMismatch);
}

TEST(Conversions, CStrKeepsThePlatformForms) {
  EXPECT_EQ(CStr(Variant(int16_t{-5})), "-5");
  EXPECT_EQ(CStr(Variant(1.5)), "1.5");
  EXPECT_EQ(CStr(Variant(1e20)), "1E+20");
  EXPECT_EQ(CStr(Variant(true)), "True");
  EXPECT_EQ(CStr(Variant()), "");
  EXPECT_EQ(ErrorNumberOf([] { CStr(Variant::Null()); }), kErrInvalidUseOfNull);
  test::ScopedEnv fmt("NW_SHORT_DATE_FORMAT", "dd/MM/yyyy");
  EXPECT_EQ(CStr(Variant(MakeDate(2003, 1, 15))), "15/01/2003");
  // The time is written only when it is not midnight, and serial 0.5, on day zero, shows the time
  // without a date.
  EXPECT_EQ(CStr(Variant(MakeDate(2003, 1, 15, 9, 5, 7))), "15/01/2003 09:05:07");
  EXPECT_EQ(CStr(Variant(Date{0.5})), "12:00:00");
}

TEST(Conversions, ValTakesTheLeadingNumber) {
  // Blanks inside the number are skipped, so " 1 2 3" gives 123, and reading stops at the first
  // character that cannot continue it. An exponent without digits is dropped, so "2e" gives 2.
  // Text with no leading number gives 0 rather than an error.
  const std::pair<const char*, double> cases[] = {
      {"123abc", 123}, {" 1 2 3", 123}, {"-4.5e1x", -45}, {"abc", 0}, {"", 0}, {"&H10", 16}, {"1.5.6", 1.5}, {"2e", 2}};
  for (const auto& [text, value] : cases) EXPECT_DOUBLE_EQ(Val(text), value) << text;
}

TEST(Conversions, IsNumericAndIsDate) {
  EXPECT_TRUE(IsNumeric(Variant(" 12.5 ")));
  EXPECT_TRUE(IsNumeric(Variant()));
  EXPECT_FALSE(IsNumeric(Variant("12a")));
  EXPECT_FALSE(IsNumeric(Variant::Null()));
  test::ScopedEnv fmt("NW_SHORT_DATE_FORMAT", "dd/MM/yyyy");
  EXPECT_TRUE(IsDate(Variant("15/01/2003")));
  EXPECT_TRUE(IsDate(Variant("2003-01-15")));
  EXPECT_TRUE(IsDate(Variant("15-Jan-2003")));
  // Fits the day and month pattern, but February has no 31st day, so it is not a date.
  EXPECT_FALSE(IsDate(Variant("31/02/2003")));
  EXPECT_FALSE(IsDate(Variant("hello")));
}

TEST(Conversions, CDateReadsTextByTheRegionalOrder) {
  struct Case {
    const char* format;
    const char* text;
    int y, m, d, h, mi, s;
  };
  // The format settles ambiguous text: 02/03/2004 is 2 March under dd/MM/yyyy and 3 February under
  // M/d/yyyy. Text that starts with the year or names its month is not ambiguous. Two-digit years
  // split between 29, read as 2029, and 30, read as 1930.
  const Case cases[] = {
      {"dd/MM/yyyy", "15/01/2003", 2003, 1, 15, 0, 0, 0},
      {"dd/MM/yyyy", "02/03/2004", 2004, 3, 2, 0, 0, 0},
      {"M/d/yyyy", "02/03/2004", 2004, 2, 3, 0, 0, 0},
      {"M/d/yyyy", "13/01/2004", 2004, 1, 13, 0, 0, 0},  // the other order when the first cannot be a month
      {"dd/MM/yyyy", "2003-01-15 10:20:30", 2003, 1, 15, 10, 20, 30},
      {"dd/MM/yyyy", "15 January 2003", 2003, 1, 15, 0, 0, 0},
      {"dd/MM/yyyy", "Jan 15, 2003 2:05 PM", 2003, 1, 15, 14, 5, 0},
      {"dd/MM/yyyy", "1/1/29", 2029, 1, 1, 0, 0, 0},
      {"dd/MM/yyyy", "1/1/30", 1930, 1, 1, 0, 0, 0},
  };
  for (const auto& c : cases) {
    // Set anew for each row, before CDate runs, because the rows use different formats.
    test::ScopedEnv fmt("NW_SHORT_DATE_FORMAT", c.format);
    DateParts p = SplitDate(CDate(Variant(c.text)));
    EXPECT_EQ(std::make_tuple(p.year, p.month, p.day, p.hour, p.minute, p.second),
              std::make_tuple(c.y, c.m, c.d, c.h, c.mi, c.s))
        << c.text;
  }
  EXPECT_EQ(ErrorNumberOf([] { CDate(Variant("not a date")); }), kErrTypeMismatch);
}

// A number converted to a date, as text or as a number, must name a day from the year 100
// to 9999.
TEST(Conversions, CDateOfANumberChecksTheRange) {
  // The limits are -657434 for 1 January 100 and 2958465 for 31 December 9999. One day further on
  // either side overflows, whether given as text or as a number.
  const IntCase cases[] = {
      {Variant("2958465"), 0, false},     {Variant(2958465.0), 0, false},
      {Variant("-657434"), 0, false},     {Variant("2958466"), kErrOverflow, true},
      {Variant("3000000"), kErrOverflow, true}, {Variant("1e300"), kErrOverflow, true},
      {Variant("-657435"), kErrOverflow, true}, {Variant(1e300), kErrOverflow, true},
      {Variant(std::nan("")), kErrOverflow, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in.typeName() + " " + (c.in.isString() ? c.in.str() : ""));
    if (c.error) {
      EXPECT_EQ(ErrorNumberOf([&] { CDate(c.in); }), c.expected);
    } else {
      EXPECT_EQ(CDate(c.in).serial, CDbl(c.in));
    }
  }
}

TEST(Dates, SerialsMatchTheAutomationEpoch) {
  EXPECT_DOUBLE_EQ(MakeDate(1899, 12, 30).serial, 0);
  EXPECT_DOUBLE_EQ(MakeDate(1900, 1, 1).serial, 2);
  EXPECT_DOUBLE_EQ(MakeDate(2003, 1, 15).serial, 37636);
  // The whole part picks the day and the fraction's size gives the time: day -1 with 0.25 of a day
  // is written -1.25, meaning 06:00 on 29 December, not 18:00 on the 28th.
  EXPECT_DOUBLE_EQ(MakeDate(1899, 12, 29, 6, 0, 0).serial, -1.25);  // time counts forward before the epoch
  DateParts p = SplitDate(Date{-1.25});
  EXPECT_EQ(std::make_tuple(p.year, p.month, p.day, p.hour), std::make_tuple(1899, 12, 29, 6));
  EXPECT_EQ(SplitDate(MakeDate(2003, 1, 15)).weekday, 4);  // a Wednesday
  // A day the month lacks is refused instead of rolling over to 1 March.
  EXPECT_EQ(ErrorNumberOf([] { MakeDate(2003, 2, 29); }), kErrInvalidProcCall);
}

// A Date Variant that names no day (as a caller across the boundary may hand in) overflows
// wherever it is converted; the first and last days, with their times, still convert.
TEST(Dates, OutOfRangeDatesOverflowWhereverConverted) {
  const std::function<void(const Variant&)> conversions[] = {
      [](const Variant& v) { CDate(v); },          [](const Variant& v) { CStr(v); },
      [](const Variant& v) { CDbl(v); },           [](const Variant& v) { CLng(v); },
      [](const Variant& v) { Format(v, "yyyy"); }, [](const Variant& v) { SplitDate(v.date()); },
  };
  // Besides NaN, the infinities and a huge value, this includes the first whole serial past each
  // end of the range.
  for (double serial : {std::nan(""), HUGE_VAL, -HUGE_VAL, 2958466.0, -657435.0, 1e300}) {
    for (size_t i = 0; i < std::size(conversions); ++i) {
      SCOPED_TRACE(std::to_string(serial) + " conversion " + std::to_string(i));
      EXPECT_EQ(ErrorNumberOf([&] { conversions[i](Variant(Date{serial})); }), kErrOverflow);
    }
  }
  test::ScopedEnv short_date("NW_SHORT_DATE_FORMAT", "dd/MM/yyyy");
  EXPECT_EQ(CStr(Variant(Date{-657434.5})), "01/01/100 12:00:00");
  EXPECT_EQ(CStr(Variant(Date{2958465.5})), "31/12/9999 12:00:00");
}

// A time that rounds up to midnight carries to the next calendar day, before the zero date as
// after it, and past the last day it overflows.
TEST(Dates, RoundingCarriesToTheNextDayAtEveryEdge) {
  test::ScopedEnv short_date("NW_SHORT_DATE_FORMAT", "dd/MM/yyyy");
  struct Case {
    double serial;
    const char* text;  // CStr; nullptr: error 6
  };
  // In -1.999999 the day is -1 and the time is 86399.9 seconds, which rounds to 86400 and carries
  // to serial 0, shown as a bare time. In -2.0000001 the time rounds to 0, so the day stays 28
  // December. A fraction of .99999 is 86399.1 seconds and stays at 23:59:59. The last row would
  // carry into the year 10000.
  const Case cases[] = {
      {-1.999999, "00:00:00"},  // 30 Dec 1899, the zero date
      {-0.999999, "31/12/1899"},
      {-0.5, "12:00:00"},
      {-1.25, "29/12/1899 06:00:00"},
      {-2.0000001, "28/12/1899"},
      {0.999999, "31/12/1899"},
      {0.0000001, "00:00:00"},
      {36525.9999999, "01/01/2000"},
      {-657434.999999, "02/01/100"},
      {-657434.0000001, "01/01/100"},
      {-657434.99999, "01/01/100 23:59:59"},
      {2958465.99999, "31/12/9999 23:59:59"},
      {2958465.999999, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.serial));
    if (c.text) {
      EXPECT_EQ(CStr(Variant(Date{c.serial})), c.text);
    } else {
      EXPECT_EQ(ErrorNumberOf([&] { CStr(Variant(Date{c.serial})); }), kErrOverflow);
    }
  }
}

TEST(Format, DigitAndDatePatterns) {
  Date d = MakeDate(2003, 1, 5, 14, 7, 9);
  // Zeros set a minimum width and never cut digits, so 123456789 under "0000" stays whole. In date
  // patterns mm means minutes after hh and the month elsewhere, which is why "hhmmss" gives 140709
  // but "dd/mm/yy" gives 05/01/03.
  const std::tuple<Variant, const char*, const char*> cases[] = {
      {Variant(int32_t{42}), "00000000", "00000042"},
      {Variant("42"), "0000", "0042"},
      {Variant(123456789.0), "0000", "123456789"},
      {Variant(2.5), "0", "3"},  // Format rounds half away from zero
      {Variant(1234.5), "#,##0.00", "1,234.50"},
      {Variant(-7), "000", "-007"},
      // Past 15 digits the number keeps CStr's form, as large as it is.
      {Variant(999999999999999.0), "00000000", "999999999999999"},
      {Variant(999999999999999.6), "0", "1E+15"},
      {Variant(1e300), "00000000", "1E+300"},
      {Variant("-1.5e20"), "#,##0.00", "-1.5E+20"},
      {Variant(d), "yyyy/mm/dd", "2003/01/05"},
      {Variant(d), "dd/mm/yy", "05/01/03"},
      {Variant(d), "mm/dd/yy", "01/05/03"},
      {Variant(d), "hhmmss", "140709"},
      {Variant(d), "hhmm", "1407"},
      {Variant(d), "dd mmm yyyy", "05 Jan 2003"},
      {Variant(), "0000", ""},
  };
  for (const auto& [v, pat, expected] : cases) EXPECT_EQ(Format(v, pat), expected) << pat;
}

TEST(Text, TrimsCutsAndCases) {
  EXPECT_EQ(Trim("  a b  "), "a b");
  EXPECT_EQ(Trim("\ta\t"), "\ta\t");  // only blanks are trimmed
  EXPECT_EQ(LTrim("  x "), "x ");
  EXPECT_EQ(RTrim("  x "), "  x");
  EXPECT_EQ(Left("abc", 5), "abc");
  EXPECT_EQ(Right("abc", 2), "bc");
  EXPECT_EQ(Mid("abcdef", 2, 3), "bcd");
  // A start past the end gives empty text, but positions count from 1, so a start of 0 is an
  // error.
  EXPECT_EQ(Mid("abc", 5), "");
  EXPECT_EQ(ErrorNumberOf([] { Mid("abc", 0); }), kErrInvalidProcCall);
  EXPECT_EQ(ErrorNumberOf([] { Left("abc", -1); }), kErrInvalidProcCall);
  // Letters above 127 change case by their single-byte codes. 0xF7 and 0xD7 lie 0x20 apart, as
  // many letter pairs do, but they are signs without case and must stay as they are.
  EXPECT_EQ(UCase("ab\xe9\xff\xf7\x9a"), "AB\xc9\x9f\xf7\x8a");
  EXPECT_EQ(LCase("AB\xc9\x9f\xd7\x8a"), "ab\xe9\xff\xd7\x9a");
  EXPECT_EQ(InStr(1, "abcabc", "ca"), 3);
  // The search begins at the second "abc", which holds no "ca", and 0 means not found.
  EXPECT_EQ(InStr(4, "abcabc", "ca"), 0);
}

}  // namespace
}  // namespace nw
