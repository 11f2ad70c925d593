#include "platform/host/setup_record.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "automation/error.h"
#include "platform/host/paths.h"

namespace nw::host {

namespace {
constexpr int kWidths[15] = {6, 6, 2, 2, 40, 20, 8, 1, 5, 10, 2, 1, 6, 4, 85};

size_t Offset(int n) {
  size_t off = 0;
  for (int i = 1; i < n; ++i) off += kWidths[i - 1];
  return off;
}

std::string RecordPath(std::string_view folder) {
  std::string dir = ToLocalPath(folder);
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir + kSetupRecordFile;
}
}  // namespace

std::string SetupRecord::field(int n) const {
  if (n < 1 || n > 15) RaiseError(kErrSubscriptRange);
  return std::string(bytes.data() + Offset(n), static_cast<size_t>(kWidths[n - 1]));
}

void SetupRecord::setField(int n, std::string_view value) {
  if (n < 1 || n > 15) RaiseError(kErrSubscriptRange);
  size_t w = static_cast<size_t>(kWidths[n - 1]);
  for (size_t i = 0; i < w; ++i) bytes[Offset(n) + i] = i < value.size() ? value[i] : ' ';
}

int16_t copyp(int32_t, std::string_view folder, SetupRecord& rec, int32_t) {
  int fd = ::open(RecordPath(folder).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  struct stat st {};
  std::array<char, kSetupRecordSize> buf{};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & (S_IRWXG | S_IRWXO)) == 0 &&
            st.st_size == static_cast<off_t>(kSetupRecordSize) &&
            ::read(fd, buf.data(), buf.size()) == static_cast<ssize_t>(buf.size());
  ::close(fd);
  if (!ok) return 0;
  rec.bytes = buf;
  return 1;
}

void WriteSetupRecord(std::string_view folder, const SetupRecord& rec) {
  std::string path = RecordPath(folder);
  std::string tmp = path + ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) RaiseError(kErrPathNotFound, "setup record", "Cannot write the setup record");
  ::fchmod(fd, 0600);
  bool ok = ::write(fd, rec.bytes.data(), rec.bytes.size()) == static_cast<ssize_t>(rec.bytes.size()) &&
            ::fsync(fd) == 0;
  ::close(fd);
  if (!ok || ::rename(tmp.c_str(), path.c_str()) != 0) {
    ::unlink(tmp.c_str());
    RaiseError(kErrPermissionDenied, "setup record", "Cannot write the setup record");
  }
}

}  // namespace nw::host
