#pragma once
// Where the record files of one database lie: a root, a directory relative to it ("" is the
// root itself) and a prefix of one to three letters or digits. One store file per location:
// <root>/<dir>/<prefix>.zdb, names in lower case as the platform's file names ignored case.
#include <string>

namespace nw::recfile {

struct Location {
  std::string root;    // absolute Linux path
  std::string dir;     // as the caller gave it; "\" or "/" separators
  std::string prefix;
};

// Checks dir and prefix and fills the store's own forms. Refuses (false, *why set) an absolute
// directory, a drive, "." or ".." segments, characters other than letters, digits, "_", "."
// and "-", and a prefix that is not 1 to 3 letters or digits. Surrounding blanks are ignored.
bool NormalizeLocation(const std::string& dir, const std::string& prefix, std::string* rel_dir,
                       std::string* norm_prefix, std::string* why);

// "<rel_dir>/<prefix>" or "<prefix>": names a location in messages without the root.
std::string LocationLabel(const std::string& rel_dir, const std::string& norm_prefix);

// The store file of a checked location.
std::string LocationPath(const std::string& root, const std::string& rel_dir,
                         const std::string& norm_prefix);

// A component path ("\" separators, trailing separator) as a Linux directory path.
std::string RootFromAppPath(const std::string& app_path);

}  // namespace nw::recfile
