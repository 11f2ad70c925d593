// Administration: files created and opened at explicit locations, batches and test hooks.
#include "platform/recfile/admin.h"
#include "platform/recfile/location.h"
#include "platform/recfile/status.h"
#include "platform/recfile/store_registry.h"

namespace nw::recfile {

using namespace detail;  // NOLINT: the registry is this file's subject

// Administration.

int16_t CreateFile(const Location& location, const std::string& code, int16_t subfile) {
  auto lk = Enter();
  std::string rel, pfx, why;
  int16_t st = kOk;
  const FileDef* def = FindFile(code, subfile);
  // Each check guards the next: the root must be absolute, then NormalizeLocation fills rel and
  // pfx, and def is dereferenced only in the last branch, where it cannot be null.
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
      // Only CreateTable fills why on this path; a failure of GetLocation is answered as it came.
      if (st != kOk) Fail(st, why);
    }
  }
  Trace(kTrAdmin, "CreateFile", code, -1, st, 0);
  return st;
}

int16_t OpenAt(const Location& location, FCB& fcb) {
  auto lk = Enter();
  // The old file is closed before the new location is checked, so a refused location leaves the
  // block closed and not on its former file.
  if (OpenFile* old = Resolve(fcb)) CloseFile(old->id);
  Untag(fcb);
  std::string rel, pfx, why;
  int16_t st = kOk;
  if (!NormalizeLocation(location.dir, location.prefix, &rel, &pfx, &why)) {
    st = Fail(kRefused, "directory refused: " + why);
  } else {
    std::shared_ptr<LocationDb> db;
    st = GetLocation(location.root, rel, pfx, false, &db);
    // Handle 0 belongs to no connection, so io_disconnect does not reach this file; it stays open
    // until io_close or the next open of the block.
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
    // When both blocks resolve to the same open file it must not be closed here, because at is
    // still read below for its handle and store.
    if (OpenFile* old = Resolve(fcb); old != nullptr && old != at) CloseFile(old->id);
    Untag(fcb);
    fcb.Handle = at->handle;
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
  // Stores are compared by identity, and two closed blocks do not count as sharing a location.
  return x != nullptr && y != nullptr && x->db == y->db;
}

int16_t BeginBatch(const FCB& fcb) {
  auto lk = Enter();
  OpenFile* of = Resolve(fcb);
  if (of == nullptr) return NotOpen(fcb);
  std::string why;
  // The batch belongs to the store and not to the block, so EndBatch may be called through another
  // block open on the same store.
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

int OpenFileCount(int16_t handle) {
  auto lk = Enter();
  // An unknown handle counts 0 files; find is used because operator[] would create a connection.
  auto it = Reg().conns.find(handle);
  return it == Reg().conns.end() ? 0 : static_cast<int>(it->second.files.size());
}

void SetDbType(int16_t type) { g_db_type.store(type); }

}  // namespace nw::recfile
