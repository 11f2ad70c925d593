/*
 * Turns recordsets into trimmed string keys and walks a paged listing to its end, so that a test
 * can compare the walk with the table's own rows. WalkPages feeds the last key of each page back
 * as the next boundary and checks size and order on the way.
 */
#include "listings/listing_fixture.h"

#include <algorithm>

#include "automation/convert.h"

namespace nw::test {

std::vector<std::string> ListedKeys(const RecordsetPtr& rs, const std::string& field) {
  std::vector<std::string> keys;
  // A null recordset counts as an empty page, which ends WalkPages.
  if (!rs) return keys;
  for (const std::string& v : Column(*rs, field)) keys.push_back(RTrim(v));
  return keys;
}

KeyRows TableRows(const ConnectionPtr& conn, const std::string& table, const std::string& columns,
                  const std::string& where) {
  auto rs = std::make_shared<ado::Recordset>();
  rs->Open("select " + columns + " from " + table + (where.empty() ? "" : " where " + where), conn,
           ado::kCursorStatic);
  KeyRows rows = Rows(*rs);
  for (auto& row : rows) {
    for (auto& v : row) v = RTrim(v);
  }
  // Sorted here, after trimming, so the order does not depend on the engine's collation.
  std::sort(rows.begin(), rows.end());
  return rows;
}

KeyRows WalkPages(const KeyedPageFn& page, const std::vector<std::string>& fields, int size, bool forward,
                  bool next_ascends) {
  const std::string direction = forward ? "NEXT" : "PREVIOUS";
  // Reversing either flag flips the order: "PREVIOUS" on a listing whose "NEXT" descends must
  // ascend.
  const bool ascending = forward == next_ascends;
  KeyRows all;
  std::vector<std::string> boundary(fields.size());
  // The cap ends the walk if a page keeps ignoring its boundary.
  for (int pages = 0; pages < 1000; ++pages) {
    RecordsetPtr rs = page(boundary, direction);
    KeyRows keys;
    for (const std::string& field : fields) {
      std::vector<std::string> column = ListedKeys(rs, field);
      // Columns are read one at a time and turned into rows; the first sizes keys, later ones
      // append to them.
      keys.resize(column.size(), std::vector<std::string>());
      for (size_t i = 0; i < column.size(); ++i) keys[i].push_back(column[i]);
    }
    const std::string at = "boundary '" + boundary[0] + (boundary.size() > 1 ? "/" + boundary[1] : "") + "'";
    EXPECT_LE(keys.size(), static_cast<size_t>(size)) << at;
    if (keys.empty()) break;
    if (ascending) {
      EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end())) << at;
    } else {
      EXPECT_TRUE(std::is_sorted(keys.rbegin(), keys.rend())) << at;
    }
    all.insert(all.end(), keys.begin(), keys.end());
    // A blank key shown last is a boundary of blanks, not the first page again.
    boundary = keys.back();
    for (auto& b : boundary) b = b.empty() ? " " : b;
  }
  // With size 2 over A to E, backward pages give E D, C B, A; reversed, they read A to E.
  if (!forward) std::reverse(all.begin(), all.end());
  return all;
}

}  // namespace nw::test
