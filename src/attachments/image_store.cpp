#include "attachments/image_store.h"

#include "automation/convert.h"
#include "calvexinary/error.h"
#include "component/host_services.h"
#include "platform/host/paths.h"

namespace nw {

namespace {

std::string Digits8(int32_t value) { return Format(Variant(value), "00000000"); }

// What may not stand in a stored file's name in any of the stores: a drive or stream mark and
// control characters (NUL, line breaks among them). Separators and dots cannot occur: the
// extension is what follows the last of them.
bool IsRefusedInExtension(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return c == ':' || byte < 0x20 || byte == 0x7F;
}

}  // namespace

std::string StoredFileName::FolderUnder(std::string_view root) const { return std::string(root) + "\\" + folder; }

std::string StoredFileName::PathUnder(std::string_view root) const {
  return FolderUnder(root) + "\\" + file + "." + extension;
}

std::string StoredFileName::StoredName() const { return folder + "\\" + file + "." + extension; }

std::string ClientExtension(std::string_view client_file_name) {
  std::string_view name = client_file_name;
  if (size_t sep = name.find_last_of("\\/"); sep != std::string_view::npos) name.remove_prefix(sep + 1);
  if (size_t dot = name.rfind('.'); dot != std::string_view::npos) name.remove_prefix(dot + 1);
  for (char c : name) {
    if (IsRefusedInExtension(c))
      RaiseError(kErrBadFileNameOrNumber, "",
                 "The extension of the file name may not hold \":\" or control characters");
  }
  return std::string(name);
}

StoredFileName ImageStorePath(int32_t n, std::string_view client_file_name) {
  return {Digits8(n / kFilesPerFolder + 1), Digits8(n % kFilesPerFolder + 1), UCase(ClientExtension(client_file_name))};
}

std::string UnderComponentFolder(std::string_view path) {
  if (host::HoldsDrive(path)) return std::string(path);
  return GetAppPath() + std::string(path);
}

std::string ImageStoreRoot(std::string_view db_img_dir) { return UnderComponentFolder(Trim(db_img_dir)); }

}  // namespace nw
