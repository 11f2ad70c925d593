#pragma once
// Statuses answered by the record store. Callers test 0, 4, 5, 84 and 88; every other value is
// a failure whose number may appear in their messages.
#include <cstdint>

namespace nw::recfile {

enum Status : int16_t {
  kOk = 0,
  kBadConnection = 2,   // unknown, closed or not set-up connection handle; no root
  kNotOpen = 3,         // the block carries no live open file
  kNotFound = 4,
  kDuplicate = 5,       // a unique key or the bookmark exists already
  kBadArgument = 6,     // key number not defined for the file, or an unsupported scan mode
  kNoCurrent = 7,       // no current record for get_bookmark or rewrite
  kEndOfScan = 10,
  kRefused = 20,        // directory or prefix refused
  kStorageError = 30,   // the underlying database failed; GetError has the detail
  kLocked = 84,
  kOpenFailed = 88,     // file missing, not in the catalogue, or the name does not match
};

}  // namespace nw::recfile
