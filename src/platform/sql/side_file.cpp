#include "platform/sql/side_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace nw::sql {
namespace {

constexpr mode_t kModeBits = 0777;

void TakeModeOf(int fd, const struct stat& database) noexcept {
  // A group member may hand the file to the group; root gives it the database's owner too,
  // or that owner could not use a file root made.
  const uid_t owner = ::geteuid() == 0 ? database.st_uid : static_cast<uid_t>(-1);
  if (::fchown(fd, owner, database.st_gid) != 0) {
    // Not a member of the database's group: the file keeps this user's.
  }
  if (::fchmod(fd, database.st_mode & kModeBits) != 0) {
    // Only its owner or root may: nothing else to do.
  }
}

}  // namespace

int OpenBesideDatabase(const std::string& database, const std::string& path, int flags) {
  for (int tries = 0; tries < 3; ++tries) {
    int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOFOLLOW);
    if (fd >= 0 || errno != ENOENT) return fd;
    struct stat db {};
    if (::stat(database.c_str(), &db) != 0) return -1;
    fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, db.st_mode & kModeBits);
    if (fd >= 0) {
      TakeModeOf(fd, db);  // the umask took bits off the mode
      return fd;
    }
    if (errno != EEXIST) return -1;  // else another made it meanwhile: open that one
  }
  return -1;
}

void MatchDatabase(int fd, const std::string& database) noexcept {
  struct stat file {}, db {};
  if (::fstat(fd, &file) != 0 || ::stat(database.c_str(), &db) != 0) return;
  if (file.st_uid != ::geteuid() && ::geteuid() != 0) return;
  const bool owner_differs = ::geteuid() == 0 && file.st_uid != db.st_uid;
  if ((file.st_mode & kModeBits) == (db.st_mode & kModeBits) && file.st_gid == db.st_gid && !owner_differs) return;
  TakeModeOf(fd, db);
}

}  // namespace nw::sql
