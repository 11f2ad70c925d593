#pragma once
// The image store of a database: a two-level folder tree whose names come from one running
// counter n. Folder Format(Fix(n / 283) + 1, "00000000"), file Format((n Mod 283) + 1,
// "00000000"), and the extension of the client's file name, upper-cased, so that the file on
// disk is named exactly as its stored name (comp_filename) says.
#include <cstdint>
#include <string>
#include <string_view>

namespace nw {

inline constexpr int32_t kFilesPerFolder = 283;

// The name counter value n gives a stored file.
struct StoredFileName {
  std::string folder;     // "00000001"
  std::string file;       // "00000008"
  std::string extension;  // "DOC"; may be empty

  // root & "\" & folder.
  std::string FolderUnder(std::string_view root) const;
  // root & "\" & folder & "\" & file & "." & extension.
  std::string PathUnder(std::string_view root) const;
  // folder & "\" & file & "." & extension: the comp_filename of the stored file.
  std::string StoredName() const;
};

// The extension of a client's file name: the text after the last "." of its name part (after
// the last "\" or "/"), the whole name part when it holds no ".". So it holds no separator
// and cannot lead a stored name out of its folder; a ":" or a control character (NUL, CR, LF,
// tab ...) raises error 52. Blanks, "+" and letters outside ASCII stand as they are. Answered
// as given (not upper-cased).
std::string ClientExtension(std::string_view client_file_name);

// The stored-file name of counter value n (0 or more) for a client's file name. Raises as
// ClientExtension does.
StoredFileName ImageStorePath(int32_t n, std::string_view client_file_name);

// A product path as the component resolves a configured folder: one that names a drive or
// starts with a separator is used as it is; any other is taken under the component's folder
// (never under the process's current directory).
std::string UnderComponentFolder(std::string_view path);

// The image-store root from std_db.db_img_dir: trimmed, then resolved under the component's
// folder when relative.
std::string ImageStoreRoot(std::string_view db_img_dir);

}  // namespace nw
