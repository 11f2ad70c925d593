/*
 * Compares texts without regard to case and reads dates in three stages. The text is split into
 * digit groups, the groups are checked for width and range, and the date built from them is split
 * again to confirm it.
 */
#include "native_search/text_rules.h"

#include <string>

#include "automation/ascii.h"
#include "automation/convert.h"
#include "automation/dates.h"
#include "calvexinary/error.h"

namespace nw::native_search {

bool StrEqualCI(std::string_view a, std::string_view b) { return UCase(Trim(a)) == UCase(Trim(b)); }

std::optional<Date> ParseDayMonthYear(std::string_view text) {
  std::string s = Trim(text);
  int parts[3] = {0, 0, 0};
  size_t widths[3] = {0, 0, 0};
  size_t i = 0;
  for (int k = 0; k < 3; ++k) {
    if (k > 0) {
      if (i >= s.size() || (s[i] != '/' && s[i] != '-' && s[i] != '.')) return std::nullopt;
      ++i;
    }
    // Four digits at most per group, so a fifth fails the test that follows: 12/03/20245 stops
    // before the 5 and is refused.
    while (i < s.size() && IsAsciiDigit(s[i]) && widths[k] < 4) {
      parts[k] = parts[k] * 10 + (s[i] - '0');
      ++widths[k];
      ++i;
    }
    if (widths[k] == 0) return std::nullopt;
  }
  if (i != s.size() || widths[0] > 2 || widths[1] > 2 || widths[2] != 4) return std::nullopt;
  const int day = parts[0], month = parts[1], year = parts[2];
  // A year such as 0024 passes the width test and is refused here.
  if (month < 1 || month > 12 || day < 1 || day > 31 || year < 100) return std::nullopt;
  Date d;
  try {
    d = MakeDate(year, month, day);
  } catch (const ComError&) {
    return std::nullopt;
  }
  // 31/02 would carry into March: such a text is not a date.
  DateParts p = SplitDate(d);
  if (p.day != day || p.month != month || p.year != year) return std::nullopt;
  return d;
}

}  // namespace nw::native_search
