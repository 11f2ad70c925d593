#include "automation/registration.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "automation/descriptors.h"
#include "calvexinary/error.h"

namespace nw {

namespace {

bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

void WriteAll(const std::vector<Registration>& all) {
  std::filesystem::path path = RegistryPath();
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  std::filesystem::path tmp = path;
  tmp += ".tmp" + std::to_string(::getpid());
  {
    std::ofstream out(tmp, std::ios::trunc);
    for (const auto& r : all) out << r.progid << '\t' << GuidToString(r.clsid) << '\t' << r.library << '\n';
    if (!out) RaiseError(kErrPermissionDenied, "registration", "Cannot write the registration file");
  }
  std::filesystem::rename(tmp, path, ec);
  if (ec) RaiseError(kErrPermissionDenied, "registration", "Cannot write the registration file");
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

std::vector<Registration> ReadRegistrations() {
  std::vector<Registration> out;
  std::ifstream in(RegistryPath());
  // No file means nothing registered; no descriptor left must not look the same.
  if (!in) RaiseIfOutOfDescriptors(errno, "registration");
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

void Register(const std::vector<Registration>& entries) {
  FileLock lock;
  std::vector<Registration> all = ReadRegistrations();
  for (const auto& e : entries) {
    std::erase_if(all, [&](const Registration& r) { return SameText(r.progid, e.progid); });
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
    if (SameText(r.progid, progid)) return r;
  return std::nullopt;
}

}  // namespace nw
