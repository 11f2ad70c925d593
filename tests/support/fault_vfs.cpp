/*
 * Puts a shim between SQLite and its default file system. Opening a file through the shim places a
 * small header before the real file's own structure, and the method table installed there forwards
 * to the real methods. Writes and syncs first consult a shared countdown, and writes and
 * shared-memory growth also a disk-full flag. This state is global to the process, so only one
 * FaultyFiles may be alive at a time.
 */
#include "support/fault_vfs.h"

#include <sqlite3.h>

#include <atomic>
#include <cstring>

namespace nw::test {
namespace {

std::atomic<int> g_countdown{0};
std::atomic<bool> g_fired{false};
std::atomic<bool> g_full{false};
sqlite3_vfs* g_real = nullptr;
sqlite3_vfs g_shim;

// True when this write or sync is the one that must fail.
bool Strike() {
  // After FailAt(3) three calls see 3, 2 and 1; the one that sees 1 strikes and leaves 0, which
  // lets later calls pass.
  int left = g_countdown.load();
  // A failed exchange reloads left, so two threads cannot both take the same count.
  while (left > 0 && !g_countdown.compare_exchange_weak(left, left - 1)) {
  }
  if (left != 1) return false;
  g_fired = true;
  return true;
}

// SQLite holds a pointer to base and the methods cast it back to ShimFile, so base must stay the
// first member.
struct ShimFile {
  sqlite3_file base;
  sqlite3_file* real;  // the default file system's file, right after this header
};

sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<ShimFile*>(f)->real; }

int Close(sqlite3_file* f) { return Real(f)->pMethods->xClose(Real(f)); }
int Read(sqlite3_file* f, void* buf, int n, sqlite3_int64 off) { return Real(f)->pMethods->xRead(Real(f), buf, n, off); }
int Write(sqlite3_file* f, const void* buf, int n, sqlite3_int64 off) {
  // Tested before Strike, so writes refused by a full disk do not use up the countdown.
  if (g_full) return SQLITE_FULL;
  if (Strike()) return SQLITE_IOERR_WRITE;
  return Real(f)->pMethods->xWrite(Real(f), buf, n, off);
}
int Truncate(sqlite3_file* f, sqlite3_int64 size) { return Real(f)->pMethods->xTruncate(Real(f), size); }
int Sync(sqlite3_file* f, int flags) {
  if (Strike()) return SQLITE_IOERR_FSYNC;
  return Real(f)->pMethods->xSync(Real(f), flags);
}
int FileSize(sqlite3_file* f, sqlite3_int64* size) { return Real(f)->pMethods->xFileSize(Real(f), size); }
int Lock(sqlite3_file* f, int level) { return Real(f)->pMethods->xLock(Real(f), level); }
int Unlock(sqlite3_file* f, int level) { return Real(f)->pMethods->xUnlock(Real(f), level); }
int CheckReservedLock(sqlite3_file* f, int* out) { return Real(f)->pMethods->xCheckReservedLock(Real(f), out); }
int FileControl(sqlite3_file* f, int op, void* arg) { return Real(f)->pMethods->xFileControl(Real(f), op, arg); }
int SectorSize(sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); }
int DeviceCharacteristics(sqlite3_file* f) { return Real(f)->pMethods->xDeviceCharacteristics(Real(f)); }
int ShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
  // Only a request that may grow the file is refused; mapping what already exists still works.
  if (g_full && extend) return SQLITE_IOERR_SHMSIZE;
  return Real(f)->pMethods->xShmMap(Real(f), region, size, extend, out);
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags) { return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags); }
void ShmBarrier(sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); }
int ShmUnmap(sqlite3_file* f, int remove) { return Real(f)->pMethods->xShmUnmap(Real(f), remove); }
int Fetch(sqlite3_file* f, sqlite3_int64 off, int n, void** out) { return Real(f)->pMethods->xFetch(Real(f), off, n, out); }
int Unfetch(sqlite3_file* f, sqlite3_int64 off, void* p) { return Real(f)->pMethods->xUnfetch(Real(f), off, p); }

// Version 3 tells SQLite that the table goes on past the basic methods to shared memory and
// Fetch/Unfetch.
const sqlite3_io_methods kMethods = {3,         Close,     Read,       Write,        Truncate, Sync,
                                     FileSize,  Lock,      Unlock,     CheckReservedLock, FileControl,
                                     SectorSize, DeviceCharacteristics, ShmMap, ShmLock, ShmBarrier,
                                     ShmUnmap,  Fetch,     Unfetch};

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* out_flags) {
  auto* shim = reinterpret_cast<ShimFile*>(file);
  // The real file begins in the bytes that szOsFile reserves behind the header.
  shim->real = reinterpret_cast<sqlite3_file*>(shim + 1);
  int rc = g_real->xOpen(g_real, name, shim->real, flags, out_flags);
  // SQLite calls xClose only on a file whose methods are set.
  shim->base.pMethods = shim->real->pMethods ? &kMethods : nullptr;
  return rc;
}

}  // namespace

FaultyFiles::FaultyFiles() {
  g_real = sqlite3_vfs_find(nullptr);
  // The copy keeps the real entries for deleting, access checks, time and the rest; only opening
  // is replaced.
  g_shim = *g_real;
  g_shim.zName = "nw-faulty";
  // SQLite allocates this many bytes per file, so both structures must fit.
  g_shim.szOsFile = static_cast<int>(sizeof(ShimFile)) + g_real->szOsFile;
  g_shim.xOpen = Open;
  g_shim.pNext = nullptr;
  sqlite3_vfs_register(&g_shim, 1);
}

FaultyFiles::~FaultyFiles() {
  FailAt(0);
  SetDiskFull(false);
  // The real file system becomes the default again before the shim leaves SQLite's list.
  sqlite3_vfs_register(g_real, 1);
  sqlite3_vfs_unregister(&g_shim);
}

void FaultyFiles::FailAt(int n) {
  // Cleared before arming, so a strike that follows at once is not wiped out.
  g_fired = false;
  g_countdown = n;
}

bool FaultyFiles::fired() const { return g_fired; }

void FaultyFiles::SetDiskFull(bool full) { g_full = full; }

}  // namespace nw::test
