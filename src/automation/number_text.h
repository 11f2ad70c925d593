#pragma once
// Numbers read and written by the "C" rules (a full stop before the decimals, no grouping)
// whatever locale the host process set: strtod and printf follow LC_NUMERIC, and under a
// decimal-comma locale "1234.9" would read as 1234.
#include <optional>
#include <string>
#include <string_view>

namespace nw {

// A decimal text, [+|-]digits[.digits][e|E[+|-]digits] (digits on either side of the point),
// as strtod reads it in the "C" locale: past the largest double it is an infinity, below the
// smallest a zero. nullopt when the text is not all one such number.
std::optional<double> ReadDecimal(std::string_view text);

// printf's "%.*f": decimals digits after the point, no exponent.
std::string FixedText(double d, int decimals);

// printf's "%.*G": at most precision significant digits, the exponent form ("1.5E+20") where
// printf would choose it.
std::string GeneralText(double d, int precision);

}  // namespace nw
