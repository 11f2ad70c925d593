#pragma once
// Record locks as Linux open-file-description locks on a side file beside the store. Each open
// file has its own description, so two opens conflict even in one process, and the kernel drops
// every lock when the file is closed or the process dies. A record's byte on the side file is
// its file's lock slot (FileDef::lock_slot) and its bookmark.
#include <cstdint>
#include <string>

namespace nw::recfile::detail {

class RecordLockFile {
 public:
  RecordLockFile() = default;
  ~RecordLockFile();
  RecordLockFile(const RecordLockFile&) = delete;
  RecordLockFile& operator=(const RecordLockFile&) = delete;

  // Opens (creating, owner-only) the side file on first use.
  bool Ensure(const std::string& path);
  // false when another open file holds the record.
  bool TryLock(uint32_t file_slot, int64_t bm);
  void Unlock(uint32_t file_slot, int64_t bm);
  // true when another open file holds the record.
  bool HeldElsewhere(uint32_t file_slot, int64_t bm);
  void Close();

 private:
  int fd_ = -1;
};

}  // namespace nw::recfile::detail
