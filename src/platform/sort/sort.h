#pragma once
// The record sort: one current sort per thread, in memory and stable. Records are compared
// byte by byte over their whole length, so equal keys come back in the order of the internal
// number that ends each record. Order 1 is descending, any other value ascending.
#include <cstdint>
#include <string>

namespace nw::sort {

inline constexpr int32_t kMaxRecordLength = 4096;
inline constexpr size_t kMaxRecords = 1000000;
inline constexpr size_t kMaxBytes = 64u << 20;

// 0 = begun (any earlier sort of the thread is dropped); 1 = length outside 1..4096.
int16_t sort_begin(int32_t length, int16_t order);
// Takes the first `length` bytes. 0 = taken; 1 = no sort; 2 = too many records;
// 3 = the record is shorter than the sort's length.
int16_t sort_release(const std::string& record);
// Copies the next record in order into the first `length` bytes of buffer (growing it if it is
// shorter). 1 = copied; 0 = none left, or no sort.
int16_t sort_return(std::string& buffer);
// Ends the sort; harmless when none is open.
int16_t sort_end();

}  // namespace nw::sort
