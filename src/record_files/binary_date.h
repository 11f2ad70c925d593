#pragma once
// BinaryDate, the four-byte date of the record files: year div 100, year mod 100, month, day,
// each as one byte; four NUL bytes are "no date". Decoding builds the date the platform's way,
// carrying a month or day outside its range into the next unit.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "calvexinary/variant.h"

namespace nw::recordfiles {

inline constexpr std::string_view kNoBinaryDate("\0\0\0\0", 4);

// The date built from year, month and day with carry-over (month 13 is January of the next
// year, day 0 the last day of the month before); a year of 0 to 99 goes through the two-digit
// year window. nullopt when the result lies outside the years 100 to 9999.
std::optional<Date> DateFromParts(int64_t year, int64_t month, int64_t day);

// The four bytes of a date; the time of day is dropped.
std::string EncodeBinaryDate(Date date);

// A Date encoded; a text the date conversion reads encoded; anything else "no date".
std::string DateToBinary(const Variant& value);

// The Date in the first four bytes of `text`, or " " for "no date", for a date that cannot be
// built, or for fewer than four bytes. Raises overflow (6) when the year digits exceed 32767.
Variant BinaryToDate(std::string_view text);

}  // namespace nw::recordfiles
