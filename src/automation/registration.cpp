#include "automation/registration.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "automation/ascii.h"
#include "automation/descriptors.h"
#include "automation/errno_text.h"
#include "automation/temporary_name.h"
#include "calvexinary/error.h"

namespace nw {

namespace {

[[noreturn]] void RaiseFileError(const char* doing, const std::string& path, int err) {
  RaiseIfOutOfDescriptors(err, "registration");
  RaiseError(kErrPermissionDenied, "registration", std::string(doing) + " the registration file " + path + ": " +
                                                       ErrnoText(err));
}

// The caller's home as the password database gives it, or "".
std::string HomeOfUser() {
  const long hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::string buf(hint > 0 ? static_cast<size_t>(hint) : 16384, '\0');
  passwd entry{};
  passwd* found = nullptr;
  int err;
  while ((err = ::getpwuid_r(::geteuid(), &entry, buf.data(), buf.size(), &found)) == ERANGE && buf.size() < (1u << 20))
    buf.resize(buf.size() * 2);
  if (err != 0 || !found || !entry.pw_dir || entry.pw_dir[0] != '/') return "";
  return entry.pw_dir;
}

// The registration file decides which library a process loads, so it is read only where no
// other user can change it, as OpenSSH reads its keys: the file and its folder belong to this
// user or root, and neither their group nor others may write them. Why the file or folder fd
// (which: "it" or "its folder F"; named: as chmod takes it) is not trusted, or "" when it is.
std::string Distrust(int fd, const std::string& which, const std::string& named) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return which + " cannot be examined: " + ErrnoText(errno);
  if (st.st_uid != ::geteuid() && st.st_uid != 0)
    return which + " belongs to user " + std::to_string(st.st_uid) + ", not to this user or root";
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    return which + " may be written by its group or others (chmod go-w " + named + ")";
  return "";
}

// Closes fd and refuses the registration file at path, for the reason why.
[[noreturn]] void Refuse(int fd, const std::string& path, const std::string& why) {
  ::close(fd);
  RaiseError(kErrPermissionDenied, "registration",
             "Refused the registration file " + path + ": " + why + "; it decides which library a process loads");
}

// The folder of the registration file, open and checked; the file is reached through it, so the
// folder checked is the one read and written whatever its path is changed to meanwhile.
class RegistryFolder {
 public:
  // make: the missing folders are made (0755, less the umask: never writable by others).
  explicit RegistryFolder(bool make) : path_(RegistryPath()) {
    const std::filesystem::path file(path_);
    folder_ = file.parent_path().empty() ? "." : file.parent_path().string();
    name_ = file.filename().string();
    if (make) MakeFolders();
    const int fd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
      if (!make && errno == ENOENT) return;
      RaiseFileError(make ? "Cannot write" : "Cannot read", path_, errno);
    }
    if (const std::string why = Distrust(fd, "its folder " + folder_, folder_); !why.empty()) Refuse(fd, path_, why);
    fd_ = fd;
  }
  ~RegistryFolder() {
    if (fd_ >= 0) ::close(fd_);
  }
  RegistryFolder(const RegistryFolder&) = delete;
  RegistryFolder& operator=(const RegistryFolder&) = delete;

  const std::string& path() const { return path_; }
  const std::string& name() const { return name_; }
  // -1 when the folder is missing (read only).
  int fd() const { return fd_; }

 private:
  void MakeFolders() const {
    std::filesystem::path made;
    for (const auto& part : std::filesystem::path(folder_)) {
      made /= part;
      if (::mkdir(made.c_str(), 0755) != 0 && errno != EEXIST) RaiseFileError("Cannot write", path_, errno);
    }
  }

  std::string path_, folder_, name_;
  int fd_ = -1;
};

std::vector<Registration> ReadIn(const RegistryFolder& folder) {
  std::vector<Registration> out;
  if (folder.fd() < 0) return out;
  const std::string& path = folder.path();
  const int fd = ::openat(folder.fd(), folder.name().c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // No file means nothing registered; one that is there but unread must not look the same.
    if (errno == ENOENT) return out;
    RaiseFileError("Cannot read", path, errno);
  }
  if (const std::string why = Distrust(fd, "it", path); !why.empty()) Refuse(fd, path, why);
  std::string text;
  char buf[4096];
  ssize_t got;
  while ((got = ::read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(got));
  const int err = errno;
  ::close(fd);
  if (got < 0) RaiseFileError("Cannot read", path, err);  // a folder, an I/O error
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string progid, clsid, library;
    if (!std::getline(fields, progid, '\t') || !std::getline(fields, clsid, '\t') || !std::getline(fields, library))
      continue;
    Registration r{progid, {}, library};
    if (ParseGuid(clsid, r.clsid)) out.push_back(std::move(r));
  }
  return out;
}

// A new file beside the registration file, made without following a link or taking one that
// is there: O_EXCL on a name not in use.
int MakeBeside(const RegistryFolder& folder, std::string& name) {
  for (int n = 0;; ++n) {
    name = TemporaryName(folder.name(), ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(n), "/");
    const int fd =
        ::openat(folder.fd(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
}

void WriteAll(const RegistryFolder& folder, const std::vector<Registration>& all) {
  std::string text;
  for (const auto& r : all) text += r.progid + '\t' + GuidToString(r.clsid) + '\t' + r.library + '\n';
  std::string tmp;
  const int fd = MakeBeside(folder, tmp);
  if (fd < 0) RaiseFileError("Cannot write", folder.path(), errno);
  // A short write goes on where it stopped, so the failure kept is the one that ended it.
  std::string_view rest = text;
  ssize_t n = 0;
  while (!rest.empty() && ((n = ::write(fd, rest.data(), rest.size())) > 0 || (n < 0 && errno == EINTR)))
    if (n > 0) rest.remove_prefix(static_cast<size_t>(n));
  const bool written = rest.empty();
  const int err = n == 0 ? ENOSPC : errno;
  ::close(fd);
  if (!written || ::renameat(folder.fd(), tmp.c_str(), folder.fd(), folder.name().c_str()) != 0) {
    const int why = written ? errno : err;
    ::unlinkat(folder.fd(), tmp.c_str(), 0);
    RaiseFileError("Cannot write", folder.path(), why);
  }
}

// The registration file's lock file, open (made when missing) without following a link.
int OpenLockFile(const RegistryFolder& folder) {
  const std::string name = folder.name() + ".lock";
  const int fd = ::openat(folder.fd(), name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0 && errno == ELOOP) {
    RaiseError(kErrPermissionDenied, "registration",
               "Cannot write the registration file " + folder.path() + ": its lock file " + name +
                   " is a symbolic link");
  }
  if (fd < 0) RaiseFileError("Cannot write", folder.path(), errno);
  return fd;
}

// Serialises writers of the registration file between processes.
class FileLock {
 public:
  explicit FileLock(const RegistryFolder& folder) : fd_(OpenLockFile(folder)) { ::flock(fd_, LOCK_EX); }
  ~FileLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace

std::string RegistryPath() {
  if (const char* p = std::getenv("NW_REGISTRY"); p && *p) return p;
  std::string base;
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) {
    base = x;
  } else if (const char* h = std::getenv("HOME"); h && *h) {
    base = std::string(h) + "/.config";
  } else {
    // A service's or cron's environment may lack HOME: never a shared folder in its place.
    const std::string home = HomeOfUser();
    if (home.empty()) {
      RaiseError(kErrPathNotFound, "registration",
                 "No folder for the registration file: HOME is not set and the password database gives user " +
                     std::to_string(::geteuid()) + " no home; set NW_REGISTRY to the registration file");
    }
    base = home + "/.config";
  }
  return base + "/quorvixnw/registry";
}

bool HoldsLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

std::string ShowLineBreaks(std::string_view text) {
  std::string out;
  for (char c : text) out += c == '\n' ? "\\n" : c == '\r' ? "\\r" : std::string(1, c);
  return out;
}

std::vector<Registration> ReadRegistrations() {
  const RegistryFolder folder(false);
  return ReadIn(folder);
}

std::string RegistryWriteProblem() {
  try {
    const RegistryFolder folder(true);
    struct stat st {};
    if (::fstatat(folder.fd(), folder.name().c_str(), &st, 0) == 0 && S_ISDIR(st.st_mode))
      return "Cannot write the registration file " + folder.path() + ": " + ErrnoText(EISDIR);
    ::close(OpenLockFile(folder));
    std::string probe;
    const int fd = MakeBeside(folder, probe);
    if (fd < 0) return "Cannot write the registration file " + folder.path() + ": " + ErrnoText(errno);
    ::close(fd);
    ::unlinkat(folder.fd(), probe.c_str(), 0);
    return "";
  } catch (const ComError& e) {
    return e.description();
  }
}

void Register(const std::vector<Registration>& entries) {
  for (const auto& e : entries) {
    if (HoldsLineBreak(e.progid) || HoldsLineBreak(e.library)) {
      RaiseError(kErrBadFileNameOrNumber, "registration",
                 "Cannot register " + ShowLineBreaks(e.library) + ": a line break cannot stand in the registration file");
    }
  }
  const RegistryFolder folder(true);
  FileLock lock(folder);
  std::vector<Registration> all = ReadIn(folder);
  for (const auto& e : entries) {
    std::erase_if(all, [&](const Registration& r) { return AsciiEqualNoCase(r.progid, e.progid); });
    all.push_back(e);
  }
  WriteAll(folder, all);
}

size_t UnregisterLibrary(std::string_view library) {
  const RegistryFolder folder(true);
  FileLock lock(folder);
  std::vector<Registration> all = ReadIn(folder);
  const size_t removed = std::erase_if(all, [&](const Registration& r) { return r.library == library; });
  WriteAll(folder, all);
  return removed;
}

std::optional<Registration> FindRegistration(std::string_view progid) {
  for (auto& r : ReadRegistrations())
    if (AsciiEqualNoCase(r.progid, progid)) return r;
  return std::nullopt;
}

}  // namespace nw
