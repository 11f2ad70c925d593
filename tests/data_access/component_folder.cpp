/*
 * Fills the temporary component folder that tests run against: WriteSetup builds one record in
 * memory and stores it in both folders, while WriteFile and ReadFile move raw bytes below the same
 * root.
 */
#include "data_access/component_folder.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/host/setup_record.h"

namespace nw::test {

// dir_ is declared before app_path_, so it exists by the time its path is taken here.
ComponentFolder::ComponentFolder() : app_path_("NW_APP_PATH", dir_.str()) {
  std::filesystem::create_directories(dir_.path() / "data");
}

void ComponentFolder::WriteSetup(char engine, std::string_view password, mode_t mode) const {
  host::SetupRecord rec;
  // Clears the fields first; run later, this loop would wipe the password and the engine letter.
  for (int f = 1; f <= 15; ++f) rec.setField(f, "");
  rec.setField(5, password);
  rec.bytes[102] = engine;  // field 12, written raw so that a NUL can be tested
  for (const std::string& folder : {path("data"), str()}) {
    host::WriteSetupRecord(folder, rec);
    ::chmod((folder + "/" + host::kSetupRecordFile).c_str(), mode);
  }
}

void ComponentFolder::RemoveDataRecord() const {
  std::filesystem::remove(path("data") + "/" + host::kSetupRecordFile);
}

void ComponentFolder::WriteFile(std::string_view relative, std::string_view content) const {
  std::filesystem::path p = path(relative);
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary | std::ios::trunc) << content;
}

std::string ComponentFolder::ReadFile(std::string_view relative) const {
  std::ifstream in(path(relative), std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace nw::test
