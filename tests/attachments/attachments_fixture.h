#pragma once
// The attachment suites' sample registry (per engine) and their small file helpers.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "calvexinary/error.h"
#include "automation/convert.h"
#include "component/literals.h"
#include "platform/host/paths.h"
#include "support/registry_fixture.h"
#include "support/error_number.h"

namespace nw::test {

inline std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void WriteAll(const std::filesystem::path& path, std::string_view content) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

// The names in a folder, sorted; none when it is missing.
inline std::vector<std::string> FileNames(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    names.push_back(it->path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The staging copies (names holding ".nwcopy-") in a folder, sorted.
inline std::vector<std::string> CopiesIn(const std::filesystem::path& folder) {
  std::vector<std::string> copies;
  for (const std::string& name : FileNames(folder))
    if (name.find(".nwcopy-") != std::string::npos) copies.push_back(name);
  return copies;
}

// Every byte value, a few times over: what a binary transfer must keep.
inline std::string EveryByte() {
  std::string bytes;
  for (int round = 0; round < 3; ++round)
    for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>(b));
  return bytes;
}

class AttachmentTest : public EngineTest {
 protected:
  void Native(const std::string& sql) { reg_.Native(sql); }
  // A path under the component folder, as a Linux path.
  std::filesystem::path Local(std::string_view relative) const {
    return std::filesystem::path(reg_.dir()) / std::string(relative);
  }
  // The component folder as the component composes paths: its Linux path and "\".
  std::string AppDir() const { return reg_.dir() + "\\"; }
  // The comp_orig_filename of the main database's checked-out version (00001234/0001/0003).
  void SetClientName(const std::string& name) {
    Native("UPDATE ABC_comp SET comp_orig_filename = '" + PadRight(name, 255) + "' WHERE bookmark = 3");
  }
  // The main database's image-store root (std_db.db_img_dir).
  void SetImageDir(const std::string& dir) {
    Native("UPDATE std_db SET db_img_dir = '" + dir + "' WHERE db_prefix = 'ABC'");
  }
  // generateCheckInFileName for the checked-out version, its strError in error.
  std::string NextName(Variant& error) {
    return bus().generateCheckInFileName("ABC_", "00001234", "0001", "0003", "server", "21", "C:\\work\\report.doc",
                                         conn(), &error);
  }
};

}  // namespace nw::test
