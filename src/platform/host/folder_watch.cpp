#include "platform/host/folder_watch.h"

#include <dlfcn.h>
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
#include <vector>

namespace nw::host {

namespace {

// Entries are watched one by one, folders for their own going only: writes to other files in
// the folders (a database beside the records) wake nothing. A file replaced by a rename loses
// a link, which its watch reports.
constexpr uint32_t kFileChanges = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF |
                                  IN_DONT_FOLLOW;
constexpr uint32_t kFolderGone = IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW;

// Outside the watcher so that asking needs no guard of a function-local static.
constinit std::atomic<uint64_t> generation{0};

// The watcher thread runs this module's code until the process ends, so a shared library
// holding it stays mapped from then on, even when its host unloads it once no object lives.
// An extra reference marked never-to-delete does it; in an executable it finds nothing to pin.
void PinModule() {
  static const bool pinned = [] {
    Dl_info self{};
    if (::dladdr(reinterpret_cast<const void*>(&PinModule), &self) == 0 || self.dli_fname == nullptr) return false;
    return ::dlopen(self.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
  }();
  (void)pinned;
}

// Notices are only ever read with the mutex held.
struct Watcher {
  std::mutex mutex;
  int fd = -1;
  bool failed = false;
  bool thread_started = false;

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
    generation.fetch_add(1, std::memory_order_release);
  }

  // Reads what the queue holds; holds the mutex. False when the queue cannot be read.
  bool Drain() {
    alignas(inotify_event) char buffer[4096 + sizeof(inotify_event) + NAME_MAX + 1];
    uint64_t seen = 0;  // every notice counts: only what is kept is watched
    for (;;) {
      ssize_t got = ::read(fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0 && errno != EAGAIN) return false;
      if (got <= 0) break;
      for (ssize_t at = 0; at < got; ++seen)
        at += static_cast<ssize_t>(sizeof(inotify_event) + reinterpret_cast<const inotify_event*>(buffer + at)->len);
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
    PinModule();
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
  struct Target {
    std::string path;
    uint32_t mask;
  };
  std::vector<Target> targets{{folder, kFolderGone}};
  for (std::string_view name : names) {
    std::string path = folder + "/" + std::string(name);
    struct stat st {};
    // A missing entry has no watch to take; a link could be pointed elsewhere unnoticed.
    if (::lstat(path.c_str(), &st) != 0 || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) return false;
    targets.push_back({std::move(path), S_ISDIR(st.st_mode) ? kFolderGone : kFileChanges});
  }
  Watcher& w = TheWatcher();
  std::lock_guard lock(w.mutex);
  if (!w.Open()) return false;
  for (const Target& t : targets)
    if (::inotify_add_watch(w.fd, t.path.c_str(), t.mask) < 0) return false;
  if (!w.StartThread()) {
    w.GiveUp();
    return false;
  }
  return true;
}

uint64_t WatchGeneration() { return generation.load(std::memory_order_acquire); }

void SettleWatches() {
  Watcher& w = TheWatcher();
  std::lock_guard lock(w.mutex);
  if (w.fd >= 0 && !w.Drain()) w.GiveUp();
}

}  // namespace nw::host
