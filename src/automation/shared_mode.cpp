#include "automation/shared_mode.h"

#include <unistd.h>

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

}  // namespace nw
