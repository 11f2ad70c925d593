#pragma once
// Per-thread state shared by every object of both classes created on a thread: the
// connection string and engine flag of the last engine set-up, the setup record, and the
// full-text error record with its flag.
#include <cstdint>
#include <string>

#include "platform/host/setup_record.h"

namespace nw {

inline constexpr size_t kISYSErrorSize = 240;

struct ThreadGlobals {
  std::string gstrConnectionString;
  int16_t gintDBType = 0;
  host::SetupRecord gudtSetupRecord;
  std::string gstrISYSError = std::string(kISYSErrorSize, '\0');
  int16_t gintISYSError = 0;
};

ThreadGlobals& Globals();

}  // namespace nw
