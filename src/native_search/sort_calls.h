#pragma once
// The four calls of the record sort that the sign-on object's sort scans make, as one table, so
// that a test can hand a scan a sort that refuses.
#include <cstdint>
#include <string>

namespace nw::native_search {

struct SortCalls {
  int16_t (*begin)(int32_t length, int16_t order);
  int16_t (*release)(const std::string& record);
  int16_t (*next)(std::string& buffer);  // sort_return
  int16_t (*end)();
};

// platform/sort's sort_begin, sort_release, sort_return and sort_end.
extern const SortCalls kSortLibrary;

}  // namespace nw::native_search
