#include "automation/registration.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "automation/ascii.h"
#include "automation/descriptors.h"
#include "automation/errno_text.h"
#include "calvexinary/error.h"

namespace nw {

namespace {

[[noreturn]] void RaiseFileError(const char* doing, const std::string& path, int err) {
  RaiseIfOutOfDescriptors(err, "registration");
  RaiseError(kErrPermissionDenied, "registration", std::string(doing) + " the registration file " + path + ": " +
                                                       ErrnoText(err));
}

void WriteAll(const std::vector<Registration>& all) {
  const std::string path = RegistryPath();
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  const std::string tmp = path + ".tmp" + std::to_string(::getpid());
  std::string text;
  for (const auto& r : all) text += r.progid + '\t' + GuidToString(r.clsid) + '\t' + r.library + '\n';
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) RaiseFileError("Cannot write", path, errno);
  // A short write goes on where it stopped, so the failure kept is the one that ended it.
  std::string_view rest = text;
  ssize_t n = 0;
  while (!rest.empty() && ((n = ::write(fd, rest.data(), rest.size())) > 0 || (n < 0 && errno == EINTR)))
    if (n > 0) rest.remove_prefix(static_cast<size_t>(n));
  const bool written = rest.empty();
  const int err = n == 0 ? ENOSPC : errno;
  ::close(fd);
  if (!written || ::rename(tmp.c_str(), path.c_str()) != 0) {
    const int why = written ? errno : err;
    ::unlink(tmp.c_str());
    RaiseFileError("Cannot write", path, why);
  }
}

// Serialises writers of the registration file between processes.
class FileLock {
 public:
  FileLock() {
    std::filesystem::path path = RegistryPath();
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    fd_ = ::open((path.string() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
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
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) base = x;
  else if (const char* h = std::getenv("HOME"); h && *h) base = std::string(h) + "/.config";
  else base = "/tmp";
  return base + "/quorvixnw/registry";
}

bool HoldsLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

std::string ShowLineBreaks(std::string_view text) {
  std::string out;
  for (char c : text) out += c == '\n' ? "\\n" : c == '\r' ? "\\r" : std::string(1, c);
  return out;
}

std::vector<Registration> ReadRegistrations() {
  std::vector<Registration> out;
  const std::string path = RegistryPath();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // No file means nothing registered; one that is there but unread must not look the same.
    if (errno == ENOENT) return out;
    RaiseFileError("Cannot read", path, errno);
  }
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

std::string RegistryWriteProblem() {
  const std::string path = RegistryPath();
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return "Cannot write the registration file " + path + ": " + ErrnoText(ec.value());
  if (std::filesystem::is_directory(path, ec)) return "Cannot write the registration file " + path + ": " + ErrnoText(EISDIR);
  const std::string probe = path + ".probe" + std::to_string(::getpid());
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return "Cannot write the registration file " + path + ": " + ErrnoText(errno);
  ::close(fd);
  ::unlink(probe.c_str());
  return "";
}

void Register(const std::vector<Registration>& entries) {
  for (const auto& e : entries) {
    if (HoldsLineBreak(e.progid) || HoldsLineBreak(e.library)) {
      RaiseError(kErrBadFileNameOrNumber, "registration",
                 "Cannot register " + ShowLineBreaks(e.library) + ": a line break cannot stand in the registration file");
    }
  }
  FileLock lock;
  std::vector<Registration> all = ReadRegistrations();
  for (const auto& e : entries) {
    std::erase_if(all, [&](const Registration& r) { return AsciiEqualNoCase(r.progid, e.progid); });
    all.push_back(e);
  }
  WriteAll(all);
}

void UnregisterLibrary(std::string_view library) {
  FileLock lock;
  std::vector<Registration> all = ReadRegistrations();
  std::erase_if(all, [&](const Registration& r) { return r.library == library; });
  WriteAll(all);
}

std::optional<Registration> FindRegistration(std::string_view progid) {
  for (auto& r : ReadRegistrations())
    if (AsciiEqualNoCase(r.progid, progid)) return r;
  return std::nullopt;
}

}  // namespace nw
