#include "platform/recfile/store_registry.h"

#include <pthread.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/host/trace.h"
#include "platform/recfile/location.h"
#include "platform/recfile/status.h"

namespace nw::recfile::detail {

std::atomic<bool> g_trace_on{false};
std::atomic<uint32_t> g_trace_categories{0};
std::atomic<int16_t> g_db_type{1};
thread_local std::string t_error;

std::atomic<bool> g_forked{false};

void MarkForked() { g_forked.store(true); }

void CloseAllAtExit();

Registry& Reg() {
  static Registry& reg = [] () -> Registry& {
    ::pthread_atfork(nullptr, nullptr, MarkForked);
    std::atexit(CloseAllAtExit);
    return *new Registry;
  }();
  return reg;
}

// Called with the registry mutex held: a forked child starts with no connections or files.
void ForkCheck(Registry& r) {
  if (!g_forked.load(std::memory_order_relaxed)) return;
  pid_t now = ::getpid();
  if (now == r.pid) return;
  r.pid = now;
  for (auto& [id, of] : r.files) {
    r.abandoned.push_back(of->db);
    of->lock_file.Close();
  }
  r.files.clear();
  r.conns.clear();
  for (auto& [path, loc] : r.locations) r.abandoned.push_back(loc.db);
  r.locations.clear();
}

// Closing a store's last connection moves its write-ahead log into the store file, so a
// component folder left by a finished process holds every record in its .zdb files.
void CloseStores(Registry& r) {
  while (!r.files.empty()) CloseFile(r.files.begin()->first);
  r.conns.clear();
  r.locations.clear();
}

// At the last release: no connection and no file open in the process.
void CloseStoresWhenIdle(Registry& r) {
  if (r.conns.empty() && r.files.empty()) r.locations.clear();
}

void CloseAllAtExit() {
  // A thread stopped inside a call keeps the mutex; its stores stay as they are.
  std::unique_lock<std::mutex> lk(Reg().mu, std::try_to_lock);
  if (!lk.owns_lock()) return;
  ForkCheck(Reg());  // a forked child leaves its parent's stores alone
  CloseStores(Reg());
}

std::unique_lock<std::mutex> Enter() {
  std::unique_lock<std::mutex> lk(Reg().mu);
  ForkCheck(Reg());
  return lk;
}

std::string PrintableCode(const FCB& fcb) {
  std::string code;
  for (char c : std::string_view(fcb.Name, kNameSize)) {
    if (c == '\0' || c == ' ') continue;
    code += (c > ' ' && c < 127) ? c : '?';
  }
  return code.empty() ? "(none)" : code;
}

bool Tracing(int category, int16_t status) {
  if (!g_trace_on.load(std::memory_order_relaxed)) return false;
  uint32_t cats = g_trace_categories.load(std::memory_order_relaxed);
  return (cats & (1u << category)) != 0 || (status != kOk && (cats & (1u << kTrFailure)));
}

void Trace(int category, const char* op, const std::string& code, int key, int16_t status,
           int64_t bm) {
  if (!Tracing(category, status)) return;
  std::string line = std::string("recfile: ") + op;
  if (!code.empty()) line += " " + code;
  if (key >= 0) line += " key=" + std::to_string(key);
  line += " status=" + std::to_string(status);
  if (bm > 0) line += " bm=" + std::to_string(bm);
  host::Trace(line);
}

void TraceFile(int category, const char* op, const FCB& fcb, int key, int16_t status,
               int64_t bm) {
  if (Tracing(category, status)) Trace(category, op, PrintableCode(fcb), key, status, bm);
}

int16_t Fail(int16_t status, std::string why) {
  t_error = std::move(why);
  return status;
}

uint32_t TaggedId(const FCB& fcb) {
  if (std::memcmp(fcb.Reserved3, kTag, 4) != 0) return 0;
  uint32_t check;
  std::memcpy(&check, fcb.Reserved3 + 4, 4);
  uint32_t id = static_cast<uint32_t>(fcb.Reserved1);
  return (id ^ kTagMix) == check ? id : 0;
}

void Tag(FCB& fcb, uint32_t id) {
  fcb.Reserved1 = static_cast<int32_t>(id);
  fcb.Reserved2 = 0;
  std::memcpy(fcb.Reserved3, kTag, 4);
  uint32_t check = id ^ kTagMix;
  std::memcpy(fcb.Reserved3 + 4, &check, 4);
}

void Untag(FCB& fcb) {
  fcb.Reserved1 = 0;
  std::memset(fcb.Reserved3, 0, 8);
}

// The live open file the block stands for, or nullptr. Stale or foreign reserved fields, and a
// block whose code was changed since its open, do not count.
OpenFile* Resolve(const FCB& fcb) {
  uint32_t id = TaggedId(fcb);
  if (id == 0) return nullptr;
  auto it = Reg().files.find(id);
  if (it == Reg().files.end()) return nullptr;
  OpenFile* of = it->second.get();
  std::string_view name(fcb.Name, kNameSize);
  while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.remove_suffix(1);
  if (name != of->def->code || fcb.SubFile != of->def->subfile) return nullptr;
  return of;
}

// The text of a record that is not there; names the file and location, never a path.
std::string NotFoundText(const OpenFile& of) { return "record of " + of.def->code + " not found at " + of.db->label(); }

int16_t NotOpen(const FCB& fcb) {
  return Fail(kNotOpen, "file " + PrintableCode(fcb) + " is not open");
}


void CloseFile(uint32_t id) {
  Registry& r = Reg();
  auto it = r.files.find(id);
  if (it == r.files.end()) return;
  auto conn = r.conns.find(it->second->handle);
  if (conn != r.conns.end()) conn->second.files.erase(id);
  it->second->lock_file.Close();
  r.files.erase(it);
}

int16_t GetLocation(const std::string& root, const std::string& rel_dir, const std::string& prefix,
                    bool create, std::shared_ptr<LocationDb>* out) {
  Registry& r = Reg();
  std::string path = LocationPath(root, rel_dir, prefix);
  std::string label = LocationLabel(rel_dir, prefix);
  struct stat st;
  bool exists = ::stat(path.c_str(), &st) == 0;
  auto it = r.locations.find(path);
  const bool cached = it != r.locations.end() && exists && it->second.dev == st.st_dev && it->second.ino == st.st_ino;
  // A store opened for reading only is opened afresh each time, so that writes come back
  // with the room on the disk; the files open on it keep it.
  if (cached && !it->second.db->reading_only()) {
    *out = it->second.db;
    return kOk;
  }
  if (!exists && !create) return Fail(kOpenFailed, "no record files at " + label);
  std::unique_ptr<LocationDb> db;
  std::string why;
  int16_t status = LocationDb::Open(path, label, create, &db, &why);
  if (status != kOk) return Fail(status, why);
  if (::stat(path.c_str(), &st) != 0) return Fail(kStorageError, "store vanished at " + label);
  CachedLocation& slot = r.locations[path];
  slot.db = std::shared_ptr<LocationDb>(std::move(db));
  slot.dev = st.st_dev;
  slot.ino = st.st_ino;
  *out = slot.db;
  return kOk;
}

int16_t OpenOn(const std::shared_ptr<LocationDb>& db, int16_t handle, FCB& fcb) {
  const FileDef* def = FindFile(std::string_view(fcb.Name, kNameSize), fcb.SubFile);
  if (def == nullptr) {
    return Fail(kOpenFailed, "file " + PrintableCode(fcb) + " sub-file " +
                                 std::to_string(fcb.SubFile) + " is not in the catalogue");
  }
  std::string why;
  int16_t status = db->CheckTable(*def, &why);
  if (status != kOk) return Fail(status, why);
  Registry& r = Reg();
  auto of = std::make_unique<OpenFile>();
  of->id = r.next_id++;
  if (r.next_id == 0) r.next_id = 1;
  of->handle = handle;
  of->db = db;
  of->def = def;
  auto conn = r.conns.find(handle);
  if (handle != 0 && conn != r.conns.end()) conn->second.files.insert(of->id);
  Tag(fcb, of->id);
  fcb.RecLen = def->rec_len;
  r.files.emplace(of->id, std::move(of));
  return kOk;
}

void FillBuffer(FCB& fcb, const OpenFile& of, std::string_view rec) {
  size_t n = std::min<size_t>(rec.size(), kBufferSize);
  std::memcpy(fcb.Buffer, rec.data(), n);
  std::memset(fcb.Buffer + n, ' ', kBufferSize - n);
  fcb.RecLen = of.def->rec_len;
}

std::string RecordOf(const FCB& fcb, const OpenFile& of) {
  return std::string(fcb.Buffer, static_cast<size_t>(of.def->rec_len));
}

}  // namespace nw::recfile::detail
