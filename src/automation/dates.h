#pragma once
// Automation dates: days since 30 December 1899 with the time as the fraction, and the
// calendar arithmetic and text forms built on them.
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "calvexinary/variant.h"

namespace nw {

struct DateParts {
  int year = 1899, month = 12, day = 30;
  int hour = 0, minute = 0, second = 0;
  int weekday = 7;  // 1 = Sunday .. 7 = Saturday
};

// Error 5 when the parts do not make a date between years 100 and 9999.
Date MakeDate(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
// Error 6 for a date outside 1 January 100 .. 31 December 9999, or not a number.
DateParts SplitDate(Date d);
// The serial as a date; error 6 when it is outside those days (NaN and infinities too).
Date DateInRange(double serial);
bool HasTime(Date d);
bool HasDate(Date d);
Date Today();
Date Now();
// A system time in local time, to the second.
Date LocalDate(std::time_t t);

// The host's regional forms (Windows-style patterns: d dd ddd dddd M MM MMM MMMM yy yyyy
// H HH h hh m mm s ss tt). NW_SHORT_DATE_FORMAT (default "dd/MM/yyyy") and
// NW_LONG_DATE_FORMAT (default "dddd, d MMMM yyyy"); English month and day names.
std::string ShortDateFormat();
std::string LongDateFormat();
std::string FormatWindowsPattern(Date d, std::string_view pattern);
// A date or time part in two digits at least ("05", "12").
std::string Pad2(int v);

// Text of a date as CStr gives it: short date, plus " " and the time when there is one;
// the time alone when the date part is the zero date.
std::string DateToText(Date d);

// Reads a text as a date by the host's regional rules (ISO forms, the short date order,
// month names); nullopt when it is not a date.
std::optional<Date> ParseDate(std::string_view text);

extern const char* const kMonthAbbrev[12];
extern const char* const kMonthName[12];
extern const char* const kDayAbbrev[7];
extern const char* const kDayName[7];

}  // namespace nw
