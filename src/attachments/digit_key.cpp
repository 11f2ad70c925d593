/*
 * Turns callers' values into zero-filled digit keys, raising one shared error for those that would
 * name another item. DigitKey is strict and checks the characters themselves, while FormattedKey
 * converts through a double and lets text that is no number pass unchanged. CutFormattedKey
 * shortens the text first and then relies on FormattedKey.
 */
#include "attachments/digit_key.h"

#include <cmath>
#include <optional>

#include "automation/convert.h"
#include "calvexinary/error.h"
#include "component/failure.h"

namespace nw {
namespace {

[[noreturn]] void Refuse(int digits, std::string_view what) {
  RaiseError(kErrInvalidProcCall, kComponentSource,
             std::string(what) + " must be a whole number of at most " + std::to_string(digits) + " digits");
}

// value without the blanks around it when that is a run of digits, else nothing.
std::optional<std::string_view> Digits(std::string_view value) {
  const size_t first = value.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::nullopt;
  value = value.substr(first, value.find_last_not_of(' ') - first + 1);
  for (char c : value) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  return value;
}

// digits_text must not be longer than digits, or the unsigned subtraction wraps; FromText checks
// this first.
std::string ZeroFilled(std::string_view digits_text, int digits) {
  return std::string(static_cast<size_t>(digits) - digits_text.size(), '0') + std::string(digits_text);
}

std::string FromText(std::string_view value, int digits, std::string_view what) {
  const std::optional<std::string_view> number = Digits(value);
  // Characters are counted, leading zeros included: for width 4, "12" gives "0012" but "00012" is
  // refused.
  if (!number || digits <= 0 || number->size() > static_cast<size_t>(digits)) Refuse(digits, what);
  return ZeroFilled(*number, digits);
}

}  // namespace

std::string FormattedKey(std::string_view value, int digits, std::string_view what) {
  const std::optional<double> number = ParseNumber(value);
  if (!number || !std::isfinite(*number)) return std::string(value);
  if (*number != std::floor(*number)) Refuse(digits, what);
  return Format(Variant(*number), std::string(static_cast<size_t>(digits), '0'));
}

std::string CutFormattedKey(std::string_view value, int digits, std::string_view what) {
  const std::string cut = Right(std::string(static_cast<size_t>(digits), '0') + std::string(value), digits);
  std::string key = FormattedKey(cut, digits, what);
  if (value.size() > static_cast<size_t>(digits)) {
    const std::optional<double> kept = ParseNumber(cut);
    // With width 4, "000012" is cut to "0012" and passes, as both read as 12; "123456" is cut to
    // "3456" and refused. A value that is no number differs from any number its cut leaves, so it
    // is refused too.
    if (kept && ParseNumber(value) != kept) Refuse(digits, what);
  }
  return key;
}

std::string DigitKey(const Variant& value, int digits, std::string_view what) {
  switch (value.type()) {
    case VarType::kString:
      return FromText(value.str(), digits, what);
    case VarType::kInteger:
    case VarType::kLong:
    case VarType::kDouble:
      // A minus sign or decimal point in the converted text fails the digit check.
      return FromText(CStr(value), digits, what);
    default:
      Refuse(digits, what);
  }
}

}  // namespace nw
