#include "automation/shared_mode.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace nw {

void TakeSharedMode(int fd, const struct stat& like, mode_t mode) noexcept {
  // A group member may hand the file to the group; root gives it the owner too, or that owner
  // could not use a file root made.
  const uid_t owner = ::geteuid() == 0 ? like.st_uid : static_cast<uid_t>(-1);
  if (::fchown(fd, owner, like.st_gid) != 0) {
    // Not a member of that group: the file keeps this user's.
  }
  // After the chown, which may clear a set-group-id bit.
  if (::fchmod(fd, mode & 07777) != 0) {
    // Only its owner or root may: nothing else to do.
  }
}

mode_t CallerUmask() noexcept {
  constexpr mode_t kUnknown = 077;
  const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return kUnknown;
  char text[8192];
  size_t size = 0;
  while (size < sizeof(text) - 1) {
    const ssize_t got = ::read(fd, text + size, sizeof(text) - 1 - size);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  // what was read may still hold the line
    size += static_cast<size_t>(got);
  }
  ::close(fd);
  text[size] = '\0';
  constexpr char kKey[] = "\nUmask:";
  const char* at = std::strstr(text, kKey);
  if (at == nullptr) return kUnknown;  // a kernel before 4.7
  at += sizeof(kKey) - 1;
  while (*at == ' ' || *at == '\t') ++at;
  mode_t mask = 0;
  int digits = 0;
  for (; *at >= '0' && *at <= '7' && digits < 4; ++at, ++digits) mask = static_cast<mode_t>(mask * 8 + (*at - '0'));
  return digits == 0 || *at != '\n' ? kUnknown : mask & 0777;
}

}  // namespace nw
