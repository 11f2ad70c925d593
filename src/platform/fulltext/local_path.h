#pragma once
// Turns a path as the component writes it ("\" separators, maybe a drive letter) into the
// Linux path to open. Only absolute paths are accepted: the engine has no current directory.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace nw::fulltext {

// "\" becomes "/" and a leading drive ("D:") is dropped, as a drive marks an absolute path.
// Empty when the result is not absolute.
std::optional<std::filesystem::path> LocalPath(std::string_view path);

// The stored form of an absolute Linux path: "/" becomes "\".
std::string StoredPath(const std::filesystem::path& path);

// False when path is no regular file or cannot be read.
bool ReadWholeFile(const std::filesystem::path& path, std::string* content);

}  // namespace nw::fulltext
