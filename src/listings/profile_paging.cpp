/*
 * Turns a caller's paging request into the WHERE conditions and ORDER BY of one page. FindPageKey
 * picks the column rules, RangeOf splits a pattern into bounds, and PageConditions combines both
 * through Conditions. The sort direction and the boundary comparison must agree, or the row limit
 * would cut the wrong rows.
 */
#include "listings/profile_paging.h"

#include "automation/convert.h"

namespace nw {

namespace {

constexpr int kRangeFill = 20;  // "Z"s after the prefix of a "*" pattern

}  // namespace

// The first match wins; the pointer refers into keys and is valid only as long as they are.
const PageKey* FindPageKey(std::span<const PageKey> keys, std::string_view search_by) {
  for (const PageKey& k : keys) {
    if (k.search_by == search_by) return &k;
  }
  return nullptr;
}

int32_t PageSize(const std::string& text) { return CLng(Variant(text)); }

PatternRange RangeOf(std::string_view criteria) {
  PatternRange r;
  r.wildcard = criteria.find_first_of("*?") != std::string_view::npos;
  if (!r.wildcard) return r;
  const char last = criteria.back();
  const std::string prefix(criteria.substr(0, criteria.size() - 1));
  // Only the last character decides: "AB?" runs from "AB" to "ABZ", while "A*B" keeps both bounds
  // empty.
  if (last == '*') {
    r.lower = prefix;
    r.upper = prefix + std::string(kRangeFill, 'Z');
  } else if (last == '?') {
    r.lower = prefix;
    r.upper = prefix + "Z";
  }
  return r;
}

void Conditions::Add(const std::string& condition) {
  text_ += text_.empty() ? first_ : " AND ";
  text_ += condition;
}

std::string PageConditions(sql::Dialect d, const ProfilePaging& page, const PageKey& key, Conditions& where) {
  const std::string column(key.column), order(key.order_column);
  if (page.criteria != "*") {
    PatternRange range = RangeOf(page.criteria);
    // Without ranges, a pattern such as "AB*" is compared as a literal value.
    if (key.ranges && range.wildcard) {
      // The bounds go in as they are.
      where.Add(column + " between " + RawKey(d, range.lower, key.width, Fit::kAsIs) + " and " +
                RawKey(d, range.upper, key.upper_width, Fit::kAsIs));
    } else {
      where.Add(column + " = " + RawKey(d, page.criteria, key.width, key.fit));
    }
  }
  // The comparison is strict, so the boundary row is not shown twice.
  if (!page.extra.empty()) {
    where.Add(order + (page.next() ? " > " : " < ") + RawKey(d, page.extra, key.width, key.fit));
  } else if (where.empty()) {
    where.Add(std::string(key.blank_column) + " > " + BlankKey(d, key.blank_width, key.blank_count));
  }
  // Paging backward sorts descending, so the rows nearest the boundary come first and the page
  // arrives in reverse order.
  return " ORDER BY " + order + (page.next() ? " ASC" : " DESC");
}

}  // namespace nw
