/*
 * Writes a small fixed set of stored files to disk and builds a full-text index over them. Each
 * table entry's name becomes a local path, its text is written there, and the path it will have
 * after the move is collected for the index. The index is built last, from files already on disk.
 * A failed write or index build raises an error and leaves what was written before it in place.
 */
#include "tools/sample_stored_files.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <vector>

#include "calvexinary/error.h"
#include "platform/fulltext/indexer.h"
#include "platform/host/files.h"
#include "tools/sample_registry.h"

namespace nw::tools {

namespace fs = std::filesystem;

namespace {

struct StoredFile {
  std::string_view name;  // image-store folder and file, as comp_filename holds it
  // Its length is taken up to the terminating zero, so a content with a zero byte inside would be
  // cut there.
  const char* text;
};

// Plain text contents, so that the index holds words to find; the TIF scans hold bytes only.
const StoredFile kFiles[] = {
    {"00000001\\00000001.DOC", "Annual report\nThe annual report of the records office.\nRetention and disposal.\n"},
    {"00000001\\00000002.DOC", "Annual report, second version\nThe budget was approved by the board.\n"},
    {"00000001\\00000003.DOC", "Annual report, third version\nRecords moved to the archives in March.\n"},
    {"00000001\\00000004.XLS", "Budget\nStaff budget and equipment budget for the year.\n"},
    {"00000001\\00000005.XLS", "Budget detail\nEquipment: scanners, shelving and boxes.\n"},
    {"00000001\\00000006.TIF", "\x01\x02\x03 scan"},
    {"00000001\\00000007.TIF", "\x01\x02\x03 old scan"},
};

void WriteFile(const fs::path& path, std::string_view content) {
  std::error_code ec;
  // The result is not checked here: if the folder is missing, opening the file fails and is
  // reported below.
  fs::create_directories(path.parent_path(), ec);
  // Cleared so that an error number left by an earlier call is not reported for this write.
  errno = 0;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  // Closing flushes the buffer, so a late write failure also shows in the check that follows.
  out.close();
  if (!out) RaiseError(host::WriteErrorNumber(errno), "nwregistry", "Cannot write " + path.string());
}

// On POSIX a backslash is an ordinary file name character, so without this the folder and file
// would become one name.
std::string LocalName(std::string_view product_name) {
  std::string name(product_name);
  for (auto& c : name)
    if (c == '\\') c = '/';
  return name;
}

// Pads with zeros to eight characters: 42 gives "00000042". The number must not be negative or
// longer than eight digits, as the pad length is unsigned.
std::string Counter(int n) {
  std::string digits = std::to_string(n);
  return std::string(8 - digits.size(), '0') + digits;
}

}  // namespace

void WriteSampleStoredFiles(const std::string& dir, const std::string& final_dir) {
  const fs::path root = fs::absolute(dir).lexically_normal();
  const fulltext::BuildPlace place{fs::absolute(final_dir.empty() ? dir : final_dir).lexically_normal(), root};
  const fs::path images = root / std::string(sample::kMainImageDir);
  std::vector<fs::path> files;
  for (const auto& f : kFiles) {
    fs::path path = images / LocalName(f.name);
    WriteFile(path, f.text);
    // Swaps the root by path text alone, so the final folder need not exist yet: root/a/b becomes
    // final_root/a/b.
    files.push_back(place.final_root / path.lexically_relative(root));
    // The second database's secure folder holds a copy of the first stored file.
    if (f.name == sample::kStoredFileName)
      WriteFile(root / LocalName(sample::kSecureFolder) / LocalName(f.name), f.text);
  }
  WriteFile(images / "ids", Counter(sample::kMainCounter));
  WriteFile(root / std::string(sample::kSecondImageDir) / "ids", Counter(sample::kSecondCounter));
  std::string error;
  fs::path index = fs::path(dir) / std::string(sample::kFullTextFolder) / "isys";
  if (!fulltext::BuildIndex(fs::absolute(index), files, &error, &place))
    RaiseError(kErrPermissionDenied, "nwregistry", "Cannot build the full-text index: " + error);
}

}  // namespace nw::tools
