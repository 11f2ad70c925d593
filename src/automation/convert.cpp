/*
 * Converts Variants between numbers, texts, dates and Booleans, and cuts, searches and formats
 * texts. Numeric conversions go through ToNumber, which hands texts to ParseNumber; the integer
 * ones then round and check the range. ParseNumber demands that the whole text be a number, while
 * Val takes what leads and answers 0 instead of raising an error. Format picks between a digit
 * pattern and a date pattern by the pattern's characters alone, then converts the value to suit.
 * Nothing here keeps state between calls.
 */
#include "automation/convert.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "automation/ascii.h"
#include "automation/dates.h"
#include "automation/encoding.h"
#include "automation/number_text.h"
#include "calvexinary/error.h"
#include "calvexinary/object.h"

namespace nw {

namespace {

// Wider than Trim, which removes only spaces: a number may have tabs or line breaks around it.
bool IsBlankChar(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string DoubleToText(double d) {
  // Negative zero compares equal to 0 too, so it never shows a minus sign.
  if (d == 0) return "0";
  std::string s = GeneralText(d, 15);
  // "%G" writes exponents as E+05; the platform writes E+5 style without leading zeros.
  size_t e = s.find('E');
  if (e != std::string::npos) {
    std::string mant = s.substr(0, e), ex = s.substr(e + 1);
    char sign = ex[0];
    // The sign is set aside so that only zeros are stripped: "1E-05" becomes "1E-5". The last
    // digit stays even when it is 0.
    ex = ex.substr(1);
    while (ex.size() > 1 && ex[0] == '0') ex.erase(0, 1);
    s = mant + "E" + sign + ex;
  }
  return s;
}

// Ties go to the even neighbor under the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
double RoundToEven(double d) { return std::nearbyint(d); }

// Numbers as conversions read them: a number, or error 13 for text that is not one.
double ToNumber(const Variant& v) {
  switch (v.type()) {
    case VarType::kEmpty: return 0;
    case VarType::kNull: RaiseError(kErrInvalidUseOfNull);
    case VarType::kInteger: return v.integer();
    case VarType::kLong: return v.lng();
    case VarType::kDouble: return v.dbl();
    // True counts as -1, not 1, here and for the text "True" below.
    case VarType::kBoolean: return v.boolean() ? -1 : 0;
    case VarType::kDate: return DateInRange(v.date().serial).serial;
    case VarType::kString: {
      if (auto n = ParseNumber(v.str())) return *n;
      std::string t = Trim(v.str());
      // Only texts as long as "TRUE" or "FALSE" are worth folding to upper case.
      if (t.size() == 4 || t.size() == 5) {
        std::string u = UCase(t);
        if (u == "TRUE") return -1;
        if (u == "FALSE") return 0;
      }
      RaiseError(kErrTypeMismatch);
    }
    default: RaiseError(kErrTypeMismatch);
  }
}

}  // namespace

std::optional<double> ParseNumber(std::string_view text) {
  size_t i = 0, n = text.size();
  while (i < n && IsBlankChar(text[i])) ++i;
  while (n > i && IsBlankChar(text[n - 1])) --n;
  std::string_view t = text.substr(i, n - i);
  if (t.empty()) return std::nullopt;
  // A bare "&H" is too short for this branch and fails below for want of digits.
  if (t.size() > 2 && t[0] == '&' && (t[1] == 'H' || t[1] == 'h' || t[1] == 'O' || t[1] == 'o')) {
    int base = (t[1] == 'H' || t[1] == 'h') ? 16 : 8;
    std::string digits(t.substr(2));
    char* end = nullptr;
    unsigned long long v = std::strtoull(digits.c_str(), &end, base);
    // The end pointer must reach the terminator, so "&H1G" is refused rather than read as 1.
    if (*end || digits.size() > (base == 16 ? 8u : 11u)) return std::nullopt;
    // &H values are 16- or 32-bit two's complement numbers.
    if (digits.size() <= 4 && base == 16) return static_cast<double>(static_cast<int16_t>(v));
    // The count of hex digits decides the width: "&HFFFF" is -1, but "&H0FFFF" has five digits and
    // is 65535. Octal takes this 32-bit path at any length, so "&O177777" is 65535.
    return static_cast<double>(static_cast<int32_t>(static_cast<uint32_t>(v)));
  }
  size_t p = 0;
  bool neg = false;
  if (t[p] == '+' || t[p] == '-') {
    neg = t[p] == '-';
    ++p;
  }
  std::string num;
  bool digits = false;
  // Commas before the decimal point are skipped without checking their places: "1,234" and "12,34"
  // both read as 1234. A comma after the point is left over and makes the text no number.
  while (p < t.size() && (IsAsciiDigit(t[p]) || t[p] == ',')) {
    if (t[p] != ',') num += t[p], digits = true;
    ++p;
  }
  if (p < t.size() && t[p] == '.') {
    num += '.';
    ++p;
    while (p < t.size() && IsAsciiDigit(t[p])) num += t[p++], digits = true;
  }
  // A digit on either side of the point is enough: "5." and ".5" pass, "." and "-" do not.
  if (!digits) return std::nullopt;
  if (p < t.size() && (t[p] == 'E' || t[p] == 'e' || t[p] == 'D' || t[p] == 'd')) {
    std::string ex = "e";
    size_t q = p + 1;
    if (q < t.size() && (t[q] == '+' || t[q] == '-')) ex += t[q++];
    size_t s = q;
    while (q < t.size() && IsAsciiDigit(t[q])) ex += t[q++];
    // An exponent letter needs digits after it, so "1E" is refused here, whereas Val reads it as
    // 1.
    if (q == s) return std::nullopt;
    num += ex;
    p = q;
  }
  // Anything left unread, such as the unit in "12 kg", means the text is not a number.
  if (p != t.size()) return std::nullopt;
  const std::optional<double> v = ReadDecimal(num);
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return neg ? -*v : *v;
}

std::string CStr(const Variant& v) {
  switch (v.type()) {
    case VarType::kEmpty: return "";
    case VarType::kNull: RaiseError(kErrInvalidUseOfNull);
    case VarType::kInteger: return std::to_string(v.integer());
    case VarType::kLong: return std::to_string(v.lng());
    case VarType::kDouble: return DoubleToText(v.dbl());
    case VarType::kBoolean: return v.boolean() ? "True" : "False";
    case VarType::kDate: return DateToText(v.date());
    case VarType::kString: return v.str();
    // Bytes become characters one for one, zero bytes included.
    case VarType::kByteArray: {
      const Bytes& b = v.bytes();
      return std::string(b.begin(), b.end());
    }
    default: RaiseError(kErrTypeMismatch);
  }
}

int16_t CInt(const Variant& v) {
  if (v.type() == VarType::kInteger) return v.integer();
  double d = RoundToEven(ToNumber(v));
  // The range is checked after rounding and before the cast, because casting a double that does
  // not fit is undefined. 32767.4 passes as 32767; 32767.5 rounds to 32768 and overflows.
  if (!(d >= -32768 && d <= 32767)) RaiseError(kErrOverflow);  // NaN as well
  return static_cast<int16_t>(d);
}

int32_t CLng(const Variant& v) {
  if (v.type() == VarType::kLong) return v.lng();
  double d = RoundToEven(ToNumber(v));
  if (!(d >= -2147483648.0 && d <= 2147483647.0)) RaiseError(kErrOverflow);  // NaN as well
  return static_cast<int32_t>(d);
}

double CDbl(const Variant& v) { return ToNumber(v); }

bool CBool(const Variant& v) {
  if (v.type() == VarType::kBoolean) return v.boolean();
  // No rounding happens first, so 0.4 is True. A text must be a number or "True"/"False", else
  // error 13.
  return ToNumber(v) != 0;
}

Date CDate(const Variant& v) {
  switch (v.type()) {
    case VarType::kDate: return DateInRange(v.date().serial);
    case VarType::kString: {
      // The date reading comes first; a text is taken as a serial number only when it is not a
      // date.
      if (auto d = ParseDate(v.str())) return *d;
      if (auto n = ParseNumber(v.str())) return DateInRange(*n);
      RaiseError(kErrTypeMismatch);
    }
    default: return DateInRange(ToNumber(v));
  }
}

Variant CVar(const Variant& v) { return v; }

double Val(std::string_view text) {
  std::string s;
  // Blanks go before anything is read, so "1 2 3" is 123.
  for (char c : text)
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') s += c;
  if (s.size() > 1 && s[0] == '&') {
    size_t k = 2;
    int base = (s[1] == 'H' || s[1] == 'h') ? 16 : (s[1] == 'O' || s[1] == 'o') ? 8 : 0;
    if (!base) return 0;
    while (k < s.size() && IsAsciiXDigit(s[k]) && (base == 16 || s[k] < '8')) ++k;
    // Only the leading digits of the base are passed on: "&H1FG" is cut to "&H1F", which is 31.
    // More digits than ParseNumber accepts give 0.
    if (auto n = ParseNumber(s.substr(0, k))) return *n;
    return 0;
  }
  size_t p = 0;
  if (p < s.size() && (s[p] == '+' || s[p] == '-')) ++p;
  while (p < s.size() && IsAsciiDigit(s[p])) ++p;
  if (p < s.size() && s[p] == '.') {
    ++p;
    while (p < s.size() && IsAsciiDigit(s[p])) ++p;
  }
  // The end of the number moves past an exponent only if that has digits: "12E3x" gives 12000,
  // "12Ex" gives 12. A comma ends the number, so "1,234" gives 1.
  size_t mant_end = p;
  if (p < s.size() && (s[p] == 'E' || s[p] == 'e' || s[p] == 'D' || s[p] == 'd')) {
    size_t q = p + 1;
    if (q < s.size() && (s[q] == '+' || s[q] == '-')) ++q;
    size_t st = q;
    while (q < s.size() && IsAsciiDigit(s[q])) ++q;
    if (q > st) mant_end = q;
  }
  std::string num = s.substr(0, mant_end);
  for (auto& c : num)
    if (c == 'D' || c == 'd') c = 'e';
  if (num.empty() || num == "+" || num == "-" || num == "." || num == "+." || num == "-.") return 0;
  const std::optional<double> v = ReadDecimal(num);
  // A reading that fails or is not finite answers 0, since Val raises no error.
  return v && std::isfinite(*v) ? *v : 0;
}

// Stricter than CDbl: a date and the text "True" both convert to numbers but are not numeric here.
bool IsNumeric(const Variant& v) {
  switch (v.type()) {
    case VarType::kEmpty:
    case VarType::kInteger:
    case VarType::kLong:
    case VarType::kDouble:
    case VarType::kBoolean: return true;
    case VarType::kString: return ParseNumber(v.str()).has_value();
    default: return false;
  }
}

// Numbers answer False although CDate converts them as serials.
bool IsDate(const Variant& v) {
  if (v.type() == VarType::kDate) return true;
  if (v.type() == VarType::kString) return ParseDate(v.str()).has_value();
  return false;
}

std::string LTrim(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  return std::string(s.substr(i));
}

std::string RTrim(std::string_view s) {
  size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return std::string(s.substr(0, n));
}

std::string Trim(std::string_view s) { return LTrim(RTrim(s)); }

std::string Left(std::string_view s, int64_t n) {
  if (n < 0) RaiseError(kErrInvalidProcCall);
  return std::string(s.substr(0, static_cast<size_t>(std::min<int64_t>(n, static_cast<int64_t>(s.size())))));
}

std::string Right(std::string_view s, int64_t n) {
  if (n < 0) RaiseError(kErrInvalidProcCall);
  // Capping the count at the length keeps the subtraction below from wrapping around.
  size_t k = static_cast<size_t>(std::min<int64_t>(n, static_cast<int64_t>(s.size())));
  return std::string(s.substr(s.size() - k));
}

std::string Mid(std::string_view s, int64_t start, std::optional<int64_t> length) {
  if (start < 1 || (length && *length < 0)) RaiseError(kErrInvalidProcCall);
  // A start past the end is no error and gives an empty text; only a start below 1 or a negative
  // length raises error 5.
  if (static_cast<uint64_t>(start) > s.size()) return "";
  std::string_view rest = s.substr(static_cast<size_t>(start - 1));
  if (length && static_cast<uint64_t>(*length) < rest.size()) rest = rest.substr(0, static_cast<size_t>(*length));
  return std::string(rest);
}

std::string UCase(std::string_view s) {
  std::string out(s);
  // The byte goes through unsigned char because accented letters are negative where plain char is
  // signed.
  for (auto& c : out) c = static_cast<char>(UpperCp1252(static_cast<unsigned char>(c)));
  return out;
}

std::string LCase(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = static_cast<char>(LowerCp1252(static_cast<unsigned char>(c)));
  return out;
}

std::string Space(int64_t n) {
  if (n < 0) RaiseError(kErrInvalidProcCall);
  return std::string(static_cast<size_t>(n), ' ');
}

int64_t InStr(int64_t start, std::string_view haystack, std::string_view needle) {
  if (start < 1) RaiseError(kErrInvalidProcCall);
  // A start one past the end is still searched, so an empty needle is found at the start position
  // itself, even there.
  if (static_cast<uint64_t>(start) > haystack.size() + 1) return 0;
  size_t p = haystack.find(needle, static_cast<size_t>(start - 1));
  return p == std::string_view::npos ? 0 : static_cast<int64_t>(p) + 1;
}

std::string Printable(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // Without the unsigned cast, accented letters could compare below 0x20 and turn into "?".
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return out;
}

std::string Replace(std::string_view s, std::string_view find, std::string_view with) {
  // An empty search text would match at the same place forever, so the loop must not see it.
  if (find.empty()) return std::string(s);
  std::string out;
  size_t i = 0;
  while (true) {
    size_t p = s.find(find, i);
    if (p == std::string_view::npos) break;
    out.append(s.substr(i, p - i));
    out.append(with);
    // The search resumes after the match and never looks at inserted text: replacing "aa" with "a"
    // in "aaa" gives "aa".
    i = p + find.size();
  }
  out.append(s.substr(i));
  return out;
}

namespace {

bool IsNumberPattern(std::string_view p) {
  for (char c : p)
    if (c != '0' && c != '#' && c != '.' && c != ',') return false;
  return !p.empty();
}

std::string FormatNumber(double d, std::string_view pat) {
  size_t dot = pat.find('.');
  std::string_view ip = pat.substr(0, dot);
  std::string_view fp = dot == std::string_view::npos ? std::string_view() : pat.substr(dot + 1);
  // One comma anywhere before the point turns on grouping by threes; its position does not matter.
  bool grouping = ip.find(',') != std::string_view::npos;
  size_t min_int = 0;
  for (char c : ip) min_int += c == '0';
  size_t min_frac = 0, max_frac = 0;
  for (char c : fp) {
    if (c == '0') ++min_frac;
    if (c == '0' || c == '#') ++max_frac;
  }
  // Format rounds half away from zero.
  double scale = std::pow(10.0, static_cast<double>(max_frac));
  double r = std::round(std::fabs(d) * scale) / scale;
  // Past 15 digits a double holds no more: such a number keeps the form CStr gives it
  // ("1E+300"), not its hundreds of exact binary digits.
  if (!(r < 1e15)) return DoubleToText(std::isfinite(r) ? std::copysign(r, d) : d);
  std::string s = FixedText(r, static_cast<int>(max_frac));
  std::string ints = s.substr(0, s.find('.'));
  // The digits were written to the pattern's full width; zeros beyond the required places are then
  // dropped, so 1.5 under "0.00#" gives "1.50".
  std::string frac = max_frac ? s.substr(s.find('.') + 1) : "";
  while (frac.size() > min_frac && frac.back() == '0') frac.pop_back();
  // Without a "0" before the point a lone zero is left out: 0.5 under "#.00" gives ".50".
  if (ints == "0" && min_int == 0) ints.clear();
  if (ints.size() < min_int) ints.insert(0, min_int - ints.size(), '0');
  if (grouping) {
    std::string g;
    for (size_t i = 0; i < ints.size(); ++i) {
      // A comma goes in wherever the digits still to come are a multiple of three, never in front:
      // "1,234,567".
      if (i && (ints.size() - i) % 3 == 0) g += ',';
      g += ints[i];
    }
    ints = g;
  }
  std::string out = ints;
  // The point is written only if decimals follow, so 5 under "#.##" is "5". A pattern that ends in
  // its point, such as "0.", keeps it.
  if (dot != std::string_view::npos && (!frac.empty() || min_frac)) out += "." + frac;
  else if (dot != std::string_view::npos && max_frac == 0) out += ".";
  // The sign depends on the rounded value, so -0.001 under "0.00" shows "0.00" without a minus.
  bool nonzero = r != 0;
  return (d < 0 && nonzero ? "-" : "") + out;
}

// Date patterns in the platform's Format style: "m"/"mm" after an hour token are minutes.
std::string FormatDate(Date d, std::string_view pat) {
  DateParts p = SplitDate(d);
  std::string out;
  bool after_hour = false;
  size_t i = 0;
  while (i < pat.size()) {
    char c = AsciiLower(pat[i]);
    // Tested before single letters, or the "M" would be taken for a month or minutes.
    if (pat.substr(i, 5) == "AM/PM" || pat.substr(i, 5) == "am/pm") {
      out += p.hour < 12 ? (pat[i] == 'A' ? "AM" : "am") : (pat[i] == 'A' ? "PM" : "pm");
      i += 5;
      continue;
    }
    // The length of a run of one letter, in either case, selects the form: "d" 5, "dd" 05, "ddd"
    // and "dddd" the day's name.
    size_t n = 1;
    while (i + n < pat.size() && AsciiLower(pat[i + n]) == c) ++n;
    switch (c) {
      case 'd':
        if (n == 1) out += std::to_string(p.day);
        else if (n == 2) out += Pad2(p.day);
        else if (n == 3) out += kDayAbbrev[p.weekday - 1];
        else if (n == 4) out += kDayName[p.weekday - 1];
        else out += FormatWindowsPattern(d, ShortDateFormat());
        after_hour = false;
        break;
      case 'm':
        // Separators leave the flag set, so "hh:mm" gives minutes, while "yyyy/mm" gives the month
        // because a year clears it.
        if (after_hour && n <= 2) out += n == 1 ? std::to_string(p.minute) : Pad2(p.minute);
        else if (n == 1) out += std::to_string(p.month);
        else if (n == 2) out += Pad2(p.month);
        else if (n == 3) out += kMonthAbbrev[p.month - 1];
        else out += kMonthName[p.month - 1];
        after_hour = false;
        break;
      case 'n': out += n == 1 ? std::to_string(p.minute) : Pad2(p.minute); break;
      case 'y':
        if (n <= 2) out += Pad2(p.year % 100);
        else out += std::to_string(p.year);
        after_hour = false;
        break;
      case 'h':
        out += n == 1 ? std::to_string(p.hour) : Pad2(p.hour);
        after_hour = true;
        break;
      case 's': out += n == 1 ? std::to_string(p.second) : Pad2(p.second); break;
      // Copied from the pattern rather than from the folded letter, so literal text keeps its
      // case.
      default: out.append(pat.substr(i, n));
    }
    i += n;
  }
  return out;
}

}  // namespace

std::string Format(const Variant& v, std::string_view pattern) {
  // Null gives an empty text here, where CStr would raise error 94.
  if (v.isNull() || v.isEmpty()) return "";
  if (pattern.empty()) return CStr(v);
  if (IsNumberPattern(pattern)) {
    // A text that is no number comes back unchanged, where CDbl would raise error 13 for most such
    // texts.
    if (v.isString() && !ParseNumber(v.str())) return v.str();
    return FormatNumber(CDbl(v), pattern);
  }
  if (v.type() == VarType::kDate) return FormatDate(v.date(), pattern);
  if (v.isString()) {
    if (auto d = ParseDate(v.str())) return FormatDate(*d, pattern);
    if (auto n = ParseNumber(v.str())) return FormatDate(Date{*n}, pattern);
    return v.str();
  }
  // Other values are read as a date's serial number; those without a numeric form raise error 13
  // in CDbl.
  return FormatDate(Date{CDbl(v)}, pattern);
}

}  // namespace nw
