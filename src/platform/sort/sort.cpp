/*
 * Gathers a thread's fixed-length records in one flat string and puts them in order on the first
 * sort_return, after which sort_release refuses more until a new sort_begin.
 */
#include "platform/sort/sort.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace nw::sort {
namespace {

struct Sort {
  bool open = false;
  bool sorted = false;
  bool descending = false;
  size_t length = 0;
  size_t next = 0;
  std::string data;  // records back to back
};

thread_local Sort t_sort;

}  // namespace

int16_t sort_begin(int32_t length, int16_t order) {
  // Reset before the length check, so a refused begin also leaves no sort open.
  t_sort = Sort();
  if (length < 1 || length > kMaxRecordLength) return 1;
  t_sort.open = true;
  t_sort.length = static_cast<size_t>(length);
  t_sort.descending = order == 1;
  return 0;
}

int16_t sort_release(const std::string& record) {
  Sort& s = t_sort;
  if (!s.open || s.sorted) return 1;
  if (s.data.size() / s.length >= kMaxRecords || s.data.size() + s.length > kMaxBytes) return 2;
  if (record.size() < s.length) return 3;
  s.data.append(record, 0, s.length);
  return 0;
}

int16_t sort_return(std::string& buffer) {
  Sort& s = t_sort;
  if (!s.open) return 0;
  const size_t n = s.data.size() / s.length;
  if (!s.sorted) {
    // Only positions are sorted; each record is then copied once into its place.
    std::vector<size_t> order(n);
    for (size_t i = 0; i < n; ++i) order[i] = i;
    const char* base = s.data.data();
    const size_t len = s.length;
    const bool desc = s.descending;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
      // memcmp compares bytes as unsigned, so 0xE9 sorts after 'z'; equal records answer false in
      // both directions, as stable_sort needs a strict order.
      int c = std::memcmp(base + a * len, base + b * len, len);
      return desc ? c > 0 : c < 0;
    });
    std::string sorted;
    sorted.reserve(s.data.size());
    for (size_t i : order) sorted.append(s.data, i * len, len);
    s.data.swap(sorted);
    s.sorted = true;
  }
  if (s.next >= n) return 0;
  // A longer buffer keeps its size and the bytes past the record.
  if (buffer.size() < s.length) buffer.resize(s.length, ' ');
  std::memcpy(buffer.data(), s.data.data() + s.next * s.length, s.length);
  ++s.next;
  return 1;
}

int16_t sort_end() {
  t_sort = Sort();
  return 0;
}

}  // namespace nw::sort
