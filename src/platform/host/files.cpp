/*
 * Carries out file operations with POSIX calls on local paths and turns their failures into the
 * classic error numbers. A product path is first resolved to a local one, mostly through
 * LocalName, which raises on a NUL; the errno of a failed call then goes through RaiseForErrno or
 * WriteErrorNumber. CopyFile fills a temporary file and renames it into place, while RenameFile
 * and MoveFileNoReplace change names directly and then sync the target's folder.
 */
#include "platform/host/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <vector>

#include "automation/dates.h"
#include "automation/descriptors.h"
#include "automation/shared_mode.h"
#include "automation/temporary_name.h"
#include "calvexinary/error.h"
#include "platform/host/location.h"
#include "platform/host/paths.h"

namespace nw::host {

namespace fs = std::filesystem;

namespace {

// The name reaches the C library, which would silently cut it at a NUL.
std::string LocalName(std::string_view product_path) {
  if (product_path.find('\0') != std::string_view::npos) RaiseError(kErrBadFileNameOrNumber);
  return ResolvedLocalPath(product_path);
}

// Only the owner's write bit counts, whoever the caller is: mode 0444 is read-only, 0644 is not.
bool IsReadOnly(const struct stat& st) { return (st.st_mode & S_IWUSR) == 0; }

// "*" and "?" only; every other character stands for itself.
bool WildcardMatch(std::string_view pat, std::string_view name) {
  // star is the last "*" seen and mark the first character of name it does not yet cover. On a
  // mismatch that star takes one more character and matching resumes after it: for "*ab" on "aab",
  // "b" fails at the second "a", mark moves to 1, and "ab" then fits.
  size_t p = 0, n = 0, star = std::string_view::npos, mark = 0;
  while (n < name.size()) {
    if (p < pat.size() && (pat[p] == '?' || pat[p] == name[n])) {
      ++p, ++n;
    } else if (p < pat.size() && pat[p] == '*') {
      star = p++;
      mark = n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pat.size() && pat[p] == '*') ++p;
  return p == pat.size();
}

bool NameMatches(std::string_view pat, std::string_view name) {
  if (WildcardMatch(pat, name)) return true;
  // "*.*" fits "readme" this way: the name has no dot, so only "*" is compared.
  bool any_extension = pat.size() >= 2 && pat.substr(pat.size() - 2) == ".*";
  return any_extension && name.find('.') == std::string_view::npos &&
         WildcardMatch(pat.substr(0, pat.size() - 2), name);
}

bool IsNormalFile(const std::string& path, std::string_view name) {
  struct stat st {};
  return !IsHiddenName(name) && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Makes a new name in the folder of file durable.
void SyncFolder(const std::string& file) {
  const size_t slash = file.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : file.substr(0, slash));
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A folder that cannot be opened is passed over silently, because the new name is already in
  // place by then.
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

}  // namespace

void RaiseForErrno(int err) {
  // Must come before the switch, whose default would report a lack of descriptors as 70.
  RaiseIfOutOfDescriptors(err);
  switch (err) {
    case ENOENT:
    case ENOTDIR: RaiseError(kErrPathNotFound);
    case ENAMETOOLONG: RaiseError(kErrBadFileNameOrNumber);
    default: RaiseError(WriteErrorNumber(err));
  }
}

namespace {

// A rename's from is what a missing entry means (53); anything else as RaiseForErrno says.
[[noreturn]] void RaiseForRenameErrno(int err) {
  if (err == ENOENT) RaiseError(kErrFileNotFound);
  RaiseForErrno(err);
}

}  // namespace

int32_t WriteErrorNumber(int err) { return err == ENOSPC || err == EDQUOT ? kErrDiskFull : kErrPermissionDenied; }

bool IsHiddenName(std::string_view file_name) { return !file_name.empty() && file_name.front() == '.'; }

bool FileExists(std::string_view path) {
  // A NUL answers false here, where LocalName would raise 52.
  if (path.empty() || path.find('\0') != std::string_view::npos) return false;
  struct stat st {};
  return ::stat(ResolvedLocalPath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool PathExists(std::string_view path) {
  if (path.empty() || path.find('\0') != std::string_view::npos) return false;
  struct stat st {};
  return ::stat(ResolvedLocalPath(path).c_str(), &st) == 0;
}

bool AnyNormalFileMatches(std::string_view pattern) {
  std::string local = LocalName(pattern);
  if (local.empty()) return false;
  size_t slash = local.rfind('/');
  std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : local.substr(0, slash));
  std::string name = slash == std::string::npos ? local : local.substr(slash + 1);
  if (name.empty()) name.push_back('*');  // a folder alone lists its files
  // Without wildcards a single stat settles it, and the folder need not be readable.
  if (name.find_first_of("*?") == std::string::npos) return IsNormalFile(local, name);

  std::error_code ec;
  // A folder that is missing or cannot be listed sets ec, which ends the loop and answers false.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string entry = it->path().filename().string();
    if (NameMatches(name, entry) && IsNormalFile(it->path().string(), entry)) return true;
  }
  return false;
}

namespace {

struct stat StatOfFile(std::string_view path) {
  const std::string local = LocalName(path);
  struct stat st {};
  if (local.empty() || ::stat(local.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) RaiseError(kErrFileNotFound);
  return st;
}

}  // namespace

int64_t FileLen(std::string_view path) { return static_cast<int64_t>(StatOfFile(path).st_size); }

Date FileDateTime(std::string_view path) { return LocalDate(StatOfFile(path).st_mtim.tv_sec); }

FileFacts FileLenAndDateTime(std::string_view path) {
  // One stat serves both values, so they belong to the same state of the file.
  const struct stat st = StatOfFile(path);
  return {static_cast<int64_t>(st.st_size), LocalDate(st.st_mtim.tv_sec)};
}

bool SameBytes(std::string_view first, std::string_view second) {
  const int a = ::open(LocalName(first).c_str(), O_RDONLY | O_CLOEXEC);
  const int b = a < 0 ? -1 : ::open(LocalName(second).c_str(), O_RDONLY | O_CLOEXEC);
  bool same = a >= 0 && b >= 0;
  std::vector<char> left(1 << 16), right(1 << 16);
  while (same) {
    // A read of a regular file gives what is asked for, short only at its end.
    const ssize_t n = ::read(a, left.data(), left.size());
    const ssize_t m = n < 0 ? -1 : ::read(b, right.data(), right.size());
    // Comparing n with m also catches files of different length: with 70000 and 70001 bytes the
    // first blocks have 65536 each, the second 4464 and 4465.
    same = n >= 0 && n == m && std::equal(left.begin(), left.begin() + n, right.begin());
    if (n <= 0) break;
  }
  if (a >= 0) ::close(a);
  if (b >= 0) ::close(b);
  return same;
}

void CopyFile(std::string_view source, std::string_view destination) {
  std::string src = LocalName(source);
  std::string dst = LocalName(destination);
  struct stat sst {};
  if (src.empty() || ::stat(src.c_str(), &sst) != 0 || !S_ISREG(sst.st_mode)) RaiseError(kErrFileNotFound);
  if (dst.empty()) RaiseError(kErrBadFileNameOrNumber);
  struct stat dst_st {};
  // These checks come before anything is written. Device and inode together identify a file, so a
  // copy onto itself through another name or a link is caught too.
  if (::stat(dst.c_str(), &dst_st) == 0) {
    // Onto itself, onto a folder, or onto a read-only file: refused, nothing changes.
    if (!S_ISREG(dst_st.st_mode) || IsReadOnly(dst_st) ||
        (dst_st.st_dev == sst.st_dev && dst_st.st_ino == sst.st_ino))
      RaiseError(kErrPermissionDenied);
  }
  fs::path parent = fs::path(dst).parent_path();
  std::error_code ec;
  if (!parent.empty() && !fs::is_directory(parent, ec)) RaiseError(kErrPathNotFound);

  int in = ::open(src.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) RaiseForErrno(errno);
  std::string tmp = TemporaryName(dst, std::string(kCopyMarker) + "XXXXXX");
  // mkostemp replaces the X's in tmp with the name it chose, which the rename and unlink below
  // rely on. The file starts with mode 0600, so other users cannot read it until fchmod.
  int out = ::mkostemp(tmp.data(), O_CLOEXEC);
  if (out < 0) {
    // Kept first, because close may change errno.
    int err = errno;
    ::close(in);
    RaiseForErrno(err);
  }
  std::vector<char> buf(1 << 16);
  bool ok = true;
  int err = 0;  // what failed a write: a full disk reports itself as such
  for (;;) {
    ssize_t n = ::read(in, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    // A write may take fewer bytes than offered: if 40000 of 65536 are taken, the next call offers
    // the remaining 25536 from offset 40000.
    for (ssize_t done = 0; ok && done < n;) {
      ssize_t w = ::write(out, buf.data() + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      ok = w > 0;
      if (ok) done += w;
      else err = errno;
    }
    if (!ok) break;
  }
  // The copy keeps the source's last-write time, as the platform's file copy does, and its
  // mode bits as far as the caller's umask allows, as cp does.
  const struct timespec times[2] = {sst.st_atim, sst.st_mtim};
  // The times are set after the last write, which would otherwise move them to now, and fsync
  // comes before the rename so that the final name does not stand for data not yet on disk. Mode
  // 0666 under umask 022 becomes 0644; set-user-ID, set-group-ID and sticky bits are dropped by
  // the 0777.
  ok = ok && ::fchmod(out, sst.st_mode & 0777 & ~CallerUmask()) == 0 && ::futimens(out, times) == 0 && ::fsync(out) == 0;
  if (!ok && !err) err = errno;
  // Some file systems report a failed write only at close, so its result counts; an earlier error
  // keeps precedence.
  if (::close(out) != 0 && ok) {
    ok = false;
    err = errno;
  }
  ::close(in);
  // When ok is false the rename is not tried, so the destination is untouched and only the
  // temporary file goes.
  if (!ok || ::rename(tmp.c_str(), dst.c_str()) != 0) {
    ::unlink(tmp.c_str());
    RaiseError(WriteErrorNumber(err));
  }
}

bool EnsureFolder(std::string_view path) {
  std::string local = LocalName(path);
  if (local.empty()) RaiseError(kErrPathNotFound);
  // Creating first and asking afterwards leaves no gap in which another process could make the
  // folder unnoticed: the loser gets EEXIST and answers false.
  if (::mkdir(local.c_str(), 0777) == 0) return true;
  int err = errno;
  struct stat st {};
  if (err == EEXIST && ::stat(local.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return false;
  if (err == EEXIST) RaiseError(kErrFileAlreadyExists);
  RaiseForErrno(err);
}

void RenameFile(std::string_view from, std::string_view to) {
  const std::string src = LocalName(from);
  const std::string dst = LocalName(to);
  if (src.empty() || dst.empty()) RaiseError(kErrBadFileNameOrNumber);
  // rename swaps the name in one step, so a reader of the target sees either the old file or the
  // new one.
  if (::rename(src.c_str(), dst.c_str()) != 0) RaiseForRenameErrno(errno);
  SyncFolder(dst);
}

void CheckNameFits(std::string_view path) {
  const std::string local = LocalName(path);
  const size_t start = NameStart(local, "/");
  const std::string folder = start == 0 ? "." : local.substr(0, start);
  const long most = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  // pathconf gives -1 for a missing folder or when there is no limit, and the name then passes.
  // The limit is in bytes: with a limit of 255, "/data/" plus 256 bytes has start 6 and size 262,
  // and raises 52.
  if (most > 0 && local.size() - start > static_cast<size_t>(most)) RaiseForErrno(ENAMETOOLONG);
}

bool MoveFileNoReplace(std::string_view from, std::string_view to) {
  const std::string src = LocalName(from);
  const std::string dst = LocalName(to);
  if (src.empty() || dst.empty()) RaiseError(kErrBadFileNameOrNumber);
  // link() refuses an existing target, which rename() would replace.
  if (::link(src.c_str(), dst.c_str()) != 0) {
    const int err = errno;
    if (err == EEXIST) return false;
    // Both names must be on one file system; across two, link fails with EXDEV, which ends up as
    // 70.
    RaiseForRenameErrno(err);
  }
  ::unlink(src.c_str());
  SyncFolder(dst);
  return true;
}

void DeleteFile(std::string_view path) {
  std::string local = LocalName(path);
  struct stat st {};
  // lstat looks at a link itself, so a symbolic link is deleted even when its target is missing,
  // and the target stays.
  if (local.empty() || ::lstat(local.c_str(), &st) != 0) RaiseError(kErrFileNotFound);
  if (!S_ISLNK(st.st_mode)) {
    if (!S_ISREG(st.st_mode)) RaiseError(kErrFileNotFound);
    // unlink asks for write access to the folder, not the file, so without this test a read-only
    // file would be deleted.
    if (IsReadOnly(st)) RaiseError(kErrPermissionDenied);
  }
  if (::unlink(local.c_str()) != 0) RaiseForErrno(errno);
}

std::string AbsolutePathName(std::string_view path) {
  std::string local = LocalName(path);
  std::error_code ec;
  fs::path abs = local.empty() ? fs::path(CurrentLocation()) : fs::absolute(local, ec);
  if (ec) RaiseError(kErrPathNotFound);
  // Works on the text alone, without following links: "/a/b/../c/" becomes "/a/c/", and the loop
  // below drops the last slash but leaves a lone "/".
  std::string out = abs.lexically_normal().string();
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

}  // namespace nw::host
