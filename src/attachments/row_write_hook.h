#pragma once
// A test's hook between the vers and comp inserts of a new attachment, where a writer that
// dies must leave nothing half-written. Unset outside tests; set before any add runs.
#include <functional>

namespace nw {

void SetRowWriteHook(std::function<void()> hook);
void RunRowWriteHook();

}  // namespace nw
