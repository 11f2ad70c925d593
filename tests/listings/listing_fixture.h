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
// The same for a key of several fields: the boundary holds one value per field, all "" for
// the first page.
using KeyedPageFn =
    std::function<RecordsetPtr(const std::vector<std::string>& boundary, const std::string& direction)>;
using KeyRows = std::vector<std::vector<std::string>>;

// The field of every row, trailing blanks removed.
std::vector<std::string> ListedKeys(const RecordsetPtr& rs, const std::string& field);
// Every row of the columns (comma list) in the table, trailing blanks removed, in byte order.
KeyRows TableRows(const ConnectionPtr& conn, const std::string& table, const std::string& columns,
                  const std::string& where = "");
// Every key of a listing in the order "NEXT" pages run, read page by page from an empty
// boundary with "NEXT" (forward), or with another direction and then reversed (backward),
// each page passing the key of the last row shown as the next boundary (a blank value as
// one blank). Checks that no page is larger than size and that each runs in its
// direction's order (ascending keys for "NEXT" when next_ascends).
KeyRows WalkPages(const KeyedPageFn& page, const std::vector<std::string>& fields, int size, bool forward,
                  bool next_ascends = true);

template <class Base>
class ListingTestOn : public Base {
 protected:
  static std::vector<std::string> Keys(const RecordsetPtr& rs, const std::string& field) {
    return ListedKeys(rs, field);
  }
  // Every value of the column in the table, in byte order.
  std::vector<std::string> TableKeys(const std::string& table, const std::string& column,
                                     const std::string& where = "") {
    return Single(TableRows(this->conn(), table, column, where));
  }
  KeyRows TableKeyRows(const std::string& table, const std::string& columns, const std::string& where = "") {
    return TableRows(this->conn(), table, columns, where);
  }
  // WalkPages over a key of one field.
  static std::vector<std::string> WalkAll(const PageFn& page, const std::string& field, int size, bool forward,
                                          bool next_ascends = true) {
    KeyedPageFn keyed = [&page](const std::vector<std::string>& boundary, const std::string& direction) {
      return page(boundary[0], direction);
    };
    return Single(WalkPages(keyed, {field}, size, forward, next_ascends));
  }
  static KeyRows WalkAll(const KeyedPageFn& page, const std::vector<std::string>& fields, int size, bool forward) {
    return WalkPages(page, fields, size, forward);
  }

 private:
  static std::vector<std::string> Single(const KeyRows& rows) {
    std::vector<std::string> keys;
    for (const auto& r : rows) keys.push_back(r[0]);
    return keys;
  }
};

// A registry of its own for each test.
using ListingTest = ListingTestOn<SecurityTest>;
// One registry per engine for the whole suite: for suites that only read.
using SharedListingTest = ListingTestOn<SharedEngineTest>;

}  // namespace nw::test
