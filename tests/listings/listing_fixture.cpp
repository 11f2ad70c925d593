#include "listings/listing_fixture.h"

#include <algorithm>

#include "automation/convert.h"

namespace nw::test {

std::vector<std::string> ListingTest::Keys(const RecordsetPtr& rs, const std::string& field) {
  std::vector<std::string> keys;
  if (!rs) return keys;
  for (const std::string& v : Column(*rs, field)) keys.push_back(RTrim(v));
  return keys;
}

std::vector<std::string> ListingTest::TableKeys(const std::string& table, const std::string& column,
                                                const std::string& where) {
  auto rs = std::make_shared<ado::Recordset>();
  rs->Open("select " + column + " as k from " + table + (where.empty() ? "" : " where " + where), conn(),
           ado::kCursorStatic);
  std::vector<std::string> keys = Keys(rs, "k");
  std::sort(keys.begin(), keys.end());
  return keys;
}

std::vector<std::string> ListingTest::WalkAll(const PageFn& page, const std::string& field, int size, bool forward,
                                              bool next_ascends) {
  const std::string direction = forward ? "NEXT" : "PREVIOUS";
  const bool ascending = forward == next_ascends;
  std::vector<std::string> all;
  std::string boundary;
  for (int pages = 0; pages < 1000; ++pages) {
    std::vector<std::string> keys = Keys(page(boundary, direction), field);
    EXPECT_LE(keys.size(), static_cast<size_t>(size)) << "boundary '" << boundary << "'";
    if (keys.empty()) break;
    if (ascending) {
      EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end())) << "boundary '" << boundary << "'";
    } else {
      EXPECT_TRUE(std::is_sorted(keys.rbegin(), keys.rend())) << "boundary '" << boundary << "'";
    }
    all.insert(all.end(), keys.begin(), keys.end());
    // A blank key shown last is a boundary of blanks, not the first page again.
    boundary = keys.back().empty() ? " " : keys.back();
  }
  if (!forward) std::reverse(all.begin(), all.end());
  return all;
}

}  // namespace nw::test
