#pragma once
// Statuses answered by the record store. Callers test 0, 4, 5, 84 and 88; every other value is
// a failure whose number may appear in their messages.
#include <cstdint>

namespace nw::recfile {

inline constexpr int16_t kOk = 0;
inline constexpr int16_t kBadConnection = 2;  // unknown, closed or not set-up handle; no root
inline constexpr int16_t kNotOpen = 3;        // the block carries no live open file
inline constexpr int16_t kNotFound = 4;
inline constexpr int16_t kDuplicate = 5;      // a unique key or the bookmark exists already
inline constexpr int16_t kBadArgument = 6;    // key number not defined, or unsupported scan mode
inline constexpr int16_t kNoCurrent = 7;      // no current record for get_bookmark or rewrite
inline constexpr int16_t kEndOfScan = 10;
inline constexpr int16_t kRefused = 20;       // directory or prefix refused
inline constexpr int16_t kStorageError = 30;  // the database beneath failed; GetError says how
inline constexpr int16_t kLocked = 84;
inline constexpr int16_t kOpenFailed = 88;    // missing, not in the catalogue, or wrong name

}  // namespace nw::recfile
