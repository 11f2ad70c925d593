/*
 * Uses up the process's descriptors by opening /dev/null until open fails under a lowered limit;
 * destruction closes them before restoring the limit.
 */
#include "support/descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace nw::test {

NoFreeDescriptors::NoFreeDescriptors() {
  ::getrlimit(RLIMIT_NOFILE, &saved_);
  int highest = 2;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    highest = std::max(highest, std::stoi(entry.path().filename().string()));
  }
  rlimit low = saved_;
  // With 3 the highest in use the limit is 11, so at most numbers 3 to 10 remain to fill.
  low.rlim_cur = static_cast<rlim_t>(highest) + 8;
  if (low.rlim_cur < saved_.rlim_cur) ::setrlimit(RLIMIT_NOFILE, &low);
  for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) taken_.push_back(fd);
}

NoFreeDescriptors::~NoFreeDescriptors() {
  for (int fd : taken_) ::close(fd);
  ::setrlimit(RLIMIT_NOFILE, &saved_);
}

}  // namespace nw::test
