#pragma once
// The record-file library: connections with a current location, files opened by code and
// sub-file, keyed reads, scans, adds, rewrites, bookmarks and record locks over the blocks of
// fcb.h. Connections, open files and locks are process-wide; the last error text is per thread.
// Every call answers a Status (status.h) and never throws.
//
// Scans: io_start(fcb, key, a, b) positions at the first key not below the key in Buffer, in
// the key's own order (descending parts included). Bit 0 of b must be set (forward); bit 10
// (1024) limits the scan to the key set by a preceding io_startRange (or the keys of the
// prefix set by io_startPrefix) with the same key number.
// io_next follows the active scan whatever key number it is given. A scan reads ahead (its
// first record alone, then in growing batches): writes of this process show in it at once,
// writes of other processes from its next batch on.
//
// Locks: lock 1 waits up to about five seconds for another holder, lock 2 does not wait; both
// answer 84 when the record stays locked. A rewrite of a record locked by another open file
// answers 84. Locks end with io_unlock, io_close, io_disconnect or the death of the process.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <sys/types.h>

#include "platform/recfile/fcb.h"

namespace nw::recfile {

namespace detail {
class LocationDb;
}

// Sets the store root to the component directory (the record files lie below it). Connections
// made later use it; open connections keep the root they were made with.
int16_t io_setAppPath(const std::string& path);

// kind 0 = main, 1 = database. A new connection starts at the standard location ("data", "std").
int16_t io_connect(int16_t kind, int16_t& handle);
int16_t io_setup(int16_t handle);
// Closes the connection's open files and their locks. Unknown, closed or 0 handles answer 2.
int16_t io_disconnect(int16_t kind, int16_t handle);
// Later opens on the handle use this location; a refusal (20) keeps the old one.
int16_t io_setDirectory(int16_t handle, const std::string& dir, const std::string& prefix);
int16_t io_db_type();

int16_t io_open(FCB& fcb, const std::string& name);
// After an open failed: the store file where the block's connection stands and what the system
// refuses about it ("PATH: Permission denied", the log files its read-only folder cannot take,
// "PATH: No such file or directory"); "" when the file is not at fault. For the caller's
// message: the last error names the location, never a path.
std::string io_storeProblem(const FCB& fcb);
// Opens the blocks in order, each as io_open(block, "") would, and stops at the first that
// fails, answering its status; *opened counts the blocks opened before it. Blocks whose
// connections stand at the same location share one check of that location's store file, so
// a store replaced before the call is seen by every block of it.
int16_t io_open_set(std::span<FCB* const> fcbs, size_t* opened);
int16_t io_close(FCB& fcb);
int16_t io_read(FCB& fcb, int16_t key, int16_t lock);
// lock as for io_read: the record is locked by its bookmark, then read afresh.
int16_t io_readrec(FCB& fcb, int32_t& bookmark, int16_t key, int16_t lock = 0);
int16_t io_start(FCB& fcb, int16_t key, int16_t a, int16_t b);
int16_t io_startRange(FCB& fcb, int16_t key);
// As io_startRange, but the scan keeps to the keys whose first `length` key bytes equal those
// of the key in Buffer (all of them when `length` covers the key).
int16_t io_startPrefix(FCB& fcb, int16_t key, int16_t length);
int16_t io_next(FCB& fcb, int16_t key);
int16_t io_endstart(FCB& fcb);
int16_t io_get_bookmark(FCB& fcb, int32_t& bookmark);
int16_t io_add(FCB& fcb);
int16_t io_rewrite(FCB& fcb);
int16_t io_rewrec(FCB& fcb, int32_t& bookmark);
int16_t io_unlock(FCB& fcb);
int16_t io_delrec(FCB& fcb, int32_t& bookmark);

// While it lives, the calling thread's reads of the store where `fcb` is open share one read
// transaction: a page of records sees one snapshot and pays for one. A write, a locked read or
// another thread's use of that store ends the transaction first (the holder's next read starts
// a new one), so nobody writes or reads inside another's snapshot. It holds nothing when the
// block is not open or another thread already holds that store's reads.
class ReadSnapshot {
 public:
  explicit ReadSnapshot(const FCB& fcb);
  ~ReadSnapshot();
  ReadSnapshot(const ReadSnapshot&) = delete;
  ReadSnapshot& operator=(const ReadSnapshot&) = delete;

 private:
  std::shared_ptr<detail::LocationDb> db_;  // kept open until the release
  pid_t pid_ = 0;
};

// Trace: one line per call (operation, file code, key number, status, bookmark), never record
// contents. io_setTrace is the master switch; categories 0 connections, 1 open and close,
// 2 reads, 3 scans, 4 writes, 5 locks, 6 bookmarks, 7 administration, 8 failures of any call.
void io_setTrace(bool on);
void TRACE_Init();
void TRACE_Enable(int16_t category, bool on);

// The last failure of this thread: file code and location label, never a path or record bytes.
void GetError(std::string& text);

}  // namespace nw::recfile
