#include "platform/recfile/record_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "platform/host/folder_mode.h"

namespace nw::recfile::detail {
namespace {

struct flock Range(short type, uint32_t file_slot, int64_t bm) {
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>((static_cast<uint64_t>(file_slot) << 32) |
                                  static_cast<uint32_t>(bm));
  fl.l_len = 1;
  return fl;
}

}  // namespace

RecordLockFile::~RecordLockFile() { Close(); }

bool RecordLockFile::Ensure(const std::string& path) {
  if (fd_ >= 0) return true;
  // It holds no records, only the locks every user of the store takes: made later in a
  // registry shared with a group, it must be the group's too.
  fd_ = host::OpenInFolder(path, O_RDWR);
  return fd_ >= 0;
}

bool RecordLockFile::TryLock(uint32_t file_slot, int64_t bm) {
  struct flock fl = Range(F_WRLCK, file_slot, bm);
  return ::fcntl(fd_, F_OFD_SETLK, &fl) == 0;
}

void RecordLockFile::Unlock(uint32_t file_slot, int64_t bm) {
  if (fd_ < 0) return;
  struct flock fl = Range(F_UNLCK, file_slot, bm);
  ::fcntl(fd_, F_OFD_SETLK, &fl);
}

bool RecordLockFile::HeldElsewhere(uint32_t file_slot, int64_t bm) {
  struct flock fl = Range(F_WRLCK, file_slot, bm);
  if (::fcntl(fd_, F_OFD_GETLK, &fl) != 0) return false;
  return fl.l_type != F_UNLCK;
}

void RecordLockFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace nw::recfile::detail
