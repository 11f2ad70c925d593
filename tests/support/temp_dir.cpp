/*
 * Ties a folder and an environment variable to object lifetimes, undoing each in the destructor.
 */
#include "support/temp_dir.h"

#include <unistd.h>

#include <stdexcept>

namespace nw::test {

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "nwtest-XXXXXX").string();
  // mkdtemp replaces the six X in place, so tmpl then holds the real name.
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

ScopedEnv::ScopedEnv(const char* name, const std::string& value) : name_(name) {
  // An unset variable leaves old_ empty, and is unset again later.
  if (const char* v = std::getenv(name)) old_ = v;
  ::setenv(name, value.c_str(), 1);
}

ScopedEnv::~ScopedEnv() {
  if (old_) ::setenv(name_.c_str(), old_->c_str(), 1);
  else ::unsetenv(name_.c_str());
}

std::string BuildDir() { return NW_BUILD_DIR; }

std::string SourceDir() { return NW_SOURCE_DIR; }

}  // namespace nw::test
