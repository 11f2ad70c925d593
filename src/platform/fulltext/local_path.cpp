#include "platform/fulltext/local_path.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "platform/host/paths.h"

namespace nw::fulltext {

std::optional<std::filesystem::path> LocalPath(std::string_view path) {
  std::string local = host::ToLocalPath(path);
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
