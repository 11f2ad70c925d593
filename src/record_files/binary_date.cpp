/*
 * Converts between Date values and the four-byte record form, with no shared state. Decoding joins
 * the first two bytes into a year and passes it with month and day to DateFromParts, which carries
 * them over and counts a day serial; encoding takes its parts from SplitDate.
 */
#include "record_files/binary_date.h"

#include "automation/dates.h"
#include "calvexinary/error.h"

namespace nw::recordfiles {
namespace {

// Days from 1970-01-01 of a proleptic Gregorian date (month 1 to 12).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  // January and February count as months 10 and 11 of the year before, so a leap day falls at the
  // year's end.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

constexpr int64_t kSerialOf1970 = 25569;  // 1 January 1970 as an automation date

int64_t Serial(int64_t y, int64_t m, int64_t d) { return DaysFromCivil(y, m, d) + kSerialOf1970; }

// Same window as the platform's date parser: 00-29 are 2000-2029, 30-99 are 1930-1999.
int64_t WindowYear(int64_t y) { return y < 30 ? 2000 + y : 1900 + y; }

}  // namespace

std::optional<Date> DateFromParts(int64_t year, int64_t month, int64_t day) {
  if (year < 0) return std::nullopt;
  if (year < 100) year = WindowYear(year);
  int64_t months = year * 12 + (month - 1);
  // Rounds down for negative counts too, keeping m within 1 to 12: month 0 of 2000 gives 23999
  // months, so December 1999.
  int64_t y = months >= 0 ? months / 12 : -((-months + 11) / 12);
  int64_t m = months - y * 12 + 1;
  int64_t serial = Serial(y, m, 1) + (day - 1);
  // Tested after the carry, so month 13 of 9999 is refused.
  if (serial < Serial(100, 1, 1) || serial > Serial(9999, 12, 31)) return std::nullopt;
  return Date{static_cast<double>(serial)};
}

std::string EncodeBinaryDate(Date date) {
  DateParts p = SplitDate(date);
  std::string out(4, '\0');
  out[0] = static_cast<char>(p.year / 100);
  out[1] = static_cast<char>(p.year % 100);
  out[2] = static_cast<char>(p.month);
  out[3] = static_cast<char>(p.day);
  return out;
}

std::string DateToBinary(const Variant& value) {
  if (value.type() == VarType::kDate) return EncodeBinaryDate(value.date());
  if (value.isString()) {
    if (std::optional<Date> d = ParseDate(value.str())) return EncodeBinaryDate(*d);
  }
  return std::string(kNoBinaryDate);
}

Variant BinaryToDate(std::string_view text) {
  if (text.size() < 4 || text.substr(0, 4) == kNoBinaryDate) return Variant(" ");
  // Without the unsigned step, bytes above 127 could turn negative.
  auto code = [&](size_t i) { return static_cast<int64_t>(static_cast<unsigned char>(text[i])); };
  // The year is the two codes written one after the other, each with at least two digits.
  int64_t y = code(1);
  // Bytes 20 and 24 give 2024, but 20 and 150 give 20150, which DateFromParts refuses.
  int64_t year = code(0) * (y >= 100 ? 1000 : 100) + y;
  if (year > 32767) RaiseError(kErrOverflow);
  std::optional<Date> d = DateFromParts(year, code(2), code(3));
  return d ? Variant(*d) : Variant(" ");
}

}  // namespace nw::recordfiles
