#pragma once
// Test support: a temporary folder removed at the end, and a scoped environment variable.
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace nw::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// The build tree (for the library and programs under test) and the source tree.
std::string BuildDir();
std::string SourceDir();

}  // namespace nw::test
