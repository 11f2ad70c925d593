/*
 * Keeps one directory string per thread, filled from the process's working directory at first use,
 * and joins relative paths to it. A change of directory resolves its argument the same way, so
 * relative changes build on each other.
 */
#include "platform/host/location.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include "calvexinary/error.h"
#include "platform/host/paths.h"

namespace nw::host {

namespace fs = std::filesystem;

namespace {

thread_local std::optional<std::string> t_location;

std::string& Location() {
  if (!t_location) {
    std::error_code ec;
    fs::path cwd = fs::current_path(ec);
    t_location = ec ? std::string("/") : cwd.string();
  }
  return *t_location;
}

}  // namespace

std::string CurrentLocation() { return Location(); }

std::string ResolvedLocalPath(std::string_view product_path) {
  std::string local = ToLocalPath(product_path);
  if (local.empty() || local.front() == '/') return local;
  return (fs::path(Location()) / local).string();
}

void ChangeLocation(std::string_view dir) {
  if (dir.find('\0') != std::string_view::npos) RaiseError(kErrPathNotFound);
  std::string local = ResolvedLocalPath(dir);
  std::error_code ec;
  if (local.empty() || !fs::is_directory(local, ec)) RaiseError(kErrPathNotFound);
  // Dots are folded in the text after the folder check: from /a/b, "../c/" is stored as /a/c. The
  // loop stops at one character, so "/" survives.
  std::string normal = fs::path(local).lexically_normal().string();
  while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
  Location() = normal;
}

}  // namespace nw::host
