#include "platform/host/made_folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "calvexinary/error.h"
#include "platform/host/files.h"
#include "platform/host/folder_mode.h"
#include "platform/host/location.h"

namespace nw::host {

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// Closes a folder handle when it goes.
struct Handle {
  int fd;
  ~Handle() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

MadeFolders::MadeFolders(std::string_view path) {
  if (path.find('\0') != std::string_view::npos) RaiseError(kErrBadFileNameOrNumber);
  const std::string local = ResolvedLocalPath(path);
  if (local.empty()) RaiseError(kErrPathNotFound);
  try {
    Handle at{::open(local.front() == '/' ? "/" : ".", kFolderFlags)};
    if (at.fd < 0) RaiseForErrno(errno);
    for (size_t begin = 0; begin < local.size();) {
      size_t end = local.find('/', begin);
      if (end == std::string::npos) end = local.size();
      const std::string name = local.substr(begin, end - begin);
      begin = end + 1;
      if (name.empty() || name == ".") continue;
      // A folder that stands already is taken as its path leads, links and all; one made here
      // is held from the moment it is made.
      bool made = ::mkdirat(at.fd, name.c_str(), 0777) == 0;
      if (!made && errno != EEXIST) RaiseForErrno(errno);
      Handle next{::openat(at.fd, name.c_str(), kFolderFlags | (made ? O_NOFOLLOW : 0))};
      if (next.fd < 0) {
        const int err = errno;
        if (err == ENOTDIR && !made) RaiseError(kErrFileAlreadyExists);
        RaiseForErrno(err);
      }
      if (made) {
        TakeFolderModeAt(next.fd, at.fd);  // not the umask's: the folder it was made in decides
        struct stat st {};
        if (::fstat(next.fd, &st) != 0) RaiseForErrno(errno);
        const int parent = ::dup(at.fd);
        if (parent < 0) RaiseForErrno(errno);
        made_.push_back({parent, name, st.st_dev, st.st_ino});
      }
      std::swap(at.fd, next.fd);
    }
  } catch (...) {
    RemoveEmpty();
    throw;
  }
}

MadeFolders::~MadeFolders() {
  for (const Made& m : made_) ::close(m.parent);
}

void MadeFolders::RemoveEmpty() noexcept {
  // The removal refuses a folder that someone has put something in meanwhile: that one stays.
  for (auto it = made_.rbegin(); it != made_.rend(); ++it) {
    struct stat st {};
    if (::fstatat(it->parent, it->name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) ||
        st.st_dev != it->dev || st.st_ino != it->ino)
      continue;
    ::unlinkat(it->parent, it->name.c_str(), AT_REMOVEDIR);
  }
  for (const Made& m : made_) ::close(m.parent);
  made_.clear();
}

}  // namespace nw::host
