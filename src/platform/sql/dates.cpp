/*
 * Turns date text and day counts into a DateTime, and a DateTime back into text. Text comes in by
 * three routes: a fixed-position ISO reader, a free-form reader that splits the text into pieces
 * and decides from their kinds and lengths, and a reader that walks an Oracle format and the text
 * side by side. Each of the three fills a DateTime and passes it through IsValidDate last, so an
 * impossible date yields nullopt just as malformed text does. The formatters check nothing
 * themselves and rely on being given a valid DateTime.
 */
#include "platform/sql/dates.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "automation/ascii.h"

namespace nw::sql {
namespace {

// Upper case, because MonthFromName compares against an upper-cased word; the index plus one is
// the month number.
constexpr std::array<std::string_view, 12> kMonths = {"JANUARY", "FEBRUARY", "MARCH",     "APRIL",
                                                      "MAY",     "JUNE",     "JULY",      "AUGUST",
                                                      "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};

// 1..12 for a full English month name or an abbreviation of at least three letters.
int MonthFromName(std::string_view word) {
  // Three letters are the least that tell the months apart: "JU" would fit both June and July. A
  // word longer than a name cannot match it, since substr stops at the name's end. "Sept" gives 9,
  // and 0 means no match.
  std::string w = AsciiUpper(word);
  if (w.size() < 3) return 0;
  for (size_t i = 0; i < kMonths.size(); ++i) {
    if (kMonths[i].substr(0, w.size()) == w) return static_cast<int>(i) + 1;
  }
  return 0;
}

// The month must already be 1..12, as it indexes the table. Century years are leap only when
// divisible by 400: February has 29 days in 2000 and 28 in 1900.
int DaysInMonth(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)) return 29;
  return kDays[month - 1];
}

// Expects digits only, and an empty view gives 0. Callers pass at most four digits, so the sum
// cannot overflow.
int ToInt(std::string_view digits) {
  int v = 0;
  for (char c : digits) v = v * 10 + (c - '0');
  return v;
}

// Two-digit years the Oracle RR way, as seen from this century's first half.
int ExpandTwoDigitYear(int yy) { return yy < 50 ? 2000 + yy : 1900 + yy; }

// One token of a date text. Words are held in upper case; for a clock time, text holds just the
// hour digits and the value is in the three integers, which mean nothing for the other kinds.
struct Piece {
  enum Type { kNumber, kWord, kTime } type;
  std::string text;
  int hour = 0, minute = 0, second = 0;
};

// Splits a date text into numbers, words and one clock time; separators drop out.
std::optional<std::vector<Piece>> SplitDate(std::string_view s) {
  std::vector<Piece> out;
  size_t i = 0;
  while (i < s.size()) {
    char c = s[i];
    if (IsAsciiDigit(c)) {
      size_t j = i;
      while (j < s.size() && IsAsciiDigit(s[j])) ++j;
      // A colon right after the digits makes them the hour of a clock time instead of a plain
      // number.
      if (j < s.size() && s[j] == ':') {
        Piece t{Piece::kTime, std::string(s.substr(i, j - i))};
        if (j - i > 2) return std::nullopt;
        t.hour = ToInt(s.substr(i, j - i));
        size_t k = j + 1;
        size_t m = k;
        while (m < s.size() && IsAsciiDigit(s[m])) ++m;
        if (m - k != 2) return std::nullopt;
        t.minute = ToInt(s.substr(k, 2));
        if (m < s.size() && s[m] == ':') {
          k = m + 1;
          m = k;
          while (m < s.size() && IsAsciiDigit(s[m])) ++m;
          if (m - k != 2) return std::nullopt;
          t.second = ToInt(s.substr(k, 2));
          // Fractional seconds are read past and dropped, not rounded.
          if (m < s.size() && s[m] == '.') {
            ++m;
            while (m < s.size() && IsAsciiDigit(s[m])) ++m;
          }
        }
        out.push_back(t);
        i = m;
        continue;
      }
      out.push_back(Piece{Piece::kNumber, std::string(s.substr(i, j - i))});
      i = j;
    } else if (IsAsciiAlpha(c)) {
      // A run of letters ends at the first other character, so no separator is needed: "5MAR2024"
      // splits into 5, MAR and 2024, and "10:30PM" into a time and PM.
      size_t j = i;
      while (j < s.size() && IsAsciiAlpha(s[j])) ++j;
      out.push_back(Piece{Piece::kWord, AsciiUpper(s.substr(i, j - i))});
      i = j;
    } else if (c == ' ' || c == ',' || c == '-' || c == '/' || c == '.' || c == '\t') {
      ++i;
    } else {
      // One character outside the known separators rejects the whole text instead of being
      // skipped.
      return std::nullopt;
    }
  }
  return out;
}

}  // namespace

bool IsValidDate(const DateTime& dt) {
  // The month is checked before DaysInMonth uses it as an index, so this order must stay.
  if (dt.year < 1 || dt.year > 9999 || dt.month < 1 || dt.month > 12) return false;
  if (dt.day < 1 || dt.day > DaysInMonth(dt.year, dt.month)) return false;
  return dt.hour >= 0 && dt.hour < 24 && dt.minute >= 0 && dt.minute < 60 && dt.second >= 0 && dt.second < 60;
}

std::string FormatIso(const DateTime& dt) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", dt.year, dt.month, dt.day, dt.hour, dt.minute,
                dt.second);
  return buf;
}

// Day 0 is 1900-01-01 and the fraction is the time of day. Rounding to whole seconds comes first,
// so a binary fraction just short of a second does not lose it.
std::optional<DateTime> DateFromDayCount(double days) {
  // NaN compares false with both bounds below and would slip through to the integer cast, so it is
  // stopped here.
  if (!std::isfinite(days)) return std::nullopt;
  const double seconds = std::round(days * 86400.0);
  // 1753-01-01 and 9999-12-31 23:59:59 as seconds from 1900-01-01.
  if (seconds < -53690.0 * 86400.0 || seconds >= 2958464.0 * 86400.0) return std::nullopt;
  auto total = static_cast<int64_t>(seconds);
  int64_t day = total / 86400;
  int64_t in_day = total % 86400;
  // Division truncates toward zero, so a moment before 1900 needs its time of day moved back into
  // 0..86399. For -0.25 the total is -21600: day 0 with -21600 left becomes day -1 with 64800,
  // which is 1899-12-31 18:00.
  if (in_day < 0) {
    in_day += 86400;
    --day;
  }
  // Civil date from a day count (from 1970-01-01), after Howard Hinnant's days_from_civil.
  const int64_t z = day - 25567 + 719468;
  // 25567 days separate 1900 from 1970, and 719468 moves the origin to a 1 March, so that a leap
  // day falls at the end of a counted year. An era is 400 years, or 146097 days. Day 0 gives z =
  // 693901, era 4 and doe 109513.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // Takes the leap days out before dividing by 365, giving the year within the era. For doe 109513
  // that is (109513 - 75 + 2 - 0) / 365 = 299, and the day of that March-based year is then 306.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March = 0, and each five-month run from March has 153 days. Day 306 gives mp
  // 10, hence day 1 and month 1.
  const int64_t mp = (5 * doy + 2) / 153;
  DateTime dt;
  dt.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  dt.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February close a year that began the March before, so they belong to the next
  // calendar year: 299 + 1600 + 1 = 1900.
  dt.year = static_cast<int>(yoe + era * 400 + (dt.month <= 2 ? 1 : 0));
  dt.hour = static_cast<int>(in_day / 3600);
  dt.minute = static_cast<int>(in_day / 60 % 60);
  dt.second = static_cast<int>(in_day % 60);
  return dt;
}

std::optional<DateTime> ParseIso(std::string_view s) {
  // The length test comes first, so the fixed positions after it can be read without running past
  // the end.
  if (s.size() < 10 || !IsAsciiDigit(s[0]) || !IsAsciiDigit(s[1]) || !IsAsciiDigit(s[2]) || !IsAsciiDigit(s[3]) || s[4] != '-' ||
      !IsAsciiDigit(s[5]) || !IsAsciiDigit(s[6]) || s[7] != '-' || !IsAsciiDigit(s[8]) || !IsAsciiDigit(s[9])) {
    return std::nullopt;
  }
  DateTime dt;
  dt.year = ToInt(s.substr(0, 4));
  dt.month = ToInt(s.substr(5, 2));
  dt.day = ToInt(s.substr(8, 2));
  std::string_view rest = s.substr(10);
  // A date alone is enough and leaves the clock fields as DateTime initialises them. Otherwise a
  // blank or "T" must be followed by two-digit hours and minutes; seconds are optional.
  if (!rest.empty()) {
    if ((rest[0] != ' ' && rest[0] != 'T') || rest.size() < 6 || !IsAsciiDigit(rest[1]) || !IsAsciiDigit(rest[2]) ||
        rest[3] != ':' || !IsAsciiDigit(rest[4]) || !IsAsciiDigit(rest[5])) {
      return std::nullopt;
    }
    dt.hour = ToInt(rest.substr(1, 2));
    dt.minute = ToInt(rest.substr(4, 2));
    rest = rest.substr(6);
    if (!rest.empty()) {
      if (rest.size() < 3 || rest[0] != ':' || !IsAsciiDigit(rest[1]) || !IsAsciiDigit(rest[2])) return std::nullopt;
      dt.second = ToInt(rest.substr(1, 2));
      rest = rest.substr(3);
      if (!rest.empty() && rest[0] == '.') {
        rest = rest.substr(1);
        while (!rest.empty() && IsAsciiDigit(rest[0])) rest = rest.substr(1);
      }
      // Nothing may follow the time, so a zone suffix such as "Z" or "+01:00" is refused.
      if (!rest.empty()) return std::nullopt;
    }
  }
  if (!IsValidDate(dt)) return std::nullopt;
  return dt;
}

// Works from the back: takes off an AM/PM marker, then a clock time, and reads what is left as the
// date by the number, kind and length of its pieces.
std::optional<DateTime> ParseDateText(std::string_view text) {
  auto split = SplitDate(text);
  if (!split) return std::nullopt;
  std::vector<Piece> pieces = std::move(*split);
  DateTime dt;
  // The clock time and its AM/PM marker may follow the date.
  const Piece* time = nullptr;
  std::string meridiem;
  if (!pieces.empty() && pieces.back().type == Piece::kWord &&
      (pieces.back().text == "AM" || pieces.back().text == "PM")) {
    meridiem = pieces.back().text;
    pieces.pop_back();
  }
  if (!pieces.empty() && pieces.back().type == Piece::kTime) {
    // Points into the vector, so pieces must not grow or shrink from here on; the marker was
    // popped before this.
    time = &pieces.back();
  } else if (!meridiem.empty()) {
    // An AM or PM with no clock time before it is refused.
    return std::nullopt;
  }
  const size_t date_count = pieces.size() - (time ? 1 : 0);
  // "T" between an ISO date and its time.
  size_t n = date_count;
  if (n == 4 && pieces[3].type == Piece::kWord && pieces[3].text == "T" && time) n = 3;
  auto num = [&](size_t i) { return pieces[i].type == Piece::kNumber; };
  auto len = [&](size_t i) { return pieces[i].text.size(); };
  bool ok = false;
  // Eight digits in one run are year, month and day: "20240305".
  if (n == 1 && num(0) && len(0) == 8) {
    dt.year = ToInt(pieces[0].text.substr(0, 4));
    dt.month = ToInt(pieces[0].text.substr(4, 2));
    dt.day = ToInt(pieces[0].text.substr(6, 2));
    ok = true;
  } else if (n == 3 && num(0) && num(1) && num(2)) {
    // The four-digit piece tells the order: first means year-month-day, last means month-day-year,
    // so "03/04/2024" is 4 March. Three numbers without a four-digit year, such as "3/4/24", match
    // neither and are refused.
    if (len(0) == 4 && len(1) <= 2 && len(2) <= 2) {
      dt.year = ToInt(pieces[0].text);
      dt.month = ToInt(pieces[1].text);
      dt.day = ToInt(pieces[2].text);
      ok = true;
    } else if (len(0) <= 2 && len(1) <= 2 && len(2) == 4) {
      dt.month = ToInt(pieces[0].text);  // month first, as under English settings
      dt.day = ToInt(pieces[1].text);
      dt.year = ToInt(pieces[2].text);
      ok = true;
    }
  } else if (n == 3) {
    // One month name and two numbers: the day (one or two digits) and the year.
    int month = 0;
    std::vector<const Piece*> numbers;
    for (size_t i = 0; i < 3; ++i) {
      if (pieces[i].type == Piece::kWord) {
        if (month != 0) return std::nullopt;
        month = MonthFromName(pieces[i].text);
        if (month == 0) return std::nullopt;
      } else if (pieces[i].type == Piece::kNumber) {
        numbers.push_back(&pieces[i]);
      } else {
        return std::nullopt;
      }
    }
    if (month != 0 && numbers.size() == 2) {
      const Piece* day = numbers[0];
      const Piece* year = numbers[1];
      // The day is taken to come first unless the first number has four digits: "2024 March 5"
      // swaps the two, while "5 Mar 24" keeps them and expands 24 to 2024.
      if (day->text.size() == 4 && year->text.size() <= 2) std::swap(day, year);
      if (day->text.size() <= 2 && (year->text.size() == 4 || year->text.size() == 2)) {
        dt.month = month;
        dt.day = ToInt(day->text);
        dt.year = year->text.size() == 4 ? ToInt(year->text) : ExpandTwoDigitYear(ToInt(year->text));
        ok = true;
      }
    }
  }
  if (!ok) return std::nullopt;
  if (time) {
    dt.hour = time->hour;
    dt.minute = time->minute;
    dt.second = time->second;
    if (!meridiem.empty()) {
      // With a marker the hour must be on the 12-hour clock. 12 becomes 0 before PM adds its 12,
      // so 12 AM is 0, 12 PM is 12 and 1 PM is 13.
      if (dt.hour < 1 || dt.hour > 12) return std::nullopt;
      if (dt.hour == 12) dt.hour = 0;
      if (meridiem == "PM") dt.hour += 12;
    }
  }
  if (!IsValidDate(dt)) return std::nullopt;
  return dt;
}

// Moves through the format and the text together, each element consuming its share of the text.
// Fields the format does not name keep DateTime's initial values.
std::optional<DateTime> ParseOracleDate(std::string_view text, std::string_view format) {
  std::string fmt = AsciiUpper(format.empty() ? std::string_view("DD-MON-RR") : format);
  DateTime dt;
  bool pm = false, meridiem = false;
  size_t i = 0;  // in text
  size_t f = 0;  // in fmt
  auto skip_spaces = [&]() {
    while (i < text.size() && text[i] == ' ') ++i;
  };
  // Reads up to max_digits digits; answers how many it read.
  auto read_number = [&](size_t max_digits, int* out) -> size_t {
    skip_spaces();
    size_t j = i;
    while (j < text.size() && j - i < max_digits && IsAsciiDigit(text[j])) ++j;
    size_t digits = j - i;
    // Leaves the target untouched when no digit was read; callers take the 0 returned as failure.
    // The digit limit lets unseparated fields work: "05032024" under DDMMYYYY splits into 05, 03
    // and 2024.
    if (digits > 0) *out = ToInt(text.substr(i, digits));
    i = j;
    return digits;
  };
  auto starts = [&](std::string_view element) { return fmt.compare(f, element.size(), element) == 0; };
  while (f < fmt.size()) {
    // Longer elements must be tried before their own prefixes: YYYY before YY, MONTH before MON,
    // HH24 before HH. Otherwise the rest of the element would be read as a format element of its
    // own.
    if (starts("YYYY") || starts("RRRR")) {
      f += 4;
      if (!read_number(4, &dt.year)) return std::nullopt;
    } else if (starts("YY") || starts("RR")) {
      f += 2;
      // Accepts up to four digits even for a two-digit element, so "05-MAR-2024" fits DD-MON-RR.
      // Only one or two digits are expanded: 49 becomes 2049 and 50 becomes 1950.
      size_t digits = read_number(4, &dt.year);
      if (digits == 0) return std::nullopt;
      if (digits <= 2) dt.year = ExpandTwoDigitYear(dt.year);
    } else if (starts("MONTH") || starts("MON")) {
      // Both elements take a full name or an abbreviation; the whole run of letters must be a
      // month.
      f += starts("MONTH") ? 5 : 3;
      skip_spaces();
      size_t j = i;
      while (j < text.size() && IsAsciiAlpha(text[j])) ++j;
      dt.month = MonthFromName(text.substr(i, j - i));
      if (dt.month == 0) return std::nullopt;
      i = j;
    } else if (starts("MM")) {
      f += 2;
      if (!read_number(2, &dt.month)) return std::nullopt;
    } else if (starts("MI")) {
      f += 2;
      if (!read_number(2, &dt.minute)) return std::nullopt;
    } else if (starts("DD")) {
      f += 2;
      if (!read_number(2, &dt.day)) return std::nullopt;
    } else if (starts("HH24")) {
      f += 4;
      if (!read_number(2, &dt.hour)) return std::nullopt;
    } else if (starts("HH12") || starts("HH")) {
      f += starts("HH12") ? 4 : 2;
      if (!read_number(2, &dt.hour)) return std::nullopt;
      // A 12-hour element enforces 1..12 even if no AM/PM follows; the hour then counts as
      // morning, and 12 becomes 0.
      meridiem = true;
    } else if (starts("SS")) {
      f += 2;
      if (!read_number(2, &dt.second)) return std::nullopt;
    } else if (starts("AM") || starts("PM")) {
      // Either marker in the format accepts either one in the text, and the text's decides.
      f += 2;
      skip_spaces();
      std::string m = AsciiUpper(text.substr(i, 2));
      if (m != "AM" && m != "PM") return std::nullopt;
      pm = m == "PM";
      meridiem = true;
      i += 2;
    } else if (IsAsciiAlpha(fmt[f]) || IsAsciiDigit(fmt[f])) {
      return std::nullopt;  // a format element we do not read
    } else {
      // Punctuation in the format matches any punctuation or blank in the text.
      ++f;
      // The text may also lack the punctuation, in which case nothing is consumed: "05MAR24" reads
      // under DD-MON-RR.
      if (i < text.size() && !IsAsciiAlpha(text[i]) && !IsAsciiDigit(text[i])) ++i;
    }
  }
  while (i < text.size() && text[i] == ' ') ++i;
  // Text left over once the format is used up is a mismatch, apart from trailing blanks.
  if (i != text.size()) return std::nullopt;
  // Applied after the loop because the marker may stand before or after the hour in the format.
  if (meridiem) {
    if (dt.hour < 1 || dt.hour > 12) return std::nullopt;
    if (dt.hour == 12) dt.hour = 0;
    if (pm) dt.hour += 12;
  }
  if (!IsValidDate(dt)) return std::nullopt;
  return dt;
}

// Gives nullopt for a style number not listed. The month must be 1..12, since styles 0 and 100
// index kMonths with it.
std::optional<std::string> FormatSqlServerStyle(const DateTime& dt, int style) {
  char buf[48];
  switch (style) {
    case 0:
    case 100: {
      int h12 = dt.hour % 12 == 0 ? 12 : dt.hour % 12;
      std::string mon(kMonths[dt.month - 1].substr(0, 3));
      mon[1] = AsciiLower(mon[1]);
      mon[2] = AsciiLower(mon[2]);
      // Day and hour are padded with a blank, not a zero: 2024-03-05 13:07 gives "Mar  5 2024
      // 1:07PM".
      std::snprintf(buf, sizeof buf, "%s %2d %04d %2d:%02d%s", mon.c_str(), dt.day, dt.year, h12, dt.minute,
                    dt.hour < 12 ? "AM" : "PM");
      break;
    }
    case 101: std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", dt.month, dt.day, dt.year); break;
    case 102: std::snprintf(buf, sizeof buf, "%04d.%02d.%02d", dt.year, dt.month, dt.day); break;
    // Day first, where 101 has the month first. ParseDateText reads such text month first, so 4
    // March written in this style would come back as 3 April.
    case 103: std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", dt.day, dt.month, dt.year); break;
    case 104: std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", dt.day, dt.month, dt.year); break;
    case 105: std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", dt.day, dt.month, dt.year); break;
    case 108: std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", dt.hour, dt.minute, dt.second); break;
    case 110: std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", dt.month, dt.day, dt.year); break;
    case 111: std::snprintf(buf, sizeof buf, "%04d/%02d/%02d", dt.year, dt.month, dt.day); break;
    case 112: std::snprintf(buf, sizeof buf, "%04d%02d%02d", dt.year, dt.month, dt.day); break;
    case 120: return FormatIso(dt);
    // The milliseconds are a fixed zero, as the fields written here go no finer than seconds.
    case 121: return FormatIso(dt) + ".000";
    case 23: std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", dt.year, dt.month, dt.day); break;
    default: return std::nullopt;
  }
  return std::string(buf);
}

}  // namespace nw::sql
