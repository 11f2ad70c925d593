#pragma once
// Test support: a SQLite file system over the default one that fails the Nth write or sync
// from the moment it is armed, as SQLite's own I/O-error tests do, so that the storage-error
// paths of the stores above it are reached. One failure per arming; everything else passes
// through unchanged.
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
};

}  // namespace nw::test
