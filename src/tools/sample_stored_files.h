#pragma once
// The sample image store's stored files (the names the main database's component rows
// give) and a full-text index over them.
#include <string>

namespace nw::tools {

// Writes the stored files under dir/images and indexes them into dir/<kFullTextFolder>/isys.
// Raises ComError when a file or the index cannot be written.
void WriteSampleStoredFiles(const std::string& dir);

}  // namespace nw::tools
