#include "listings/profile_paging.h"

#include "automation/convert.h"
#include "component/literals.h"

namespace nw {

namespace {

constexpr int kRangeFill = 20;  // "Z"s after the prefix of a "*" pattern

// The blank boundary: every key above the blank key of the column.
std::string BlankLiteral(sql::Dialect d, const PageKey& key) {
  if (d == sql::Dialect::kOracle) return "HEXTORAW(RAWTOHEX('" + Space(key.blank_count) + "'))";
  return "convert(binary(" + std::to_string(key.blank_width) + "),'')";
}

// A caller's value or boundary as the key compares it.
std::string KeyText(const PageKey& key, std::string_view text) {
  return key.padded ? Left(PadRight(text, key.width), key.width) : Left(text, key.width);
}

}  // namespace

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
  if (last == '*') {
    r.lower = prefix;
    r.upper = prefix + std::string(kRangeFill, 'Z');
  } else if (last == '?') {
    r.lower = prefix;
    r.upper = prefix + "Z";
  }
  return r;
}

std::string PagingLiteral(sql::Dialect d, std::string_view t, int width) {
  const std::string quoted = SQLQuote(Variant(std::string(t)));
  if (d == sql::Dialect::kOracle) return "HEXTORAW(RAWTOHEX('" + quoted + "'))";
  return "convert(binary(" + std::to_string(width) + "),'" + quoted + "')";
}

void Conditions::Add(const std::string& condition) {
  text_ += text_.empty() ? first_ : " AND ";
  text_ += condition;
}

std::string PageConditions(sql::Dialect d, const ProfilePaging& page, const PageKey& key, Conditions& where) {
  const std::string column(key.column), order(key.order_column);
  if (page.criteria != "*") {
    PatternRange range = RangeOf(page.criteria);
    if (key.ranges && range.wildcard) {
      where.Add(column + " between " + PagingLiteral(d, range.lower, key.width) + " and " +
                PagingLiteral(d, range.upper, key.upper_width));
    } else {
      where.Add(column + " = " + PagingLiteral(d, KeyText(key, page.criteria), key.width));
    }
  }
  if (!page.extra.empty()) {
    where.Add(order + (page.next() ? " > " : " < ") + PagingLiteral(d, KeyText(key, page.extra), key.width));
  } else if (where.empty()) {
    where.Add(std::string(key.blank_column) + " > " + BlankLiteral(d, key));
  }
  return " ORDER BY " + order + (page.next() ? " ASC" : " DESC");
}

}  // namespace nw
