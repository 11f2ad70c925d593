#pragma once
// Test support for the paged listings: the keys a page shows, the keys a table holds (read
// straight from the registry and sorted by their bytes, as the key indexes order them), and
// a walk through a whole listing page by page, forward or backward.
#include <functional>
#include <string>
#include <vector>

#include "security/security_fixture.h"

namespace nw::test {

// One page for a boundary key ("" for the first page) and a direction.
using PageFn = std::function<RecordsetPtr(const std::string& extra, const std::string& direction)>;

class ListingTest : public SecurityTest {
 protected:
  // The field of every row, trailing blanks removed.
  static std::vector<std::string> Keys(const RecordsetPtr& rs, const std::string& field);
  // Every value of the column in the table (trailing blanks removed), in byte order.
  std::vector<std::string> TableKeys(const std::string& table, const std::string& column,
                                     const std::string& where = "");
  // Every key of a listing in the order "NEXT" pages run, read page by page from an empty
  // boundary with "NEXT" (forward), or with another direction and then reversed (backward),
  // each page passing the last key shown as the next boundary (a blank key as one blank). Checks that no page is
  // larger than size and that each runs in its direction's order (ascending keys for "NEXT"
  // when next_ascends).
  static std::vector<std::string> WalkAll(const PageFn& page, const std::string& field, int size, bool forward,
                                          bool next_ascends = true);
};

}  // namespace nw::test
