/*
 * Opens or makes a file beside a database and brings its access in line with the database's own.
 * Opening adjusts only a file it has just created; one that already existed stays as found until
 * MatchDatabase is called on it.
 */
#include "platform/sql/side_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "automation/shared_mode.h"

namespace nw::sql {
namespace {

constexpr mode_t kModeBits = 0777;

void TakeModeOf(int fd, const struct stat& database) noexcept { TakeSharedMode(fd, database, database.st_mode & kModeBits); }

}  // namespace

int OpenBesideDatabase(const std::string& database, const std::string& path, int flags) {
  // The file can appear or vanish between the two opens, so the pair is tried up to three times.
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
  // A different owner counts only for root; for the file's own user it is no reason to act.
  const bool owner_differs = ::geteuid() == 0 && file.st_uid != db.st_uid;
  if ((file.st_mode & kModeBits) == (db.st_mode & kModeBits) && file.st_gid == db.st_gid && !owner_differs) return;
  TakeModeOf(fd, db);
}

}  // namespace nw::sql
