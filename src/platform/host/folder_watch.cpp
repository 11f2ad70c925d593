#include "platform/host/folder_watch.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

namespace nw::host {

namespace {

constexpr uint32_t kChanges = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM |
                              IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;
// Notices about the watch or the queue: anything may have changed.
constexpr uint32_t kLost = IN_Q_OVERFLOW | IN_IGNORED | IN_UNMOUNT | IN_DELETE_SELF | IN_MOVE_SELF;

// Outside the watcher so that asking needs no guard of a function-local static.
constinit std::atomic<uint64_t> generation{0};

bool IsLink(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Notices are only ever read with the mutex held.
struct Watcher {
  std::mutex mutex;
  int fd = -1;
  bool failed = false;
  bool thread_started = false;
  std::unordered_map<int, std::vector<std::string>> names;  // by watch descriptor

  bool Open() {
    if (fd < 0 && !failed) {
      fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
      failed = fd < 0;
    }
    return fd >= 0;
  }

  // Nothing is watched any more and every caller reads its files from now on.
  void GiveUp() {
    ::close(fd);
    fd = -1;
    failed = true;
    names.clear();
    generation.fetch_add(1, std::memory_order_release);
  }

  bool Watched(int wd, std::string_view name) const {
    auto it = names.find(wd);
    if (it == names.end()) return false;
    for (const std::string& n : it->second)
      if (n == name) return true;
    return false;
  }

  // Reads what the queue holds; holds the mutex. False when the queue cannot be read.
  bool Drain() {
    alignas(inotify_event) char buffer[4096 + sizeof(inotify_event) + NAME_MAX + 1];
    uint64_t seen = 0;
    for (;;) {
      ssize_t got = ::read(fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0 && errno != EAGAIN) return false;
      if (got <= 0) break;
      for (ssize_t at = 0; at < got;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        if ((e->mask & kLost) || e->len == 0) {  // the folder itself, or the queue
          ++seen;
          if (e->mask & IN_IGNORED) names.erase(e->wd);
        } else if (Watched(e->wd, std::string_view(e->name))) {
          ++seen;
        }
      }
    }
    if (seen) generation.fetch_add(seen, std::memory_order_release);
    return true;
  }

  // The watcher thread: waits for notices and reads them as they come.
  void Run(int queue) {
    pollfd p{queue, POLLIN, 0};
    for (;;) {
      const int ready = ::poll(&p, 1, -1);
      if (ready < 0 && errno == EINTR) continue;
      std::lock_guard lock(mutex);
      if (fd != queue) return;  // given up on another thread
      if (ready < 0 || (p.revents & (POLLERR | POLLNVAL)) || !Drain()) {
        GiveUp();
        return;
      }
    }
  }

  // Holds the mutex. The thread takes no signal meant for the process.
  bool StartThread() {
    if (thread_started) return true;
    sigset_t all, old;
    ::sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &old);
    try {
      std::thread([this, queue = fd] { Run(queue); }).detach();
      thread_started = true;
    } catch (const std::system_error&) {
    }
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return thread_started;
  }
};

Watcher* the_watcher = nullptr;

// Around fork: no notice is being read while the process is copied, and the child, which has
// no watcher thread and shares the parent's queue, lets go of both and watches again.
void BeforeFork() { the_watcher->mutex.lock(); }
void AfterForkInParent() { the_watcher->mutex.unlock(); }
void AfterForkInChild() {
  Watcher& w = *the_watcher;
  if (w.fd >= 0) ::close(w.fd);
  w.fd = -1;
  w.names.clear();
  w.thread_started = false;
  generation.fetch_add(1, std::memory_order_release);
  w.mutex.unlock();
}

// Never destroyed: threads may still ask while the process ends.
Watcher& TheWatcher() {
  static Watcher* watcher = [] {
    the_watcher = new Watcher;
    ::pthread_atfork(BeforeFork, AfterForkInParent, AfterForkInChild);
    return the_watcher;
  }();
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
  if (!w.StartThread()) {
    w.GiveUp();
    return false;
  }
  std::vector<std::string>& known = w.names[wd];
  for (std::string_view name : names)
    if (!w.Watched(wd, name)) known.emplace_back(name);
  return true;
}

uint64_t WatchGeneration() { return generation.load(std::memory_order_acquire); }

void SettleWatches() {
  Watcher& w = TheWatcher();
  std::lock_guard lock(w.mutex);
  if (w.fd >= 0 && !w.Drain()) w.GiveUp();
}

}  // namespace nw::host
