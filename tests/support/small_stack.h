#pragma once
// Test support: runs a body on a thread with a small stack, as a web server's worker
// threads have, so that input nesting deeper than the code allows shows as a crash here.
#include <cstddef>
#include <functional>

namespace nw::test {

constexpr size_t kWorkerStack = size_t{1} << 20;

// Runs body to its end on a new thread with stack_bytes of stack; exceptions stay inside body.
void RunOnSmallStack(const std::function<void()>& body, size_t stack_bytes = kWorkerStack);

}  // namespace nw::test
