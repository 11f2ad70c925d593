#pragma once
// The text and date rules the sign-on object's methods share: comparisons that ignore
// surrounding blanks and letter case, and the day/month/year form of stored dates.
#include <optional>
#include <string_view>

#include "calvexinary/variant.h"

namespace nw::native_search {

// True when the two texts, each trimmed and upper-cased, are equal.
bool StrEqualCI(std::string_view a, std::string_view b);

// A text of the form day/month/year ("dd/mm/yyyy"; "-" or "." also separate, blanks around
// are ignored) as a date; nullopt when it is not one, whatever the host's date order.
std::optional<Date> ParseDayMonthYear(std::string_view text);

}  // namespace nw::native_search
