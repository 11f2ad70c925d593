#pragma once
// Names made beside a file for the time it is written: they must fit a folder entry too.
#include <cstddef>
#include <string>
#include <string_view>

namespace nw {

// Bytes a folder entry's name may hold.
inline constexpr size_t kNameLimit = 255;

// Where the last part of path begins, after the last of separators.
size_t NameStart(std::string_view path, std::string_view separators = "\\/");

// Whether path & tail keeps its last part within kNameLimit.
bool FitsBeside(std::string_view path, std::string_view tail, std::string_view separators = "\\/");

// A temporary name beside path (a product or local path): path & tail, or, where that would
// pass kNameLimit, tail alone in path's folder.
std::string TemporaryName(std::string_view path, std::string_view tail, std::string_view separators = "\\/");

}  // namespace nw
