/*
 * Builds a temporary name in a path's own folder, dropping the file's name when that name plus the
 * tail would pass the limit.
 */
#include "automation/temporary_name.h"

namespace nw {

size_t NameStart(std::string_view path, std::string_view separators) {
  const size_t sep = path.find_last_of(separators);
  return sep == std::string_view::npos ? 0 : sep + 1;
}

bool FitsBeside(std::string_view path, std::string_view tail, std::string_view separators) {
  // For "d/abc" and ".tmp", 5 - 2 + 4 gives 7 bytes.
  return path.size() - NameStart(path, separators) + tail.size() <= kNameLimit;
}

std::string TemporaryName(std::string_view path, std::string_view tail, std::string_view separators) {
  if (FitsBeside(path, tail, separators)) return std::string(path) + std::string(tail);
  return std::string(path.substr(0, NameStart(path, separators))) + std::string(tail);
}

}  // namespace nw
