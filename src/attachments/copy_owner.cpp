#include "attachments/copy_owner.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "attachments/counter_file.h"
#include "automation/descriptors.h"
#include "calvexinary/error.h"
#include "platform/host/files.h"
#include "platform/host/folder_mode.h"
#include "platform/host/location.h"

namespace nw {

namespace {

constexpr int kTakeTries = 3;

bool Digits(std::string_view text) {
  return !text.empty() && text.size() <= 18 && text.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

std::string StagingSuffixOf(std::string_view name) {
  const size_t at = name.find(host::kCopyMarker);
  if (at == std::string_view::npos) return "";
  std::string_view rest = name.substr(at + host::kCopyMarker.size());
  rest = rest.substr(0, rest.find('.'));  // a copy's own temporary name may follow
  const size_t first = rest.find('-');
  const size_t second = first == std::string_view::npos ? first : rest.find('-', first + 1);
  if (second == std::string_view::npos || !Digits(rest.substr(0, first)) ||
      !Digits(rest.substr(first + 1, second - first - 1)) || !Digits(rest.substr(second + 1)))
    return "";
  return std::string(host::kCopyMarker) + std::string(rest);
}

CopyOwner CopyOwner::Begin(const std::string& root) {
  std::optional<CopyOwner> owner = Take(root, StagingSuffix());
  if (!owner) RaiseError(kErrPermissionDenied, "", "A new staging suffix is held by another process");
  return std::move(*owner);
}

std::optional<CopyOwner> CopyOwner::Take(const std::string& root, std::string_view suffix) {
  if (suffix.empty() || StagingSuffixOf(suffix) != suffix)
    RaiseError(kErrBadFileNameOrNumber, "", "Not a staging suffix: " + std::string(suffix));
  const std::string folder = root + "\\owners";
  host::EnsureFolderAsParent(folder);
  const std::string path = host::ResolvedLocalPath(folder) + "/" + std::string(suffix.substr(1));
  for (int tried = 0; tried < kTakeTries; ++tried) {
    const int fd = host::OpenInFolder(path, O_RDWR);
    if (fd < 0) {
      RaiseIfOutOfDescriptors(errno);
      RaiseError(kErrPermissionDenied, "", "The owner file of " + std::string(suffix) + " cannot be opened");
    }
    int rc;
    do {
      rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
      ::close(fd);
      return std::nullopt;  // its owner is alive
    }
    // The owner before may have finished and removed the file while it was being opened.
    struct stat held {}, named {};
    if (::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
        held.st_dev == named.st_dev)
      return CopyOwner(fd, path, std::string(suffix));
    ::close(fd);
  }
  return std::nullopt;
}

CopyOwner::CopyOwner(CopyOwner&& other) noexcept
    : fd_(other.fd_), path_(std::move(other.path_)), suffix_(std::move(other.suffix_)) {
  other.fd_ = -1;
}

CopyOwner& CopyOwner::operator=(CopyOwner&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    path_ = std::move(other.path_);
    suffix_ = std::move(other.suffix_);
    other.fd_ = -1;
  }
  return *this;
}

CopyOwner::~CopyOwner() {
  if (fd_ >= 0) ::close(fd_);  // closing lets go of the lock
}

namespace {

// The owner file: the audit state at 0 ("N" numbered, "A" written), the entry's number in the
// 6 digits after it, and the stored name from kNameAt on. A kill keeps what was written; only
// the owner's death is guarded against here.
constexpr off_t kSequenceAt = 1;
constexpr size_t kSequenceDigits = 6;
constexpr off_t kNameAt = 8;

void WriteAt(int fd, std::string_view bytes, off_t at) {
  if (fd < 0) return;
  const ssize_t written = ::pwrite(fd, bytes.data(), bytes.size(), at);
  (void)written;  // what cannot be written is only not known to a taker
}

std::string ReadFrom(int fd, off_t at, size_t most) {
  std::string bytes(most, '\0');
  const ssize_t got = fd < 0 ? -1 : ::pread(fd, bytes.data(), most, at);
  bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return bytes;
}

}  // namespace

void CopyOwner::RecordStoredName(const std::string& stored_name) { WriteAt(fd_, stored_name, kNameAt); }

std::string CopyOwner::StoredName() const {
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0 || st.st_size <= kNameAt) return "";
  return ReadFrom(fd_, kNameAt, static_cast<size_t>(st.st_size - kNameAt));
}

void CopyOwner::RecordAuditNumber(int32_t sequence) {
  std::string digits = std::to_string(sequence);
  digits.insert(0, kSequenceDigits - std::min(kSequenceDigits, digits.size()), '0');
  WriteAt(fd_, "N" + digits, 0);
}

int32_t CopyOwner::AuditNumber() const {
  const std::string digits = ReadFrom(fd_, kSequenceAt, kSequenceDigits);
  if (digits.size() != kSequenceDigits || !Digits(digits)) return 0;
  return std::stoi(digits);
}

bool CopyOwner::Audited() const { return ReadFrom(fd_, 0, 1) == "A"; }

void CopyOwner::MarkAudited() { WriteAt(fd_, "A", 0); }

void CopyOwner::Release() {
  if (fd_ < 0) return;
  ::unlink(path_.c_str());  // while the lock is held: a taker then sees a fresh file
  ::close(fd_);
  fd_ = -1;
}

}  // namespace nw
