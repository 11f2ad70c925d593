#include "automation/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "automation/ascii.h"

namespace nw {

namespace {

// Whether a decimal text that from_chars found out of range lies past the largest double
// (else below the smallest): the power of ten of its first significant digit decides.
bool PastLargest(std::string_view t) {
  size_t mantissa = 0;
  while (mantissa < t.size() && (IsAsciiDigit(t[mantissa]) || t[mantissa] == '.')) ++mantissa;
  const size_t point = std::min(t.find('.'), mantissa);
  long long power = 0;
  bool significant = false;
  for (size_t k = 0; k < mantissa && !significant; ++k) {
    if (t[k] == '.' || t[k] == '0') continue;
    significant = true;
    power = k < point ? static_cast<long long>(point - k) - 1 : -static_cast<long long>(k - point);
  }
  if (!significant) return false;
  long long exponent = 0;
  size_t i = mantissa + 1;  // past the "e"
  bool negative = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
  for (; i < t.size(); ++i) {
    if (exponent < 1000000) exponent = exponent * 10 + (t[i] - '0');
  }
  return power + (negative ? -exponent : exponent) > 0;
}

}  // namespace

std::optional<double> ReadDecimal(std::string_view text) {
  std::string_view t = text;
  bool negative = false;
  if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
    negative = t[0] == '-';
    t.remove_prefix(1);
  }
  // from_chars also takes "inf", "nan" and hexadecimal forms' look-alikes: only digits, a
  // point and an exponent are a decimal text here.
  if (t.empty() || !(IsAsciiDigit(t[0]) || t[0] == '.')) return std::nullopt;
  double v = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v, std::chars_format::general);
  if (end != t.data() + t.size()) return std::nullopt;
  if (ec == std::errc::result_out_of_range) {
    v = PastLargest(t) ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (ec != std::errc()) {
    return std::nullopt;
  }
  return negative ? -v : v;
}

std::string FixedText(double d, int decimals) {
  // The largest double has 309 digits before the point.
  std::string out(320 + static_cast<size_t>(decimals < 0 ? 0 : decimals), '\0');
  const auto r = std::to_chars(out.data(), out.data() + out.size(), d, std::chars_format::fixed, decimals);
  out.resize(static_cast<size_t>(r.ptr - out.data()));
  return out;
}

std::string GeneralText(double d, int precision) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::general, precision);
  std::string out(buf, r.ptr);
  for (char& c : out) c = AsciiUpper(c);
  return out;
}

}  // namespace nw
