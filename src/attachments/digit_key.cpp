#include "attachments/digit_key.h"

#include "automation/convert.h"
#include "calvexinary/error.h"
#include "component/failure.h"

namespace nw {
namespace {

[[noreturn]] void Refuse(int digits, std::string_view what) {
  RaiseError(kErrInvalidProcCall, kComponentSource,
             std::string(what) + " must be a whole number of at most " + std::to_string(digits) + " digits");
}

std::string FromText(std::string_view value, int digits, std::string_view what) {
  const size_t first = value.find_first_not_of(' ');
  if (first == std::string_view::npos) Refuse(digits, what);
  value = value.substr(first, value.find_last_not_of(' ') - first + 1);
  if (digits <= 0 || value.size() > static_cast<size_t>(digits)) Refuse(digits, what);
  for (char c : value) {
    if (c < '0' || c > '9') Refuse(digits, what);
  }
  return std::string(static_cast<size_t>(digits) - value.size(), '0') + std::string(value);
}

}  // namespace

std::string DigitKey(const Variant& value, int digits, std::string_view what) {
  switch (value.type()) {
    case VarType::kString:
      return FromText(value.str(), digits, what);
    case VarType::kInteger:
    case VarType::kLong:
    case VarType::kDouble:
      return FromText(CStr(value), digits, what);
    default:
      Refuse(digits, what);
  }
}

}  // namespace nw
