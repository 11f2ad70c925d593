#include "platform/fulltext/local_path.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace nw::fulltext {

std::optional<std::filesystem::path> LocalPath(std::string_view path) {
  if (path.size() >= 2 && path[1] == ':' &&
      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
    path.remove_prefix(2);
  }
  std::string local(path);
  std::replace(local.begin(), local.end(), '\\', '/');
  if (local.empty() || local.front() != '/') return std::nullopt;
  return std::filesystem::path(local);
}

std::string StoredPath(const std::filesystem::path& path) {
  std::string stored = path.string();
  std::replace(stored.begin(), stored.end(), '/', '\\');
  return stored;
}

bool ReadWholeFile(const std::filesystem::path& path, std::string* content) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  content->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace nw::fulltext
