/*
 * Turns a caller's directory and prefix into one checked, lower-case form, and builds from it the
 * label for messages and the path of the store file. NormalizeLocation must come first:
 * LocationLabel and LocationPath only join the parts they are given.
 */
#include "platform/recfile/location.h"

#include "automation/ascii.h"
#include "platform/host/paths.h"

namespace nw::recfile {
namespace {

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(' ');
  return s.substr(b, e - b + 1);
}

bool SegmentChar(unsigned char c) {
  return IsAsciiAlnum(c) || c == '_' || c == '.' || c == '-';
}

}  // namespace

bool NormalizeLocation(const std::string& dir, const std::string& prefix, std::string* rel_dir,
                       std::string* norm_prefix, std::string* why) {
  std::string d = Trim(dir);
  for (char& c : d) {
    if (c == '\\') c = '/';
  }
  // Tested after "\" has become "/", so a path starting with "\" counts as absolute too.
  if (!d.empty() && d.front() == '/') {
    *why = "directory must be relative";
    return false;
  }
  if (d.find(':') != std::string::npos) {
    *why = "directory must not name a drive";
    return false;
  }
  if (!d.empty() && d.back() == '/') d.pop_back();
  std::string out;
  size_t pos = 0;
  while (pos < d.size()) {
    size_t end = d.find('/', pos);
    if (end == std::string::npos) end = d.size();
    std::string seg = d.substr(pos, end - pos);
    // An empty segment comes from a doubled separator: "a//b" is refused, not folded into "a/b".
    if (seg.empty() || seg == "." || seg == "..") {
      *why = "directory segment not allowed";
      return false;
    }
    for (unsigned char c : seg) {
      if (!SegmentChar(c)) {
        *why = "directory holds a character that is not allowed";
        return false;
      }
    }
    if (!out.empty()) out += '/';
    out += seg;
    pos = end + 1;
  }
  // The outputs are written only after the last check, so a refusal leaves both as they were.
  std::string p = Trim(prefix);
  if (p.empty() || p.size() > 3) {
    *why = "prefix must be 1 to 3 letters or digits";
    return false;
  }
  for (unsigned char c : p) {
    if (!IsAsciiAlnum(c)) {
      *why = "prefix must be 1 to 3 letters or digits";
      return false;
    }
  }
  *rel_dir = AsciiLower(out);
  *norm_prefix = AsciiLower(p);
  return true;
}

std::string LocationLabel(const std::string& rel_dir, const std::string& norm_prefix) {
  return rel_dir.empty() ? norm_prefix : rel_dir + "/" + norm_prefix;
}

// Root "/r", directory "data/sub" and prefix "ab" give "/r/data/sub/ab.zdb"; an empty directory
// gives "/r/ab.zdb".
std::string LocationPath(const std::string& root, const std::string& rel_dir,
                         const std::string& norm_prefix) {
  std::string path = root;
  if (path.empty() || path.back() != '/') path += '/';
  if (!rel_dir.empty()) path += rel_dir + "/";
  return path + norm_prefix + ".zdb";
}

// Trailing separators go, but a lone "/" stays, and LocationPath then adds no second one.
std::string RootFromAppPath(const std::string& app_path) {
  // The component's folder as its text names it: its Linux name back, "\" as "/".
  std::string root = host::ToLocalPath(Trim(app_path));
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return root;
}

}  // namespace nw::recfile
