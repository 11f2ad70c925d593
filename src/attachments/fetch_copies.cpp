#include "attachments/fetch_copies.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "automation/temporary_name.h"
#include "platform/host/files.h"
#include "platform/host/location.h"
#include "platform/host/process.h"

namespace nw {

namespace {

constexpr std::string_view kFetchTag = "fetch-";
// The longest temporary name a copy into the fetch's adds after it (CopyFile's).
constexpr std::string_view kCopyTail = ".nwcopy-XXXXXX";

// Digits, as one number; nullopt for anything else.
std::optional<std::uint64_t> Number(std::string_view text) {
  std::uint64_t value = 0;
  const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || stop != text.data() + text.size()) return std::nullopt;
  return value;
}

// Whether what follows a fetch's tag is nothing or the temporary name of a copy into it.
bool CopyTail(std::string_view rest) {
  if (rest.empty() || rest == ".part") return true;
  if (rest.starts_with(".part-")) {
    rest.remove_prefix(6);
    const size_t dash = rest.find('-');
    return dash != std::string_view::npos && Number(rest.substr(0, dash)) && Number(rest.substr(dash + 1));
  }
  return rest.size() == kCopyTail.size() && rest.starts_with(host::kCopyMarker) &&
         rest.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
                                host::kCopyMarker.size()) == std::string_view::npos;
}

// The process whose fetch left the file called name (...nwcopy-fetch-PID-START-N and perhaps a
// copy's temporary name after it); nullopt for a name no fetch gives.
std::optional<host::ProcessStamp> FetchOwnerOf(std::string_view name) {
  const std::string tag = std::string(host::kCopyMarker) + std::string(kFetchTag);
  const size_t at = name.rfind(tag);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view rest = name.substr(at + tag.size());
  std::uint64_t parts[3] = {};  // PID, START, N
  for (size_t i = 0; i < 3; ++i) {
    if (i > 0) {
      if (!rest.starts_with('-')) return std::nullopt;
      rest.remove_prefix(1);
    }
    const size_t end = std::min(rest.find_first_of("-."), rest.size());
    const std::optional<std::uint64_t> part = Number(rest.substr(0, end));
    if (!part) return std::nullopt;
    parts[i] = *part;
    rest.remove_prefix(end);
  }
  if (!CopyTail(rest) || parts[0] == 0 || parts[0] > static_cast<std::uint64_t>(std::numeric_limits<pid_t>::max()))
    return std::nullopt;
  return host::ProcessStamp{static_cast<pid_t>(parts[0]), parts[1]};
}

}  // namespace

std::string FetchTemporaryName(std::string_view local) {
  static std::atomic<unsigned> next{0};
  const host::ProcessStamp self = host::ThisProcess();
  const std::string tail = std::string(host::kCopyMarker) + std::string(kFetchTag) + std::to_string(self.pid) + "-" +
                           std::to_string(self.start) + "-" + std::to_string(++next);
  if (FitsBeside(local, tail + std::string(kCopyTail))) return std::string(local) + tail;
  return std::string(local.substr(0, NameStart(local))) + tail;
}

void RemoveDeadFetchCopies(std::string_view local) {
  const std::string path = host::ResolvedLocalPath(local);
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return;
  const std::string folder = slash == 0 ? "/" : path.substr(0, slash);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    ::close(fd);
    return;
  }
  std::vector<std::string> dead;
  while (const dirent* entry = ::readdir(dir)) {
    const std::optional<host::ProcessStamp> owner = FetchOwnerOf(entry->d_name);
    if (owner && host::ProcessGone(*owner)) dead.emplace_back(entry->d_name);
  }
  for (const std::string& name : dead) {
    struct stat st {};
    // Through the folder opened once: a path swapped meanwhile leads nowhere else.
    if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
      ::unlinkat(fd, name.c_str(), 0);  // what may not be removed stays
  }
  ::closedir(dir);  // closes fd too
}

}  // namespace nw
