/*
 * Converts between the component's path form and Linux paths, and reads regular files whole into
 * memory.
 */
#include "platform/fulltext/local_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/host/paths.h"

namespace nw::fulltext {

std::optional<std::filesystem::path> LocalPath(std::string_view path) {
  std::string local = host::ToLocalPath(path);
  if (local.empty() || local.front() != '/') return std::nullopt;
  return std::filesystem::path(local);
}

std::string StoredPath(const std::filesystem::path& path) {
  std::string stored = path.string();
  std::replace(stored.begin(), stored.end(), '/', '\\');
  return stored;
}

// content is untouched when the file cannot be opened or is not regular, but a read error midway
// leaves the part read so far, so it counts only when the result is true.
bool ReadWholeFile(const std::filesystem::path& path, std::string* content) {
  // Opened without waiting (a pipe or device would block), then taken only when regular.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st;
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (ok) {
    content->clear();
    // The size only saves reallocations; the loop reads to the end of the file, even if its length
    // has changed since.
    content->reserve(static_cast<std::size_t>(st.st_size));
    char chunk[16384];
    for (;;) {
      const ssize_t n = ::read(fd, chunk, sizeof chunk);
      if (n == 0) break;
      if (n < 0) {
        // A signal interrupted the read before any data came, so it is simply repeated.
        if (errno == EINTR) continue;
        ok = false;
        break;
      }
      content->append(chunk, static_cast<std::size_t>(n));
    }
  }
  ::close(fd);
  return ok;
}

}  // namespace nw::fulltext
