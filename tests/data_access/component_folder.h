#pragma once
// Test support: a component folder in a temporary directory, named by NW_APP_PATH while the
// object lives, with helpers to write its setup record and its files.
#include <sys/types.h>

#include <string>
#include <string_view>

#include "support/temp_dir.h"

namespace nw::test {

class ComponentFolder {
 public:
  ComponentFolder();
  ComponentFolder(const ComponentFolder&) = delete;
  ComponentFolder& operator=(const ComponentFolder&) = delete;

  std::string str() const { return dir_.str(); }
  std::string path(std::string_view relative) const { return dir_.str() + "/" + std::string(relative); }

  // The setup record as nwregistry writes it: in the data folder (password, read with mode 4)
  // and in the component folder (engine letter, read with mode 7), with file mode mode.
  void WriteSetup(char engine, std::string_view password, mode_t mode = 0600) const;
  // The data folder's record alone is removed: the password can no longer be read.
  void RemoveDataRecord() const;

  void WriteFile(std::string_view relative, std::string_view content) const;
  std::string ReadFile(std::string_view relative) const;

 private:
  TempDir dir_;
  ScopedEnv app_path_;
};

}  // namespace nw::test
