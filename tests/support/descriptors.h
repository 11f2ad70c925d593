#pragma once
// Test support: while alive, the process has no file descriptor left (its soft limit lowered
// just above the descriptors in use and the rest taken), so the next open fails with EMFILE.
#include <sys/resource.h>

#include <vector>

#include "support/sanitizer.h"

namespace nw::test {

// The sanitizer build (AddressSanitizer with UBSan) checks an object's dynamic type through a
// pipe the first time it meets it: without free descriptors that check reports a false error.
// Tests whose code runs such checks while descriptors are out skip that part there.
inline constexpr bool kTypeChecksNeedDescriptors = kAddressSanitizer;

class NoFreeDescriptors {
 public:
  NoFreeDescriptors();
  ~NoFreeDescriptors();
  NoFreeDescriptors(const NoFreeDescriptors&) = delete;
  NoFreeDescriptors& operator=(const NoFreeDescriptors&) = delete;

 private:
  rlimit saved_{};
  std::vector<int> taken_;
};

}  // namespace nw::test
