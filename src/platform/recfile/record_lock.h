#pragma once
// Record locks as Linux open-file-description locks on a side file beside the store. Each open
// file has its own description, so two opens conflict even in one process, and the kernel drops
// every lock when the file is closed or the process dies.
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
  bool TryLock(int table_no, int64_t bm);
  void Unlock(int table_no, int64_t bm);
  // true when another open file holds the record.
  bool HeldElsewhere(int table_no, int64_t bm);
  void Close();

 private:
  int fd_ = -1;
};

}  // namespace nw::recfile::detail
