#include "platform/host/folder_watch.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace nw::host {

namespace {

constexpr uint32_t kChanges = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM |
                              IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;
// Notices about the watch or the queue: anything may have changed.
constexpr uint32_t kLost = IN_Q_OVERFLOW | IN_IGNORED | IN_UNMOUNT | IN_DELETE_SELF | IN_MOVE_SELF;

bool IsLink(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

struct Watcher {
  std::mutex mutex;
  int fd = -1;
  bool failed = false;
  uint64_t generation = 0;
  std::unordered_map<int, std::vector<std::string>> names;  // by watch descriptor

  bool Open() {
    if (fd < 0 && !failed) {
      fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
      failed = fd < 0;
    }
    return fd >= 0;
  }

  bool Watched(int wd, std::string_view name) const {
    auto it = names.find(wd);
    if (it == names.end()) return false;
    for (const std::string& n : it->second)
      if (n == name) return true;
    return false;
  }

  // Reads what the queue holds; holds the mutex.
  void Drain() {
    alignas(inotify_event) char buffer[4096 + sizeof(inotify_event) + NAME_MAX + 1];
    for (;;) {
      ssize_t got = ::read(fd, buffer, sizeof buffer);
      if (got <= 0) return;
      for (ssize_t at = 0; at < got;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        if ((e->mask & kLost) || e->len == 0) {  // the folder itself, or the queue
          ++generation;
          if (e->mask & IN_IGNORED) names.erase(e->wd);
        } else if (e->len > 0 && Watched(e->wd, std::string_view(e->name))) {
          ++generation;
        }
      }
    }
  }
};

// Never destroyed: threads may still ask while the process ends.
Watcher& TheWatcher() {
  static Watcher* watcher = new Watcher;
  return *watcher;
}

}  // namespace

bool WatchFolder(const std::string& folder, std::initializer_list<std::string_view> names) {
  // A link could be pointed elsewhere without a notice in the folder it leads to.
  if (IsLink(folder)) return false;
  for (std::string_view name : names)
    if (IsLink(folder + "/" + std::string(name))) return false;
  Watcher& w = TheWatcher();
  std::lock_guard lock(w.mutex);
  if (!w.Open()) return false;
  int wd = ::inotify_add_watch(w.fd, folder.c_str(), kChanges | IN_ONLYDIR);
  if (wd < 0) return false;
  std::vector<std::string>& known = w.names[wd];
  for (std::string_view name : names)
    if (!w.Watched(wd, name)) known.emplace_back(name);
  return true;
}

uint64_t WatchGeneration() {
  Watcher& w = TheWatcher();
  std::lock_guard lock(w.mutex);
  if (w.fd >= 0) w.Drain();
  return w.generation;
}

}  // namespace nw::host
