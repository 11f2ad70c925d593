// The settings-file reader on any file: an answer within the caller's buffer; and a value
// written plainly under its key reads back as written.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/host/settings.h"

namespace {

std::string TempFile() {
  char name[] = "/tmp/nw-settings-fuzz-XXXXXX";
  int fd = ::mkstemp(name);
  if (fd >= 0) ::close(fd);
  return name;
}

void Write(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

}  // namespace

// Input: the first byte is the caller's buffer size, the rest the file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = TempFile();
  if (size == 0) return 0;
  const size_t buffer = data[0] + 1u;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  Write(path, text);
  if (nw::host::GetPrivateProfileString("Section", "Key", "none", buffer, path).size() > buffer - 1) std::abort();

  // The same bytes as a plain value: no line break, comment, quote or blank at either end.
  std::string value;
  for (char c : text) {
    if (c != '\n' && c != '\r' && c != ';' && c != '\0') value += c;
  }
  while (!value.empty() && static_cast<unsigned char>(value.back()) <= ' ') value.pop_back();
  while (!value.empty() && (static_cast<unsigned char>(value.front()) <= ' ' || value.front() == '"' ||
                            value.front() == '\'')) {
    value.erase(value.begin());
  }
  if (value.empty()) return 0;
  Write(path, "[Other]\nKey=wrong\n[section]\nkey = " + value + "\n");
  if (nw::host::GetPrivateProfileString("SECTION", "KEY", "none", 4096, path) != value) std::abort();
  return 0;
}
