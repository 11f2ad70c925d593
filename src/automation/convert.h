#pragma once
// The conversion and text functions of the automation platform that the component's rules
// lean on, with their classic errors: 13 type mismatch, 6 overflow, 94 invalid use of Null,
// 5 invalid argument. Texts are one byte per character (Windows-1252).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "calvexinary/variant.h"

namespace nw {

std::string CStr(const Variant& v);
int16_t CInt(const Variant& v);    // banker's rounding
int32_t CLng(const Variant& v);    // banker's rounding
double CDbl(const Variant& v);
bool CBool(const Variant& v);
Date CDate(const Variant& v);
Variant CVar(const Variant& v);

// Val: the leading number of a text, blanks anywhere ignored; 0 when there is none.
double Val(std::string_view text);
bool IsNumeric(const Variant& v);
bool IsDate(const Variant& v);

// A text read as a number the way a conversion reads it (blanks around, sign, decimals,
// exponent, &H/&O); nullopt when it is not one.
std::optional<double> ParseNumber(std::string_view text);

std::string Trim(std::string_view s);
std::string LTrim(std::string_view s);
std::string RTrim(std::string_view s);
std::string Left(std::string_view s, int64_t n);
std::string Right(std::string_view s, int64_t n);
std::string Mid(std::string_view s, int64_t start, std::optional<int64_t> length = std::nullopt);
std::string UCase(std::string_view s);
std::string LCase(std::string_view s);
std::string Space(int64_t n);
// InStr(start, haystack, needle) with 1-based positions; 0 when not found.
int64_t InStr(int64_t start, std::string_view haystack, std::string_view needle);
std::string Replace(std::string_view s, std::string_view find, std::string_view with);
// The text with control characters shown as "?", for a message that quotes a caller's text:
// a line break in it must not start a forged line wherever the message is written.
std::string Printable(std::string_view text);

// Format with the patterns the component uses: digit patterns ("00000000", "#,##0.00")
// and date patterns ("yyyy/mm/dd", "dd/mm/yy", "hhmmss", "hh:nn"); an empty pattern is CStr.
std::string Format(const Variant& v, std::string_view pattern = "");

}  // namespace nw
