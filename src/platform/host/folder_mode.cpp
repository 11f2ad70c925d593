#include "platform/host/folder_mode.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "automation/shared_mode.h"
#include "platform/host/files.h"
#include "platform/host/location.h"

namespace nw::host {

namespace {

// The mode an entry of mode own takes in a folder of mode folder, made under the umask mask: the
// folder's bits for its owner and group whatever the umask, for others no more than it allows.
mode_t ModeIn(mode_t folder, mode_t own, mode_t mask) {
  const bool sticky = (folder & S_ISVTX) != 0;
  const mode_t handed = folder & (S_ISGID | S_IRWXU | S_IRWXG | (S_IRWXO & ~mask));
  if (S_ISDIR(own)) return sticky ? 0700 : handed;
  mode_t mode = sticky ? 0600 : handed & 0666;
  if ((own & S_IWUSR) == 0) mode &= ~mode_t{0222};  // read-only stays read-only
  return mode;
}

void TakeModeIn(int fd, const struct stat& parent) noexcept {
  struct stat own {};
  if (::fstat(fd, &own) != 0 || !S_ISDIR(parent.st_mode)) return;
  if (!S_ISREG(own.st_mode) && !S_ISDIR(own.st_mode)) return;
  TakeSharedMode(fd, parent, ModeIn(parent.st_mode, own.st_mode, CallerUmask()));
}

}  // namespace

std::string FolderOf(const std::string& local) {
  const size_t slash = local.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : local.substr(0, slash);
}

void TakeFolderMode(int fd, const std::string& folder) noexcept {
  struct stat parent {};
  if (::stat(folder.c_str(), &parent) == 0) TakeModeIn(fd, parent);
}

void TakeFolderModeAt(int fd, int folder) noexcept {
  struct stat parent {};
  if (::fstat(folder, &parent) == 0) TakeModeIn(fd, parent);
}

void TakeFolderMode(std::string_view path) noexcept {
  try {
    if (path.find('\0') != std::string_view::npos) return;
    const std::string local = ResolvedLocalPath(path);
    const int fd = ::open(local.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    TakeFolderMode(fd, FolderOf(local));
    ::close(fd);
  } catch (...) {
    // Out of memory for the path: the entry keeps its mode.
  }
}

void TakeFolderModes(const std::string& root) noexcept {
  std::error_code ec;
  for (std::filesystem::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string entry = it->path().string();
    const int fd = ::open(entry.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    TakeFolderMode(fd, FolderOf(entry));
    ::close(fd);
  }
}

bool EnsureFolderAsParent(std::string_view path) {
  if (!EnsureFolder(path)) return false;
  TakeFolderMode(path);
  return true;
}

int OpenInFolder(const std::string& path, int flags) {
  for (int tries = 0; tries < 3; ++tries) {
    int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOFOLLOW);
    if (fd >= 0 || errno != ENOENT) return fd;
    fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
      TakeFolderMode(fd, FolderOf(path));
      return fd;
    }
    if (errno != EEXIST) return -1;  // else another made it meanwhile: open that one
  }
  return -1;
}

}  // namespace nw::host
