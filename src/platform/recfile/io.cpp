/*
 * Implements the record-file calls over a process-wide registry guarded by one mutex; a failing
 * call returns a status and leaves its text in a thread-local string. A caller sets the root,
 * connects, calls io_setup and opens a file; the open writes a tagged id into the FCB, and later
 * calls turn that id back into an OpenFile. The OpenFile holds the current record, the locks and
 * the scan, so a read or io_next decides what io_rewrite acts on. Administrative calls need no
 * connection and reach a store by location or through another open block.
 */
#include "platform/recfile/io.h"

#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/host/trace.h"
#include "platform/recfile/admin.h"
#include "platform/recfile/catalog.h"
#include "platform/recfile/location_db.h"
#include "platform/recfile/record_lock.h"
#include "platform/recfile/status.h"

namespace nw::recfile {
namespace {

using detail::LocationDb;
using detail::Row;

constexpr char kTag[4] = {'N', 'W', 'R', 'F'};
constexpr uint32_t kTagMix = 0x5A17C3E9u;
constexpr size_t kMaxConnections = 1024;
constexpr int16_t kMaxHandle = 32767;
constexpr auto kLockWait = std::chrono::milliseconds(5000);
constexpr auto kLockPoll = std::chrono::milliseconds(5);
// NextRow multiplies its batch by 16 and cuts it to this limit, so successive fetches ask for 1,
// 16, 128 and then 128 records again.
constexpr int kMaxReadAhead = 128;

enum TraceCategory { kTrConnect = 0, kTrOpen, kTrRead, kTrScan, kTrWrite, kTrLock, kTrBookmark,
                     kTrAdmin, kTrFailure };

// One walk along a key. Until positioned is set, a fetch starts from the caller's key in from;
// afterwards it resumes after last_key and last_bm. ended stays set until the scan is reset, so
// that io_next keeps answering kEndOfScan without a query.
struct Scan {
  bool active = false;
  bool positioned = false;
  bool ended = false;
  const KeyDef* key = nullptr;
  std::string from;
  bool has_range = false;
  std::string range;
  std::string last_key;
  int64_t last_bm = 0;
  detail::RowBatch ahead;
  uint64_t ahead_stamp = 0;
  int batch = 1;
};

// What one tagged FCB stands for. current is the bookmark of the record last read, added or
// rewritten, 0 for none. The range fields sit outside Scan so that the ResetScan in io_start does
// not wipe what io_startRange has just stored.
struct OpenFile {
  uint32_t id = 0;
  int16_t handle = 0;
  std::shared_ptr<LocationDb> db;
  const FileDef* def = nullptr;
  int64_t current = 0;
  std::set<int64_t> locked;
  detail::RecordLockFile lock_file;
  Scan scan;
  bool range_set = false;
  int16_t range_key = 0;
  std::string range_value;
};

struct Connection {
  int16_t kind = 0;
  bool setup = false;
  std::string root;
  std::string rel_dir;
  std::string prefix;
  std::set<uint32_t> files;
};

// Device and inode identify the store file that was opened, so a file since replaced under the
// same path is noticed.
struct CachedLocation {
  std::shared_ptr<LocationDb> db;
  dev_t dev = 0;
  ino_t ino = 0;
};

// Read and changed with mu held. Ids and handles start at 1: TaggedId uses id 0 for no file, and
// handle 0 marks files opened without a connection.
struct Registry {
  std::mutex mu;
  pid_t pid = ::getpid();
  std::string root;
  int16_t next_handle = 1;
  std::map<int16_t, Connection> conns;
  std::unordered_map<uint32_t, std::unique_ptr<OpenFile>> files;
  uint32_t next_id = 1;
  std::map<std::string, CachedLocation> locations;
  // Handles inherited over fork belong to the parent; the child must not use or close them.
  std::vector<std::shared_ptr<LocationDb>> abandoned;
};



std::atomic<bool> g_trace_on{false};
std::atomic<uint32_t> g_trace_categories{0};
std::atomic<int16_t> g_db_type{1};
// Each thread has its own text; a successful call does not clear it.
thread_local std::string t_error;

std::atomic<bool> g_forked{false};

void MarkForked() { g_forked.store(true); }

void CloseAllAtExit();

// The registry is allocated once and never freed, so CloseAllAtExit still finds it whole while
// static objects are being destroyed. The static initialiser runs once, which also registers the
// fork and exit handlers a single time.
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
  // The flag is never cleared, so in a child the process id decides: the first call after a fork
  // does the reset and records the new id, and later calls leave at the comparison below.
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

void CloseFile(uint32_t id);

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

// A failed call is traced under its own category or under kTrFailure: with only bit 8 set,
// successful reads stay silent and a failing one is written.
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

// Gives 0 unless both the marker and the check word fit the id. For id 1 the check word is
// 0x5A17C3E8, so a block whose Reserved1 alone was changed is turned away.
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
  // The pointer belongs to the registry and dies with CloseFile, so it is usable only while the
  // mutex stays held.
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

// Files of one location share this lock file; the table number passed with each lock keeps their
// records apart.
std::string LockPath(const OpenFile& of) { return of.db->path() + ".locks"; }

// The id comes by value because callers may pass the one inside the OpenFile that the erase
// destroys. An unknown id is ignored.
void CloseFile(uint32_t id) {
  Registry& r = Reg();
  auto it = r.files.find(id);
  if (it == r.files.end()) return;
  auto conn = r.conns.find(it->second->handle);
  if (conn != r.conns.end()) conn->second.files.erase(id);
  it->second->lock_file.Close();
  r.files.erase(it);
}

// Finds or opens the store for a location. A cached store is reused only while the path still
// leads to the same device and inode; otherwise a new LocationDb takes over the slot, and files
// opened earlier keep the old one.
int16_t GetLocation(const std::string& root, const std::string& rel_dir, const std::string& prefix,
                    bool create, std::shared_ptr<LocationDb>* out) {
  Registry& r = Reg();
  std::string path = LocationPath(root, rel_dir, prefix);
  std::string label = LocationLabel(rel_dir, prefix);
  struct stat st;
  bool exists = ::stat(path.c_str(), &st) == 0;
  auto it = r.locations.find(path);
  if (it != r.locations.end() && exists && it->second.dev == st.st_dev &&
      it->second.ino == st.st_ino) {
    *out = it->second.db;
    return kOk;
  }
  if (!exists && !create) return Fail(kOpenFailed, "no record files at " + label);
  std::unique_ptr<LocationDb> db;
  std::string why;
  int16_t status = LocationDb::Open(path, label, create, &db, &why);
  if (status != kOk) return Fail(status, why);
  // Asked again because an open with create may just have made the file, when the first stat had
  // nothing to report.
  if (::stat(path.c_str(), &st) != 0) return Fail(kStorageError, "store vanished at " + label);
  CachedLocation& slot = r.locations[path];
  slot.db = std::shared_ptr<LocationDb>(std::move(db));
  slot.dev = st.st_dev;
  slot.ino = st.st_ino;
  *out = slot.db;
  return kOk;
}

// Expects a block without a live tag. The catalogue and table checks come before the registry
// changes, so a refused open leaves no entry behind and the block untagged.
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
  // After 4294967295 the counter wraps to 0, which TaggedId reserves for no file.
  if (r.next_id == 0) r.next_id = 1;
  of->handle = handle;
  of->db = db;
  of->def = def;
  auto conn = r.conns.find(handle);
  // Handle 0 belongs to no connection, so a file from OpenAt is not among those io_disconnect
  // closes and needs its own io_close.
  if (handle != 0 && conn != r.conns.end()) conn->second.files.insert(of->id);
  Tag(fcb, of->id);
  fcb.RecLen = def->rec_len;
  r.files.emplace(of->id, std::move(of));
  return kOk;
}

// Fills the whole Buffer so that nothing of the previous record remains: a 175-byte record is
// followed by 1361 blanks.
void FillBuffer(FCB& fcb, const OpenFile& of, std::string_view rec) {
  size_t n = std::min<size_t>(rec.size(), kBufferSize);
  std::memcpy(fcb.Buffer, rec.data(), n);
  std::memset(fcb.Buffer + n, ' ', kBufferSize - n);
  fcb.RecLen = of.def->rec_len;
}

// Takes the length from the catalogue entry instead of fcb.RecLen, which the caller could have
// changed.
std::string RecordOf(const FCB& fcb, const OpenFile& of) {
  return std::string(fcb.Buffer, static_cast<size_t>(of.def->rec_len));
}

// Takes the record lock; lock mode 1 waits, releasing the registry mutex meanwhile. *of is
// looked up again after every wait because another thread may have closed the file.
int16_t Lock(std::unique_lock<std::mutex>& lk, const FCB& fcb, OpenFile** of, int64_t bm,
             bool wait) {
  // One deadline covers all tries: a waiting caller polls about every 5 ms and gets kLocked once 5
  // seconds have passed.
  auto deadline = std::chrono::steady_clock::now() + kLockWait;
  for (;;) {
    if (!(*of)->lock_file.Ensure(LockPath(**of))) {
      return Fail(kStorageError, "cannot open the lock file at " + (*of)->db->label());
    }
    if ((*of)->lock_file.TryLock((*of)->def->table_no, bm)) {
      (*of)->locked.insert(bm);
      return kOk;
    }
    if (!wait || std::chrono::steady_clock::now() >= deadline) {
      return Fail(kLocked, "record of " + (*of)->def->code + " at " + (*of)->db->label() +
                               " is locked by another user");
    }
    // The pause runs without the registry mutex, or calls from other threads, io_unlock included,
    // would stand still for the whole wait.
    lk.unlock();
    std::this_thread::sleep_for(kLockPoll);
    lk.lock();
    ForkCheck(Reg());
    *of = Resolve(fcb);
    if (*of == nullptr) return NotOpen(fcb);
  }
}

// A write does not require a lock of its own; it is refused only while another holder has the
// record.
int16_t CheckNotLockedElsewhere(OpenFile& of, int64_t bm) {
  if (!of.lock_file.Ensure(LockPath(of))) {
    return Fail(kStorageError, "cannot open the lock file at " + of.db->label());
  }
  if (of.lock_file.HeldElsewhere(of.def->table_no, bm)) {
    return Fail(kLocked, "record of " + of.def->code + " at " + of.db->label() +
                             " is locked by another user");
  }
  return kOk;
}

int16_t Rewrite(FCB& fcb, OpenFile& of, int64_t bm) {
  if (int16_t st = CheckNotLockedElsewhere(of, bm); st != kOk) return st;
  std::string why;
  int16_t st = of.db->Update(*of.def, bm, RecordOf(fcb, of), &why);
  if (st != kOk) return Fail(st, why);
  return kOk;
}

void ResetScan(OpenFile& of) { of.scan = Scan(); }

// The next record of the scan, from the read-ahead while no write of this process touched the
// location since it was fetched.
int16_t NextRow(OpenFile& of, int64_t* bm, std::string_view* rec) {
  Scan& s = of.scan;
  // Worked case: of 16 rows fetched, three were handed out when the caller rewrites one. The write
  // count then differs, the other 13 are dropped, the batch falls back to 1, and the next fetch
  // resumes after the third row.
  if (s.ahead.done() || of.db->write_count() != s.ahead_stamp) {
    // After a write the scan starts small again: callers that rewrite as they go (the action
    // activation) take one record per write.
    if (!s.ahead.done()) s.batch = 1;
    if (s.ahead.next > 0) {
      // The scan goes on after the last record handed out.
      std::string rec(s.ahead.rec(s.ahead.next - 1));
      // The key comes from the row as it was fetched, so a rewrite that changed the key does not
      // move the place where the scan resumes. The row is padded first because KeyBytes gets a
      // bare pointer with no length.
      rec.resize(std::max<size_t>(rec.size(), static_cast<size_t>(of.def->rec_len)), ' ');
      s.last_key = KeyBytes(*s.key, rec.data());
      s.last_bm = s.ahead.bms[s.ahead.next - 1];
    }
    std::string why;
    const std::string& from = s.positioned ? s.last_key : s.from;
    s.ahead.clear();
    s.ahead_stamp = of.db->write_count();
    int16_t st = of.db->Seek(*of.def, *s.key, from, s.last_bm, !s.positioned,
                             s.has_range ? &s.range : nullptr, s.batch, &s.ahead, &why);
    if (st != kOk) return Fail(st, why);
    // Read ahead grows while the caller keeps walking; a lookup that takes one record reads one.
    s.batch = std::min(s.batch * 16, kMaxReadAhead);
    if (s.ahead.done()) return kEndOfScan;
  }
  *bm = s.ahead.bms[s.ahead.next];
  *rec = s.ahead.rec(s.ahead.next);
  ++s.ahead.next;
  return kOk;
}

}  // namespace

int16_t io_setAppPath(const std::string& path) {
  auto lk = Enter();
  std::string root = RootFromAppPath(path);
  int16_t st = root.empty() ? Fail(kRefused, "empty component path") : kOk;
  // Connections copy the root when they are made, so a new path affects only later ones.
  if (st == kOk) Reg().root = root;
  Trace(kTrConnect, "io_setAppPath", "", -1, st, 0);
  return st;
}

// Leaves handle untouched on failure. A new connection starts at data/std but cannot open files
// until io_setup has been called on it.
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
    // Handles run from 1 to 32767 and then start over. The search ends because fewer than 1024 are
    // in use here, and next_handle moves past the one given out, so a handle just released is not
    // the first to be reused.
    int16_t h = r.next_handle;
    while (r.conns.count(h)) h = h == kMaxHandle ? 1 : static_cast<int16_t>(h + 1);
    r.next_handle = h == kMaxHandle ? 1 : static_cast<int16_t>(h + 1);
    Connection& c = r.conns[h];
    c.kind = kind;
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
    // A copy, because CloseFile erases each id from the set in the connection.
    std::set<uint32_t> files = it->second.files;
    for (uint32_t id : files) CloseFile(id);
    r.conns.erase(handle);
    CloseStoresWhenIdle(r);
  }
  Trace(kTrConnect, "io_disconnect", "", -1, st, 0);
  return st;
}

// Affects later opens only; files already open keep their store. The folder must exist, but
// whether it holds a store is not asked until io_open.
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
    std::string folder = it->second.root + (rel.empty() ? "" : "/" + rel);
    struct stat sb;
    if (::stat(folder.c_str(), &sb) != 0 || !S_ISDIR(sb.st_mode)) {
      st = Fail(kRefused, "directory refused: " + (rel.empty() ? std::string("root") : rel) +
                              " does not exist");
    } else {
      it->second.rel_dir = rel;
      it->second.prefix = pfx;
    }
  }
  Trace(kTrConnect, "io_setDirectory", "", -1, st, 0);
  return st;
}

int16_t io_db_type() { return g_db_type.load(); }

int16_t io_open(FCB& fcb, const std::string& name) {
  auto lk = Enter();
  Registry& r = Reg();
  // A block that is still open (the page methods leave their files open) is closed first.
  if (OpenFile* old = Resolve(fcb)) CloseFile(old->id);
  // Cleared before the checks, so an open that is refused leaves the block closed rather than
  // bound to its former file.
  Untag(fcb);
  int16_t st = kOk;
  std::string code = PrintableCode(fcb);
  std::string given = name;
  while (!given.empty() && given.back() == ' ') given.pop_back();
  auto conn = r.conns.find(fcb.Handle);
  // The name is only a cross-check: it may be empty, or must equal the code in the block apart
  // from case and trailing blanks. What is opened is decided by Name and SubFile in the block.
  if (!given.empty() && !std::equal(given.begin(), given.end(), code.begin(), code.end(),
                                    [](char a, char b) { return std::toupper(a) == std::toupper(b); })) {
    st = Fail(kOpenFailed, "file name does not match code " + code);
  } else if (conn == r.conns.end() || !conn->second.setup) {
    st = Fail(kBadConnection, "file " + code + ": connection " + std::to_string(fcb.Handle) +
                                  " is not set up");
  } else {
    std::shared_ptr<LocationDb> db;
    st = GetLocation(conn->second.root, conn->second.rel_dir, conn->second.prefix, false, &db);
    if (st == kOk) st = OpenOn(db, fcb.Handle, fcb);
  }
  Trace(kTrOpen, "io_open", code, -1, st, 0);
  return st;
}

int16_t io_close(FCB& fcb) {
  auto lk = Enter();
  OpenFile* of = Resolve(fcb);
  int16_t st = kOk;
  if (of == nullptr) {
    st = NotOpen(fcb);
  } else {
    CloseFile(of->id);
    Untag(fcb);
    CloseStoresWhenIdle(Reg());
  }
  TraceFile(kTrOpen, "io_close", fcb, -1, st, 0);
  return st;
}

// Looks up the record whose key stands in Buffer. Lock mode 0 takes no lock, 1 waits for it and 2
// tries once. Buffer and the current record change only on success, so after kNotFound the
// caller's key bytes are still there.
int16_t io_read(FCB& fcb, int16_t key, int16_t lock) {
  auto lk = Enter();
  OpenFile* of = Resolve(fcb);
  int16_t st = kOk;
  int64_t bm = 0;
  const KeyDef* kd = of ? of->def->key(key) : nullptr;
  if (of == nullptr) {
    st = NotOpen(fcb);
  } else if (kd == nullptr || lock < 0 || lock > 2) {
    st = Fail(kBadArgument, "file " + of->def->code + ": key " + std::to_string(key) +
                                " or lock mode " + std::to_string(lock) + " not supported");
  } else {
    Row row;
    std::string why;
    st = of->db->FindByKey(*of->def, *kd, KeyBytes(*kd, fcb.Buffer), &row, &why);
    if (st == kNotFound) {
      Fail(st, NotFoundText(*of));
    } else if (st != kOk) {
      Fail(st, why);
    } else if (lock != 0) {
      // Lock may point of at another OpenFile or set it to null; null comes only with a failing
      // status, and the code below uses of on kOk alone.
      st = Lock(lk, fcb, &of, row.bm, lock == 1);
      // The holder may have rewritten or deleted the record while this call waited.
      if (st == kOk) {
        st = of->db->FindByBookmark(*of->def, row.bm, &row, &why);
        if (st != kOk) {
          // The lock is given back, since the caller gets a failure and would not know to release
          // it.
          of->lock_file.Unlock(of->def->table_no, row.bm);
          of->locked.erase(row.bm);
          Fail(st, st == kNotFound ? "record of " + of->def->code + " was deleted" : why);
        }
      }
    }
    if (st == kOk) {
      FillBuffer(fcb, *of, row.rec);
      of->current = row.bm;
      bm = row.bm;
    }
  }
  TraceFile(lock ? kTrLock : kTrRead, "io_read", fcb, key, st, bm);
  return st;
}

// The key number is checked but plays no part in the lookup, which goes by bookmark alone; zero or
// a negative bookmark counts as not found.
int16_t io_readrec(FCB& fcb, int32_t& bookmark, int16_t key) {
  auto lk = Enter();
  OpenFile* of = Resolve(fcb);
  int16_t st = kOk;
  if (of == nullptr) {
    st = NotOpen(fcb);
  } else if (of->def->key(key) == nullptr) {
    st = Fail(kBadArgument, "file " + of->def->code + ": key " + std::to_string(key) +
                                " not supported");
  } else {
    Row row;
    std::string why;
    st = bookmark > 0 ? of->db->FindByBookmark(*of->def, bookmark, &row, &why) : kNotFound;
    if (st == kOk) {
      FillBuffer(fcb, *of, row.rec);
      of->current = row.bm;
    } else {
      Fail(st, st == kNotFound ? NotFoundText(*of)
                               : why);
    }
  }
  TraceFile(kTrRead, "io_readrec", fcb, key, st, bookmark);
  return st;
}

int16_t io_start(FCB& fcb, int16_t key, int16_t a, int16_t b) {
  auto lk = Enter();
  OpenFile* of = Resolve(fcb);
  int16_t st = kOk;
  if (of == nullptr) {
    st = NotOpen(fcb);
  } else {
    ResetScan(*of);
    const KeyDef* kd = of->def->key(key);
    // Bit 1 is required and bit 1024 asks for the stored range: 1025 after io_startRange uses it,
    // while 1025 without it scans with no range.
    bool ranged = (b & 1024) != 0 && of->range_set;
    if (kd == nullptr || (b & 1) == 0 || (ranged && of->range_key != key)) {
      st = Fail(kBadArgument, "file " + of->def->code + ": scan on key " + std::to_string(key) +
                                  " with mode " + std::to_string(b) + " not supported");
    } else {
      Scan& s = of->scan;
      s.active = true;
      s.key = kd;
      s.from = KeyBytes(*kd, fcb.Buffer);
      if (ranged) {
        s.has_range = true;
        s.range = of->range_value;
      }
    }
    // A range serves one io_start, accepted or refused; the next needs its own io_startRange.
    of->range_set = false;
  }
  (void)a;  // 0 and -1 both mean "first key not below the start key"
  TraceFile(kTrScan, "io_start", fcb, key, st, 0);
  return st;
}

// Reads the range key from Buffer, as io_start does the start key, so the caller has to call this
// first and then put the start key into Buffer.
int16_t io_startRange(FCB& fcb, int16_t key) {
  auto lk = Enter();
  OpenFile* of = Resolve(fcb);
  int16_t st = kOk;
  const KeyDef* kd = of ? of->def->key(key) : nullptr;
  if (of == nullptr) {
    st = NotOpen(fcb);
  } else if (kd == nullptr) {
    st = Fail(kBadArgument, "file " + of->def->code + ": key " + std::to_string(key) +
                                " not supported");
  } else {
    of->range_set = true;
    of->range_key = key;
    of->range_value = KeyBytes(*kd, fcb.Buffer);
  }
  TraceFile(kTrScan, "io_startRange", fcb, key, st, 0);
  return st;
}

// The scan follows the key chosen in io_start; the key given here only appears in the trace.
int16_t io_next(FCB& fcb, int16_t key) {
  auto lk = Enter();
  OpenFile* of = Resolve(fcb);
  int16_t st = kOk;
  int64_t bm = 0;
  if (of == nullptr) {
    st = NotOpen(fcb);
  } else if (!of->scan.active || of->scan.ended) {
    st = Fail(kEndOfScan, "no further record of " + of->def->code);
  } else {
    std::string_view rec;
    st = NextRow(*of, &bm, &rec);
    if (st == kOk) {
      Scan& s = of->scan;
      s.positioned = true;
      FillBuffer(fcb, *of, rec);
      of->current = bm;
    } else {
      if (st == kEndOfScan) Fail(st, "no further record of " + of->def->code);
      // Any failure ends the scan, storage errors included. current keeps the last row handed out,
      // so io_rewrite still applies to it after the end.
      of->scan.ended = true;
      of->scan.ahead.clear();
      bm = 0;
    }
  }
  TraceFile(kTrScan, "io_next", fcb, key, st, bm);
  return st;
}

int16_t io_endstart(FCB& fcb) {
  auto lk = Enter();
  OpenFile* of = Resolve(fcb);
  int16_t st = kOk;
  if (of == nullptr) {
    st = NotOpen(fcb);
  } else {
    ResetScan(*of);
    of->range_set = false;
  }
  TraceFile(kTrScan, "io_endstart", fcb, -1, st, 0);
  return st;
}

int16_t io_get_bookmark(FCB& fcb, int32_t& bookmark) {
  auto lk = Enter();
  OpenFile* of = Resolve(fcb);
  int16_t st = kOk;
  if (of == nullptr) {
    st = NotOpen(fcb);
  } else if (of->current <= 0) {
    st = Fail(kNoCurrent, "no current record of " + of->def->code);
  } else {
    bookmark = static_cast<int32_t>(of->current);
  }
  TraceFile(kTrBookmark, "io_get_bookmark", fcb, -1, st, st == kOk ? bookmark : 0);
  return st;
}

namespace {

// wanted_bm is 0 when io_add leaves the number open and positive when AddAt prescribes it. On
// success the new record becomes current.
int16_t Add(FCB& fcb, OpenFile& of, int64_t wanted_bm, int64_t* bm) {
  std::string why;
  int16_t st = of.db->Insert(*of.def, RecordOf(fcb, of), wanted_bm, bm, &why);
  if (st == kDuplicate) {
    return Fail(st, "record of " + of.def->code + " at " + of.db->label() + " exists already");
  }
  if (st != kOk) return Fail(st, why);
  // Callers hold bookmarks in 32 bits, so they could not address a row numbered above 2147483647;
  // it is removed again and the add fails.
  if (*bm > INT32_MAX) {
    of.db->Delete(*of.def, *bm, &why);
    return Fail(kStorageError, "bookmarks of " + of.def->code + " are exhausted");
  }
  of.current = *bm;
  return kOk;
}

}  // namespace

int16_t io_add(FCB& fcb) {
  auto lk = Enter();
  OpenFile* of = Resolve(fcb);
  int64_t bm = 0;
  int16_t st = of == nullptr ? NotOpen(fcb) : Add(fcb, *of, 0, &bm);
  TraceFile(kTrWrite, "io_add", fcb, -1, st, bm);
  return st;
}

int16_t AddAt(FCB& fcb, int32_t bookmark) {
  auto lk = Enter();
  OpenFile* of = Resolve(fcb);
  int64_t bm = 0;
  int16_t st = kOk;
  if (of == nullptr) {
    st = NotOpen(fcb);
  } else if (bookmark <= 0) {
    // 0 would reach Add as a request for no particular number, so it is stopped here.
    st = Fail(kBadArgument, "bookmark must be positive");
  } else {
    st = Add(fcb, *of, bookmark, &bm);
  }
  TraceFile(kTrAdmin, "AddAt", fcb, -1, st, bm);
  return st;
}

// Writes Buffer over the current record, whichever call set it last: after io_read and then
// io_next, the row from io_next is overwritten.
int16_t io_rewrite(FCB& fcb) {
  auto lk = Enter();
  OpenFile* of = Resolve(fcb);
  int16_t st = kOk;
  int64_t bm = 0;
  if (of == nullptr) {
    st = NotOpen(fcb);
  } else if (of->current <= 0) {
    st = Fail(kNoCurrent, "no current record of " + of->def->code);
  } else {
    bm = of->current;
    st = Rewrite(fcb, *of, bm);
  }
  TraceFile(kTrWrite, "io_rewrite", fcb, -1, st, bm);
  return st;
}

int16_t io_rewrec(FCB& fcb, int32_t& bookmark) {
  auto lk = Enter();
  OpenFile* of = Resolve(fcb);
  int16_t st = kOk;
  if (of == nullptr) {
    st = NotOpen(fcb);
  } else if (bookmark <= 0) {
    st = Fail(kNotFound, NotFoundText(*of));
  } else {
    st = Rewrite(fcb, *of, bookmark);
    if (st == kOk) of->current = bookmark;
  }
  TraceFile(kTrWrite, "io_rewrec", fcb, -1, st, bookmark);
  return st;
}

int16_t io_unlock(FCB& fcb) {
  auto lk = Enter();
  OpenFile* of = Resolve(fcb);
  int16_t st = kOk;
  if (of == nullptr) {
    st = NotOpen(fcb);
  } else {
    // Releases all locks taken through this open file, not just that of the current record.
    for (int64_t bm : of->locked) of->lock_file.Unlock(of->def->table_no, bm);
    of->locked.clear();
  }
  TraceFile(kTrLock, "io_unlock", fcb, -1, st, 0);
  return st;
}

int16_t io_delrec(FCB& fcb, int32_t& bookmark) {
  auto lk = Enter();
  OpenFile* of = Resolve(fcb);
  int16_t st = kOk;
  if (of == nullptr) {
    st = NotOpen(fcb);
  } else if (bookmark <= 0) {
    st = Fail(kNotFound, NotFoundText(*of));
  } else if ((st = CheckNotLockedElsewhere(*of, bookmark)) == kOk) {
    std::string why;
    st = of->db->Delete(*of->def, bookmark, &why);
    if (st != kOk) {
      Fail(st, why);
    } else {
      // Without this a later io_rewrite would aim at the deleted bookmark instead of answering
      // kNoCurrent.
      if (of->current == bookmark) of->current = 0;
      if (of->locked.erase(bookmark)) of->lock_file.Unlock(of->def->table_no, bookmark);
    }
  }
  TraceFile(kTrWrite, "io_delrec", fcb, -1, st, bookmark);
  return st;
}

// The main switch: with it off, the category bits are kept but Tracing answers no.
void io_setTrace(bool on) { g_trace_on.store(on); }

void TRACE_Init() { g_trace_categories.store(0); }

void TRACE_Enable(int16_t category, bool on) {
  if (category < 0 || category > kTrFailure) return;
  uint32_t bit = 1u << category;
  if (on) {
    g_trace_categories.fetch_or(bit);
  } else {
    g_trace_categories.fetch_and(~bit);
  }
}

// Gives the calling thread's last failure text, so it is meaningful only right after a call that
// failed.
void GetError(std::string& text) { text = t_error; }

// Administration.

int16_t CreateFile(const Location& location, const std::string& code, int16_t subfile) {
  auto lk = Enter();
  std::string rel, pfx, why;
  int16_t st = kOk;
  const FileDef* def = FindFile(code, subfile);
  if (location.root.empty() || location.root.front() != '/') {
    st = Fail(kRefused, "the store root must be an absolute path");
  } else if (!NormalizeLocation(location.dir, location.prefix, &rel, &pfx, &why)) {
    st = Fail(kRefused, "directory refused: " + why);
  } else if (def == nullptr) {
    st = Fail(kOpenFailed, "file " + code + " sub-file " + std::to_string(subfile) +
                               " is not in the catalogue");
  } else {
    std::shared_ptr<LocationDb> db;
    st = GetLocation(location.root, rel, pfx, true, &db);
    if (st == kOk) {
      st = db->CreateTable(*def, &why);
      if (st != kOk) Fail(st, why);
    }
  }
  Trace(kTrAdmin, "CreateFile", code, -1, st, 0);
  return st;
}

int16_t OpenAt(const Location& location, FCB& fcb) {
  auto lk = Enter();
  if (OpenFile* old = Resolve(fcb)) CloseFile(old->id);
  Untag(fcb);
  std::string rel, pfx, why;
  int16_t st = kOk;
  if (!NormalizeLocation(location.dir, location.prefix, &rel, &pfx, &why)) {
    st = Fail(kRefused, "directory refused: " + why);
  } else {
    std::shared_ptr<LocationDb> db;
    st = GetLocation(location.root, rel, pfx, false, &db);
    if (st == kOk) st = OpenOn(db, 0, fcb);
  }
  TraceFile(kTrAdmin, "OpenAt", fcb, -1, st, 0);
  return st;
}

int16_t OpenBeside(const FCB& anchor, FCB& fcb) {
  auto lk = Enter();
  OpenFile* at = Resolve(anchor);
  int16_t st = kOk;
  if (at == nullptr) {
    st = NotOpen(anchor);
  } else {
    if (OpenFile* old = Resolve(fcb); old != nullptr && old != at) CloseFile(old->id);
    Untag(fcb);
    // Taking over the anchor's handle puts the new file in the same connection, if there is one,
    // so io_disconnect closes both.
    fcb.Handle = at->handle;
    // The anchor's store is used directly, so the file opens beside it even if io_setDirectory has
    // pointed the connection elsewhere since.
    st = OpenOn(at->db, at->handle, fcb);
  }
  TraceFile(kTrAdmin, "OpenBeside", fcb, -1, st, 0);
  return st;
}

bool IsOpen(const FCB& fcb) {
  auto lk = Enter();
  return Resolve(fcb) != nullptr;
}

bool SameLocation(const FCB& a, const FCB& b) {
  auto lk = Enter();
  OpenFile* x = Resolve(a);
  OpenFile* y = Resolve(b);
  // Compares the store objects, not paths; two blocks that are not open do not count as the same
  // location.
  return x != nullptr && y != nullptr && x->db == y->db;
}

// The batch belongs to the store, so it takes in writes through other files open at the same
// location; one block per location is enough to begin and end it.
int16_t BeginBatch(const FCB& fcb) {
  auto lk = Enter();
  OpenFile* of = Resolve(fcb);
  if (of == nullptr) return NotOpen(fcb);
  std::string why;
  int16_t st = of->db->BeginBatch(&why);
  return st == kOk ? st : Fail(st, why);
}

int16_t EndBatch(const FCB& fcb, bool commit) {
  auto lk = Enter();
  OpenFile* of = Resolve(fcb);
  if (of == nullptr) return NotOpen(fcb);
  std::string why;
  int16_t st = of->db->EndBatch(commit, &why);
  return st == kOk ? st : Fail(st, why);
}

// Unknown handles give 0, and so does handle 0, though files from OpenAt may be open under it.
int OpenFileCount(int16_t handle) {
  auto lk = Enter();
  auto it = Reg().conns.find(handle);
  return it == Reg().conns.end() ? 0 : static_cast<int>(it->second.files.size());
}

void SetDbType(int16_t type) { g_db_type.store(type); }

}  // namespace nw::recfile
