/*
 * Finds one key by reading the file from the top on every call and returning at the first match.
 * Section headers set a flag that decides whether key lines are looked at. Found values and
 * defaults alike pass through the same cut to the buffer size.
 */
#include "platform/host/settings.h"

#include <cerrno>
#include <fstream>

#include "automation/convert.h"
#include "automation/descriptors.h"
#include "platform/host/paths.h"

namespace nw::host {

namespace {

bool IsBlankChar(char c) { return c == ' ' || c == '\t'; }

std::string_view Strip(std::string_view s) {
  while (!s.empty() && IsBlankChar(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlankChar(s.back())) s.remove_suffix(1);
  return s;
}

bool SameName(std::string_view a, std::string_view b) { return LCase(a) == LCase(b); }

// Size 4 turns "abcdef" into "abc". Zero is handled first because 0 - 1 would wrap to the largest
// size_t and cut nothing.
std::string CutToBuffer(std::string_view value, size_t buffer_size) {
  if (buffer_size == 0) return "";
  return std::string(value.substr(0, buffer_size - 1));
}

}  // namespace

std::string GetPrivateProfileString(std::string_view section, std::string_view key, std::string_view default_value,
                                    size_t buffer_size, std::string_view file) {
  std::string_view fallback = default_value;
  while (!fallback.empty() && fallback.back() == ' ') fallback.remove_suffix(1);

  std::ifstream in(ToLocalPath(file), std::ios::binary);
  if (!in) {
    // A missing file answers the default; a process out of descriptors must not look so.
    RaiseIfOutOfDescriptors(errno);
    return CutToBuffer(fallback, buffer_size);
  }

  bool in_section = false;
  std::string raw;
  bool first_line = true;
  while (std::getline(in, raw)) {
    std::string_view line = raw;
    // Left in place, a byte order mark would keep a header on the first line from being seen as
    // starting with "[".
    if (first_line && line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
    first_line = false;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = Strip(line);
    if (line.empty()) continue;
    if (line.front() == '[') {
      // Only the first section of a name counts, as the platform finds it.
      if (in_section) break;
      size_t close = line.find(']');
      // For "[ab]" close is 3, so the name is 2 long; without a "]" the rest of the line is the
      // name.
      std::string_view name = Strip(line.substr(1, close == std::string_view::npos ? line.size() - 1 : close - 1));
      in_section = SameName(name, section);
      continue;
    }
    if (!in_section) continue;
    size_t eq = line.find('=');
    if (eq == std::string_view::npos || !SameName(Strip(line.substr(0, eq)), key)) continue;
    std::string_view value = Strip(line.substr(eq + 1));
    // The size check keeps a lone quote from serving as both ends. Blanks inside the quotes stay,
    // since stripping came before.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    return CutToBuffer(value, buffer_size);
  }
  return CutToBuffer(fallback, buffer_size);
}

}  // namespace nw::host
