#pragma once
// Test support: while alive, the process has no file descriptor left (its soft limit lowered
// just above the descriptors in use and the rest taken), so the next open fails with EMFILE.
#include <sys/resource.h>

#include <vector>

namespace nw::test {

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
