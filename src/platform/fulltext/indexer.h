#pragma once
// Builds the engine's index databases over stored files. Each file is recorded under its
// absolute path with "\" separators (its last two elements are the image-store folder and
// file name), with a title and its file date. Plain text files are indexed by content,
// other files by their file name.
#include <filesystem>
#include <string>
#include <vector>

namespace nw::fulltext {

// Adds the files to the index folder index_dir (the "isys" folder), creating it when missing;
// a file indexed before is replaced and keeps its document number. All or nothing: on failure
// the index is left as it was and *error says why. Files are given by absolute path.
// A folder built in one place and then moved to another: files named under final_root are
// indexed by those names and read from the same place under build_root.
struct BuildPlace {
  std::filesystem::path final_root;
  std::filesystem::path build_root;
};
bool BuildIndex(const std::filesystem::path& index_dir,
                const std::vector<std::filesystem::path>& files, std::string* error,
                const BuildPlace* place = nullptr);

}  // namespace nw::fulltext
