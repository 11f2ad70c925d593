#pragma once
// Test corpora: temporary image-store folders of small files and an index built over them.
#include <sys/time.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/fulltext/indexer.h"
#include "platform/fulltext/local_path.h"
#include "platform/fulltext/records.h"

namespace nw::fulltext::testing {

// A folder under the temp directory, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "nw-fulltext-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Writes a file (creating folders) and sets its modification time.
inline std::filesystem::path WriteFile(const std::filesystem::path& path, std::string_view content,
                                       long mtime = 1600000000) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(content.data(), static_cast<std::streamsize>(content.size()));
  timeval times[2] = {{mtime, 0}, {mtime, 0}};
  ::utimes(path.c_str(), times);
  return path;
}

inline void BuildOrFail(const std::filesystem::path& index, const std::vector<std::filesystem::path>& files) {
  std::string error;
  ASSERT_TRUE(BuildIndex(index, files, &error)) << error;
}

inline std::string Message(const ErrorRecord& error) {
  return std::string(error.text, strnlen(error.text, sizeof error.text));
}

inline std::string Trimmed(const char* field, std::size_t width) {
  std::string text(field, width);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// The last two elements of a stored path, as the search list compares them.
inline std::string StoreName(const std::string& stored_path) {
  std::size_t last = stored_path.rfind('\\');
  std::size_t before = stored_path.rfind('\\', last - 1);
  return stored_path.substr(before + 1);
}

}  // namespace nw::fulltext::testing
