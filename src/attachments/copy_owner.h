#pragma once
// The owner of a stored file's copies: the process doing the work of the add (or check-in)
// whose staging suffix the copies carry, from before the upload is staged until its pending
// row is gone. Ownership is an exclusive flock() on the file owners\<suffix> under the image
// store's root, which the kernel lets go when the owner dies: a process that cannot take the
// lock knows the owner is alive, and one that takes it has become the owner itself (to finish
// the add or remove its leftovers). So liveness never rests on the age a copy's name gives.
// The file also holds what must outlive a kill: the stored name its copies carry (recorded
// before the first copy is made), the number its audit entry is given (recorded before the entry
// is written) and the mark that the entry is written.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nw {

class CopyOwner {
 public:
  // A fresh staging suffix (StagingSuffix) under root, owned from now on.
  static CopyOwner Begin(const std::string& root);
  // The ownership of suffix's copies under root; nullopt while a live process holds it.
  static std::optional<CopyOwner> Take(const std::string& root, std::string_view suffix);

  CopyOwner(CopyOwner&& other) noexcept;
  CopyOwner& operator=(CopyOwner&& other) noexcept;
  CopyOwner(const CopyOwner&) = delete;
  CopyOwner& operator=(const CopyOwner&) = delete;
  // Lets go, keeping the file (and its mark) for whoever takes the work over.
  ~CopyOwner();

  const std::string& suffix() const { return suffix_; }

  // The stored name (folder\file.EXT) the copies carry; "" when none was recorded.
  void RecordStoredName(const std::string& stored_name);
  std::string StoredName() const;

  // The number of the add's audit entry, recorded before the entry is written; 0 when none.
  void RecordAuditNumber(int32_t sequence);
  int32_t AuditNumber() const;

  // Whether the add's audit entry is written, and marks it so (never raises).
  bool Audited() const;
  void MarkAudited();

  // The work is done (its row deleted, or it never had one): removes the file and lets go.
  void Release();

 private:
  CopyOwner(int fd, std::string path, std::string suffix) : fd_(fd), path_(std::move(path)), suffix_(std::move(suffix)) {}

  int fd_ = -1;
  std::string path_;    // local path of the lock file
  std::string suffix_;  // ".nwcopy-SECONDS-PID-N"
};

// The staging suffix a copy's name carries (".nwcopy-SECONDS-PID-N", before any temporary
// name of the copy's own), "" when it holds none.
std::string StagingSuffixOf(std::string_view name);

}  // namespace nw
