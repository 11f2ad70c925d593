#pragma once
// The process-wide state behind the record-file entry points: connections, open files and
// their scans, cached locations, fork handling, the trace and the last error, and the frame
// every entry point on an open file shares. Internal to the record store.
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/recfile/catalog.h"
#include "platform/recfile/fcb.h"
#include "platform/recfile/location_db.h"
#include "platform/recfile/record_lock.h"

namespace nw::recfile::detail {

constexpr char kTag[4] = {'N', 'W', 'R', 'F'};
constexpr uint32_t kTagMix = 0x5A17C3E9u;
constexpr size_t kMaxConnections = 1024;
constexpr int16_t kMaxHandle = 32767;
constexpr auto kLockWait = std::chrono::milliseconds(5000);
constexpr auto kLockPoll = std::chrono::milliseconds(5);
constexpr int kMaxReadAhead = 128;

enum TraceCategory { kTrConnect = 0, kTrOpen, kTrRead, kTrScan, kTrWrite, kTrLock, kTrBookmark,
                     kTrAdmin, kTrFailure };

struct Scan {
  bool active = false;
  bool positioned = false;
  bool ended = false;
  const KeyDef* key = nullptr;
  std::string from;
  bool has_range = false;
  std::string range;  // the first key bytes every record of the scan starts with
  std::string last_key;
  int64_t last_bm = 0;
  detail::RowBatch ahead;
  uint64_t ahead_stamp = 0;
  int batch = 1;
};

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

struct CachedLocation {
  std::shared_ptr<LocationDb> db;
  dev_t dev = 0;
  ino_t ino = 0;
};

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

extern std::atomic<bool> g_trace_on;
extern std::atomic<uint32_t> g_trace_categories;
extern std::atomic<int16_t> g_db_type;
extern thread_local std::string t_error;

Registry& Reg();
// Takes the registry mutex; a forked child first drops what it inherited.
std::unique_lock<std::mutex> Enter();
// Called with the registry mutex held.
void ForkCheck(Registry& r);

std::string PrintableCode(const FCB& fcb);
void Trace(int category, const char* op, const std::string& code, int key, int16_t status, int64_t bm);
void TraceFile(int category, const char* op, const FCB& fcb, int key, int16_t status, int64_t bm);
// Records why for GetError and answers status.
int16_t Fail(int16_t status, std::string why);

void Tag(FCB& fcb, uint32_t id);
void Untag(FCB& fcb);
// The live open file the block stands for, or nullptr. Stale or foreign reserved fields, and a
// block whose code was changed since its open, do not count.
OpenFile* Resolve(const FCB& fcb);
int16_t NotOpen(const FCB& fcb);
// The text of a record that is not there; names the file and location, never a path.
std::string NotFoundText(const OpenFile& of);

void CloseFile(uint32_t id);
// At the last release: no connection and no file open in the process.
void CloseStoresWhenIdle(Registry& r);
int16_t GetLocation(const std::string& root, const std::string& rel_dir, const std::string& prefix, bool create,
                    std::shared_ptr<LocationDb>* out);
int16_t OpenOn(const std::shared_ptr<LocationDb>& db, int16_t handle, FCB& fcb);
// Buffer takes the record, padded with blanks; the record is Buffer's first RecLen bytes.
void FillBuffer(FCB& fcb, const OpenFile& of, std::string_view rec);
std::string RecordOf(const FCB& fcb, const OpenFile& of);

// The frame of every entry point on an open file: it takes the registry mutex, resolves the
// block, answers "not open" when the block stands for no open file, and traces one line.
// body(lock, of, bm) answers the status; bm, which starts at traced_bm, is the bookmark the
// trace line shows.
template <typename Body>
int16_t WithOpenFile(FCB& fcb, int category, const char* op, int key, int64_t traced_bm, Body&& body) {
  auto lk = Enter();
  OpenFile* of = Resolve(fcb);
  int64_t bm = traced_bm;
  const int16_t st = of == nullptr ? NotOpen(fcb) : body(lk, of, bm);
  TraceFile(category, op, fcb, key, st, bm);
  return st;
}

}  // namespace nw::recfile::detail
