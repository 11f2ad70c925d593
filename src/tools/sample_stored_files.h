#pragma once
// The sample image stores: the main one's stored files (the names the main database's
// component rows give) with a full-text index over them, the counter files, and the second
// database's secure folder.
#include <string>

namespace nw::tools {

// Writes the stored files and counter under dir/images, the counter under dir/images2, the
// secure folder's copy under dir/secure, and indexes the stored files into
// dir/<kFullTextFolder>/isys. The index names the files under final_dir, where dir is to be
// moved once it is whole (dir itself when empty).
// Raises ComError when a file or the index cannot be written.
void WriteSampleStoredFiles(const std::string& dir, const std::string& final_dir = "");

}  // namespace nw::tools
