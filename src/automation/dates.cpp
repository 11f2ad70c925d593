/*
 * Converts between calendar parts, date serials and text. A serial's whole part is its day and its
 * fraction the time, read forward from that day's midnight even when the serial is negative.
 * MakeDate and SplitDate are the two directions. Formatting goes through SplitDate, which rounds
 * to whole seconds, so HasTime, HasDate and the printed text agree on carries into the next day.
 * ParseDate collects tokens first, then decides their order, partly from the same short date
 * pattern that DateToText prints with, and hands the checked parts to MakeDate.
 */
#include "automation/dates.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "automation/ascii.h"
#include "calvexinary/error.h"

namespace nw {

// These tables are indexed by month minus one, or by weekday minus one with Sunday first.
// Namespace-scope constants are local to their source file by default; the extern declarations in
// dates.h make them visible elsewhere.
const char* const kMonthAbbrev[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kMonthName[12] = {"January", "February", "March",     "April",   "May",      "June",
                                    "July",    "August",   "September", "October", "November", "December"};
const char* const kDayAbbrev[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kDayName[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

namespace {

// Days from 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, so the leap day falls at the end of a year and January and
  // February belong to the year before. 1 January 1970 becomes year 1969, day 306 of that year,
  // and the result is 0.
  y -= m <= 2;
  // Integer division truncates toward zero, so negative years are shifted first to get the floor;
  // yoe then stays within 0..399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// The inverse of DaysFromCivil: it finds the 400-year block of 146097 days, then the March-based
// year, day and month, and moves January and February back to the following calendar year.
void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (m <= 2));
}

constexpr int64_t kEpochOffset = 25569;  // 1970-01-01 as an automation date
constexpr int64_t kLastSerialDay = 2958465;  // 31 December 9999

// Expects m in 1..12, since it indexes the table directly. Century years are leap only when
// divisible by 400: February has 28 days in 1900 and 29 in 2000.
int DaysInMonth(int y, int m) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) return 29;
  return kDays[m - 1];
}

// An empty variable counts as unset. The environment is read at each call, so a changed pattern
// applies from the next call.
std::string EnvOr(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  return (v && *v) ? v : fallback;
}

}  // namespace

std::string Pad2(int v) {
  std::string s = std::to_string(v);
  return s.size() < 2 ? "0" + s : s;
}

Date MakeDate(int year, int month, int day, int hour, int minute, int second) {
  // The month test must come before DaysInMonth, which would otherwise index outside its table.
  if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) ||
      hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
    RaiseError(kErrInvalidProcCall);
  double days = static_cast<double>(DaysFromCivil(year, month, day) + kEpochOffset);
  // 06:00 on 29 December 1899 is day -1 with fraction 0.25, stored as -1.25; adding the fraction
  // would give -0.75, which SplitDate reads as 18:00 on the 30th.
  double frac = (hour * 3600 + minute * 60 + second) / 86400.0;
  // Before the zero date the time fraction still counts forward from midnight.
  return Date{days < 0 ? days - frac : days + frac};
}

Date DateInRange(double serial) {
  // The lower bound is exclusive because 1 January 100 is serial -657434 and its times run down
  // towards -657435.
  if (!(serial > -657435.0 && serial < kLastSerialDay + 1.0)) RaiseError(kErrOverflow);  // NaN as well
  return Date{serial};
}

DateParts SplitDate(Date d) {
  DateInRange(d.serial);
  // Before the zero date too, the whole days name the day and the fraction counts forward from
  // its midnight: a time that rounds up to the next midnight carries to the next calendar day.
  int64_t day = static_cast<int64_t>(std::trunc(d.serial));
  // Rounding can reach a full day: 1.999999 gives 86400 seconds, which becomes midnight of day 2.
  // On the last supported day that carry is an overflow.
  int64_t secs = std::llround(std::fabs(d.serial - std::trunc(d.serial)) * 86400.0);
  if (secs >= 86400) {
    secs -= 86400;
    ++day;
    if (day > kLastSerialDay) RaiseError(kErrOverflow);
  }
  DateParts p;
  CivilFromDays(day - kEpochOffset, p.year, p.month, p.day);
  p.hour = static_cast<int>(secs / 3600);
  p.minute = static_cast<int>(secs / 60 % 60);
  p.second = static_cast<int>(secs % 60);
  // The remainder keeps the dividend's sign, so days before 1970 need the correction below. Serial
  // 0 gives -1, then 6, hence weekday 7, a Saturday.
  int64_t w = (day - kEpochOffset + 4) % 7;  // 1970-01-01 was a Thursday
  if (w < 0) w += 7;
  p.weekday = static_cast<int>(w) + 1;
  return p;
}

// Judged after rounding to seconds, so a fraction under half a second counts as no time.
bool HasTime(Date d) {
  DateParts p = SplitDate(d);
  return p.hour || p.minute || p.second;
}

bool HasDate(Date d) {
  const DateParts p = SplitDate(d);  // a time that rounds to midnight may carry onto the next day
  return p.year != 1899 || p.month != 12 || p.day != 30;
}

Date LocalDate(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  // The tm structure counts years from 1900 and months from 0.
  return MakeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

Date Now() { return LocalDate(std::time(nullptr)); }

Date Today() { return Date{std::trunc(Now().serial)}; }

std::string ShortDateFormat() { return EnvOr("NW_SHORT_DATE_FORMAT", "dd/MM/yyyy"); }
std::string LongDateFormat() { return EnvOr("NW_LONG_DATE_FORMAT", "dddd, d MMMM yyyy"); }

// Walks the pattern by runs of one repeated letter; the run's length selects the form. Characters
// with no meaning, such as "/", are copied as they stand.
std::string FormatWindowsPattern(Date d, std::string_view pat) {
  DateParts p = SplitDate(d);
  std::string out;
  size_t i = 0;
  while (i < pat.size()) {
    char c = pat[i];
    if (c == '\'') {  // quoted literal
      size_t j = pat.find('\'', i + 1);
      // An unclosed quote takes the rest of the pattern as literal text.
      if (j == std::string_view::npos) j = pat.size();
      out.append(pat.substr(i + 1, j - i - 1));
      i = j + 1;
      continue;
    }
    size_t n = 1;
    while (i + n < pat.size() && pat[i + n] == c) ++n;
    switch (c) {
      case 'd':
        if (n == 1) out += std::to_string(p.day);
        else if (n == 2) out += Pad2(p.day);
        else if (n == 3) out += kDayAbbrev[p.weekday - 1];
        else out += kDayName[p.weekday - 1];
        break;
      case 'M':
        if (n == 1) out += std::to_string(p.month);
        else if (n == 2) out += Pad2(p.month);
        else if (n == 3) out += kMonthAbbrev[p.month - 1];
        else out += kMonthName[p.month - 1];
        break;
      case 'y':
        if (n <= 2) out += Pad2(p.year % 100);
        else out += std::to_string(p.year);
        break;
      case 'H': out += n == 1 ? std::to_string(p.hour) : Pad2(p.hour); break;
      case 'h': {
        // Hours 0 and 12 both show as 12, and 13 shows as 1.
        int h12 = p.hour % 12 == 0 ? 12 : p.hour % 12;
        out += n == 1 ? std::to_string(h12) : Pad2(h12);
        break;
      }
      case 'm': out += n == 1 ? std::to_string(p.minute) : Pad2(p.minute); break;
      case 's': out += n == 1 ? std::to_string(p.second) : Pad2(p.second); break;
      case 't': out += p.hour < 12 ? (n == 1 ? "A" : "AM") : (n == 1 ? "P" : "PM"); break;
      default: out.append(n, c);
    }
    i += n;
  }
  return out;
}

// With the default pattern, 0.25 gives "06:00:00", 1 gives "31/12/1899" and 1.25 gives "31/12/1899
// 06:00:00".
std::string DateToText(Date d) {
  std::string time = FormatWindowsPattern(d, "HH:mm:ss");
  if (!HasDate(d)) return time;
  std::string date = FormatWindowsPattern(d, ShortDateFormat());
  return HasTime(d) ? date + " " + time : date;
}

namespace {

// Accepts any prefix of at least three letters, in either case: "sept" gives 9. Three letters are
// enough to tell the months apart. Returns 0 when nothing matches.
int MonthFromName(std::string_view word) {
  if (word.size() < 3) return 0;
  for (int m = 0; m < 12; ++m) {
    std::string_view full = kMonthName[m];
    if (word.size() > full.size()) continue;
    bool ok = true;
    for (size_t i = 0; i < word.size() && ok; ++i)
      ok = AsciiLower(word[i]) == AsciiLower(full[i]);
    if (ok) return m + 1;
  }
  return 0;
}

// Goes by the digits typed, not the value: "29" is 2029 and "30" is 1930, but "0029" stays 29 and
// ParseDate then rejects it.
int ExpandYear(int y, size_t digits) {
  if (digits <= 2) return y < 30 ? 2000 + y : 1900 + y;
  return y;
}

// A number or a word from the date part. The digit count is kept because three or more digits mark
// a year.
struct Token {
  bool number;
  int value;
  size_t digits;
  std::string word;
};

}  // namespace

std::optional<Date> ParseDate(std::string_view text) {
  // Split into a date part and an optional time part "h:m[:s] [AM|PM]".
  std::vector<Token> toks;
  // An hour of -1 means that no time has been read.
  int hour = -1, minute = 0, second = 0;
  bool pm = false, am = false;
  size_t i = 0;
  auto isSep = [](char c) { return c == ' ' || c == '/' || c == '-' || c == '.' || c == ',' || c == '\t'; };
  while (i < text.size()) {
    char c = text[i];
    if (isSep(c)) {
      ++i;
      continue;
    }
    // The "T" between an ISO date and its time acts as a separator only after a date token and
    // before a digit; elsewhere it begins a word.
    if (c == 'T' && !toks.empty() && i + 1 < text.size() && IsAsciiDigit(text[i + 1])) {
      ++i;
      continue;
    }
    if (IsAsciiDigit(c)) {
      size_t j = i;
      while (j < text.size() && IsAsciiDigit(text[j])) ++j;
      // Nine digits always fit an int, so the conversion below cannot overflow.
      if (j - i > 9) return std::nullopt;
      int v = std::atoi(std::string(text.substr(i, j - i)).c_str());
      if (j < text.size() && text[j] == ':') {  // time
        if (hour >= 0) return std::nullopt;
        hour = v;
        size_t k = j + 1, s = k;
        while (k < text.size() && IsAsciiDigit(text[k])) ++k;
        if (k == s) return std::nullopt;
        minute = std::atoi(std::string(text.substr(s, k - s)).c_str());
        if (k < text.size() && text[k] == ':') {
          size_t s2 = k + 1;
          k = s2;
          while (k < text.size() && IsAsciiDigit(text[k])) ++k;
          if (k == s2) return std::nullopt;
          second = std::atoi(std::string(text.substr(s2, k - s2)).c_str());
          if (k < text.size() && text[k] == '.')  // fractions of a second are dropped
            while (++k < text.size() && IsAsciiDigit(text[k])) {}
        }
        i = k;
        continue;
      }
      toks.push_back({true, v, j - i, {}});
      i = j;
      continue;
    }
    if (IsAsciiAlpha(c)) {
      size_t j = i;
      while (j < text.size() && IsAsciiAlpha(text[j])) ++j;
      std::string w(text.substr(i, j - i));
      const std::string lw = AsciiLower(w);
      if (lw == "am") am = true;
      else if (lw == "pm") pm = true;
      else {
        // Day names, or prefixes of three letters or more, are dropped without being compared with
        // the date.
        bool day_name = false;
        for (int k = 0; k < 7 && !day_name; ++k) {
          const std::string dn = AsciiLower(kDayName[k]);
          day_name = lw.size() >= 3 && dn.compare(0, lw.size(), lw) == 0;
        }
        if (!day_name) toks.push_back({false, 0, 0, w});
      }
      i = j;
      continue;
    }
    return std::nullopt;
  }
  if (hour >= 0) {
    // 12 PM stays 12 and 12 AM becomes 0. An hour already above 12 is left alone, so "15:00 PM" is
    // 15:00.
    if (pm && hour < 12) hour += 12;
    if (am && hour == 12) hour = 0;
    if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
  } else if (am || pm) {
    return std::nullopt;
  }
  int y = 0, m = 0, d = 0;
  if (toks.empty()) {
    if (hour < 0) return std::nullopt;
    // A time alone falls on the zero date: "18:00" gives 0.75.
    return Date{(hour * 3600 + minute * 60 + second) / 86400.0};
  }
  if (toks.size() != 3) return std::nullopt;
  int word_at = -1;
  for (int k = 0; k < 3; ++k)
    if (!toks[k].number) {
      if (word_at >= 0) return std::nullopt;
      word_at = k;
    }
  if (word_at >= 0) {
    m = MonthFromName(toks[word_at].word);
    if (!m) return std::nullopt;
    std::vector<Token> nums;
    for (int k = 0; k < 3; ++k)
      if (k != word_at) nums.push_back(toks[k]);
    // A short first number is the day instead, so "3 Jan 15" is 3 January 2015.
    if (nums[0].digits >= 3) {  // 2003-Jan-15
      y = nums[0].value, d = nums[1].value;
    } else if (nums[1].digits >= 3 || word_at != 0) {  // 15 Jan 2003, Jan 15 2003
      d = nums[0].value, y = ExpandYear(nums[1].value, nums[1].digits);
    } else {
      d = nums[0].value, y = ExpandYear(nums[1].value, nums[1].digits);
    }
  } else if (toks[0].digits >= 3) {  // year first
    y = toks[0].value, m = toks[1].value, d = toks[2].value;
  } else {
    std::string fmt = ShortDateFormat();
    // The first position of each letter gives the order. With "dd/MM/yyyy" these are 0, 3 and 6,
    // so "03/04/2003" is 3 April. A missing letter yields npos, which sorts last.
    size_t pd = fmt.find('d'), pm2 = fmt.find('M'), py = fmt.find('y');
    bool year_first = py != std::string::npos && py < pd && py < pm2;
    bool month_first = pm2 != std::string::npos && pm2 < pd;
    int a = toks[0].value, b = toks[1].value, c2 = toks[2].value;
    if (year_first) {
      y = ExpandYear(a, toks[0].digits), m = b, d = c2;
    } else {
      y = ExpandYear(c2, toks[2].digits);
      if (month_first) m = a, d = b;
      else d = a, m = b;
      // Under the default order "01/15/2003" gives month 15 and day 1, which swap to 15 January.
      if (m > 12 && d <= 12) std::swap(m, d);  // the platform retries the other order
    }
  }
  // Checked here because MakeDate raises an error for bad parts, while unreadable text must yield
  // nullopt.
  if (y < 100 || y > 9999 || m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m)) return std::nullopt;
  return MakeDate(y, m, d, hour < 0 ? 0 : hour, minute, second);
}

}  // namespace nw
