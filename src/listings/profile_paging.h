#pragma once
// The paging convention every keyed listing follows: the caller names a key (SearchBy),
// a value or a pattern on it (SearchCriteria), the key of the page already shown
// (ExtraCriteria), a page size and a direction; one call returns one page and nothing is
// kept between calls. The page is cut by a key condition and a row limit in the statement
// itself, so its cost does not grow with the table.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "component/statement.h"
#include "platform/sql/dialect.h"

namespace nw {

// The five text parameters of a paged listing, as the caller passed them.
struct ProfilePaging {
  std::string search_by;   // names the key; compared exactly
  std::string criteria;    // "*": every key; ends in "*" or "?": a range; else one value
  std::string extra;       // the boundary key; empty for the first (or last) page
  std::string page_size;   // a number written as text
  std::string direction;   // "NEXT" (exactly) pages forward, anything else backward

  bool next() const { return direction == "NEXT"; }
};

// How a listing reads one of its SearchBy values.
struct PageKey {
  std::string_view search_by;
  std::string_view column;        // the SearchCriteria condition
  std::string_view order_column;  // the ExtraCriteria boundary and ORDER BY
  std::string_view blank_column;  // the blank boundary of a first or last page
  int width;                      // of the value and boundary literals
  Fit fit;                        // kExact: values padded and cut to width; kCut: only cut
  bool ranges;                    // a pattern gives a range; else the text is one value
  int upper_width;                // SQL Server width of a range's upper bound
  int blank_width;                // SQL Server: the blank literal is convert(binary(n),'')
  int blank_count;                // Oracle: the blank literal holds this many blanks
  std::string_view index;         // SQL Server index hint (after the table prefix, if any)
};

// The key of search_by among keys, or nullptr.
const PageKey* FindPageKey(std::span<const PageKey> keys, std::string_view search_by);

// The page size as a whole number by the automation conversion rules: a text that is not
// a number raises error 13, one beyond 32 bits error 6.
int32_t PageSize(const std::string& text);

// The range a pattern stands for: a trailing "*" runs from the text before it to that text
// and 20 "Z"; a trailing "?" to that text and one "Z"; a wildcard elsewhere gives empty
// bounds (and so no rows).
struct PatternRange {
  bool wildcard = false;
  std::string lower, upper;
};
PatternRange RangeOf(std::string_view criteria);

// Conditions joined as a listing writes them: the first after " WHERE ", the others after
// " AND ".
class Conditions {
 public:
  explicit Conditions(std::string first_keyword = " WHERE ") : first_(std::move(first_keyword)) {}
  void Add(const std::string& condition);
  bool empty() const { return text_.empty(); }
  const std::string& text() const { return text_; }

 private:
  std::string first_;
  std::string text_;
};

// Adds the key condition, the boundary or the blank boundary of the page to where and
// answers the ORDER BY clause (" ORDER BY col ASC|DESC").
std::string PageConditions(sql::Dialect d, const ProfilePaging& page, const PageKey& key, Conditions& where);

}  // namespace nw
