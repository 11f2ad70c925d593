#pragma once
// Test support: a SQLite file system over the default one that fails the Nth write or sync
// from the moment it is armed, as SQLite's own I/O-error tests do, so that the storage-error
// paths of the stores above it are reached. One failure per arming; everything else passes
// through unchanged. It can also play a full disk.
namespace nw::test {

class FaultyFiles {
 public:
  // Makes the shim the default file system while alive (files opened before keep theirs).
  FaultyFiles();
  ~FaultyFiles();
  FaultyFiles(const FaultyFiles&) = delete;
  FaultyFiles& operator=(const FaultyFiles&) = delete;

  // The nth write or sync from now fails (1: the next one); 0 disarms.
  void FailAt(int n);
  // Whether the armed failure has happened.
  bool fired() const;
  // While set, the disk is full: every write fails with SQLITE_FULL and no shared-memory file
  // can grow, while files can still be made empty.
  void SetDiskFull(bool full);
};

}  // namespace nw::test
