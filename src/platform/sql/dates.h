#pragma once
// Dates as the two servers read and write them. Stored dates are text of the form
// "YYYY-MM-DD HH:MM:SS"; these helpers parse the texts a statement may compare or convert
// and format them the way a server's conversion styles do.
#include <optional>
#include <string>
#include <string_view>

namespace nw::sql {

struct DateTime {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

bool IsValidDate(const DateTime& dt);

// "YYYY-MM-DD HH:MM:SS".
std::string FormatIso(const DateTime& dt);

// The stored form, also with the date alone or a "T" before the time.
std::optional<DateTime> ParseIso(std::string_view text);

// The texts SQL Server reads as a datetime under English settings, which the providers
// also accept where a date column meets a quoted text: "2003-01-15", "2003/01/15",
// "20030115", "01/15/2003", "Jan 15 2003", "15-Jan-2003", "JANUARY 15  2003" (a long date
// with its weekday removed), each with an optional time "hh:mm[:ss][AM|PM]".
std::optional<DateTime> ParseDateText(std::string_view text);

// SQL Server's datetime of a number: days since 1900-01-01, a fraction being part of a day
// (to the second here). nullopt outside the years 1753 to 9999.
std::optional<DateTime> DateFromDayCount(double days);

// Oracle TO_DATE: the text read by the format (YYYY, RRRR, YY, RR, MM, MON, MONTH, DD,
// HH, HH12, HH24, MI, SS, AM, PM; other format characters match any punctuation). An
// empty format is the session default, DD-MON-RR in English.
std::optional<DateTime> ParseOracleDate(std::string_view text, std::string_view format);

// CONVERT(char, date, style) for the styles 0, 100, 101, 102, 103, 104, 105, 108, 110,
// 111, 112, 120, 121 and 23. nullopt for any other style.
std::optional<std::string> FormatSqlServerStyle(const DateTime& dt, int style);

}  // namespace nw::sql
