// Connections: the store root, connections and their current location, the trace switches
// and the last error.
#include <sys/stat.h>

#include "automation/file_problem.h"
#include "platform/host/trace.h"
#include "platform/recfile/io.h"
#include "platform/recfile/location.h"
#include "platform/recfile/status.h"
#include "platform/recfile/store_registry.h"

namespace nw::recfile {

using namespace detail;  // NOLINT: the registry is this file's subject

int16_t io_setAppPath(const std::string& path) {
  auto lk = Enter();
  std::string root = RootFromAppPath(path);
  int16_t st = root.empty() ? Fail(kRefused, "empty component path") : kOk;
  // An empty root is refused before this assignment, so the former root stays in force.
  if (st == kOk) Reg().root = root;
  Trace(kTrConnect, "io_setAppPath", "", -1, st, 0);
  return st;
}

int16_t io_connect(int16_t kind, int16_t& handle) {
  auto lk = Enter();
  Registry& r = Reg();
  int16_t st = kOk;
  if (kind != 0 && kind != 1) {
    st = Fail(kBadConnection, "unknown connection kind " + std::to_string(kind));
  } else if (r.root.empty()) {
    st = Fail(kBadConnection, "no record-file root: the component path was not set");
  } else if (r.conns.size() >= kMaxConnections) {
    host::Trace("recfile: warning: " + std::to_string(kMaxConnections) +
                " connections are open; refusing another");
    st = Fail(kBadConnection, "too many open connections");
  } else {
    // The search starts after the handle given out last, skips those in use and wraps from
    // kMaxHandle to 1. If the last one was kMaxHandle and 1 is still open, the caller gets 2. A
    // handle just closed is thus not given out again at once, and a stale copy of it is more
    // likely to be refused.
    int16_t h = r.next_handle;
    while (r.conns.count(h)) h = h == kMaxHandle ? 1 : static_cast<int16_t>(h + 1);
    r.next_handle = h == kMaxHandle ? 1 : static_cast<int16_t>(h + 1);
    Connection& c = r.conns[h];
    c.kind = kind;
    // The root is copied, so a later io_setAppPath does not move this connection.
    c.root = r.root;
    c.rel_dir = "data";
    c.prefix = "std";
    handle = h;
  }
  Trace(kTrConnect, "io_connect", "", -1, st, 0);
  return st;
}

int16_t io_setup(int16_t handle) {
  auto lk = Enter();
  auto it = Reg().conns.find(handle);
  int16_t st = kOk;
  if (it == Reg().conns.end()) {
    st = Fail(kBadConnection, "unknown connection handle " + std::to_string(handle));
  } else {
    // OpenLocked refuses to open files on a connection until this flag is set.
    it->second.setup = true;
  }
  Trace(kTrConnect, "io_setup", "", -1, st, 0);
  return st;
}

int16_t io_disconnect(int16_t kind, int16_t handle) {
  auto lk = Enter();
  Registry& r = Reg();
  auto it = r.conns.find(handle);
  int16_t st = kOk;
  if (it == r.conns.end()) {
    st = Fail(kBadConnection, "unknown connection handle " + std::to_string(handle));
  } else if (it->second.kind != kind) {
    st = Fail(kBadConnection, "connection " + std::to_string(handle) + " is not of kind " +
                                  std::to_string(kind));
  } else {
    // The loop runs over a copy of the ids, so CloseFile may change the connection's own set
    // without invalidating the iteration. The connection is erased only after its files are
    // closed.
    std::set<uint32_t> files = it->second.files;
    for (uint32_t id : files) CloseFile(id);
    r.conns.erase(handle);
    CloseStoresWhenIdle(r);
  }
  Trace(kTrConnect, "io_disconnect", "", -1, st, 0);
  return st;
}

int16_t io_setDirectory(int16_t handle, const std::string& dir, const std::string& prefix) {
  auto lk = Enter();
  Registry& r = Reg();
  auto it = r.conns.find(handle);
  int16_t st = kOk;
  std::string rel, pfx, why;
  if (it == r.conns.end()) {
    st = Fail(kBadConnection, "unknown connection handle " + std::to_string(handle));
  } else if (!NormalizeLocation(dir, prefix, &rel, &pfx, &why)) {
    st = Fail(kRefused, "directory refused: " + why);
  } else {
    // An empty rel means the root itself: root "/srv/app" with rel "data" gives "/srv/app/data",
    // with an empty rel "/srv/app".
    std::string folder = it->second.root + (rel.empty() ? "" : "/" + rel);
    struct stat sb;
    if (::stat(folder.c_str(), &sb) != 0 || !S_ISDIR(sb.st_mode)) {
      st = Fail(kRefused, "directory refused: " + (rel.empty() ? std::string("root") : rel) +
                              " does not exist");
    } else {
      // Folder and prefix change together and only after both checks have passed, so no refusal
      // leaves a mixed location.
      it->second.rel_dir = rel;
      it->second.prefix = pfx;
    }
  }
  Trace(kTrConnect, "io_setDirectory", "", -1, st, 0);
  return st;
}

std::string io_storeProblem(const FCB& fcb) {
  std::string path;
  {
    // The connection is found by the block's handle, since after a failed open there is no open
    // file to ask. Only the path is built under the mutex; the file is examined after its release,
    // so a slow disk does not hold up other calls.
    auto lk = Enter();
    const Registry& r = Reg();
    auto it = r.conns.find(fcb.Handle);
    if (it == r.conns.end()) return "";
    path = LocationPath(it->second.root, it->second.rel_dir, it->second.prefix);
  }
  return DatabaseFileProblem(path);
}

int16_t io_db_type() { return g_db_type.load(); }

void io_setTrace(bool on) { g_trace_on.store(on); }

// Clears the categories but leaves the master switch of io_setTrace as it is.
void TRACE_Init() { g_trace_categories.store(0); }

void TRACE_Enable(int16_t category, bool on) {
  // The range check keeps the shift valid. Category 3 gives bit value 8, and the atomic or/and
  // lets two threads switch different categories without losing a change.
  if (category < 0 || category > kTrFailure) return;
  uint32_t bit = 1u << category;
  if (on) {
    g_trace_categories.fetch_or(bit);
  } else {
    g_trace_categories.fetch_and(~bit);
  }
}

// Needs no mutex because the text belongs to the calling thread; a failure on another thread does
// not show here.
void GetError(std::string& text) { text = t_error; }

}  // namespace nw::recfile
