#pragma once
// A file or folder made for the users of something else (a database, the folder it is made in)
// takes that one's mode and group whatever the umask of the process that makes it, and, made
// by root, its owner too: every user who may use the one may use the other.
#include <sys/stat.h>

namespace nw {

// Gives the open file or folder fd the mode bits mode (of 07777), like's group and, when root
// makes it, like's owner, where this user may change them (the group only when a member of it,
// the mode only as the owner or root); what may not be changed stays as it is.
void TakeSharedMode(int fd, const struct stat& like, mode_t mode) noexcept;

// The process's umask, read without setting it (umask() would change it for every thread for a
// moment); 077 when it cannot be read, which opens nothing to anyone.
mode_t CallerUmask() noexcept;

}  // namespace nw
