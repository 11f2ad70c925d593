#pragma once
// Test support: runs a body on a thread with a small stack, as a web server's worker
// threads have, so that input nesting deeper than the code allows shows as a crash here.
#include <cstddef>
#include <functional>

#include "support/sanitizer.h"

namespace nw::test {

// AddressSanitizer's unoptimised frames are several times larger than a release build's; the
// plain builds check the real 1 MB, the sanitizer build keeps the same headroom.
constexpr size_t kWorkerStack = (size_t{1} << 20) * (kAddressSanitizer ? 4 : 1);

// Runs body to its end on a new thread with stack_bytes of stack; exceptions stay inside body.
void RunOnSmallStack(const std::function<void()>& body, size_t stack_bytes = kWorkerStack);

}  // namespace nw::test
