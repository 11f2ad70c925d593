#include "platform/host/paths.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>

#include "automation/ascii.h"
#include "automation/convert.h"
#include "automation/encoding.h"

namespace nw::host {

namespace {
void Anchor() {}
}  // namespace

std::string LocalComponentDir() {
  if (const char* p = std::getenv("NW_APP_PATH"); p && *p) {
    // A relative setting is taken from the working folder when first seen, so that every path
    // made from it (and the index's answers) is absolute.
    thread_local std::string setting, dir;
    if (setting != p) {
      setting = p;
      std::error_code ec;
      dir = setting.front() == '/' ? setting : (std::filesystem::current_path(ec) / setting).lexically_normal().string();
      while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    }
    return dir;
  }
  // The library stays where it was loaded from: its folder is looked up once.
  static const std::string library_dir = [] {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&Anchor), &info) && info.dli_fname) {
      std::error_code ec;
      auto path = std::filesystem::canonical(info.dli_fname, ec);
      if (!ec) return path.parent_path().string();
    }
    return std::string();
  }();
  if (!library_dir.empty()) return library_dir;
  return std::filesystem::current_path().string();
}

std::string ComponentDir() { return LocalPathAsText(LocalComponentDir()); }

namespace {
std::string LocalSystemDir() {
  if (const char* p = std::getenv("NW_SYSTEM_DIR"); p && *p) return p;
  return "/etc";
}
}  // namespace

std::string SystemDir() { return LocalPathAsText(LocalSystemDir()); }

bool HoldsDrive(std::string_view p) {
  if (p.size() >= 2 && IsAsciiAlpha(p[0]) && p[1] == ':') return true;
  return !p.empty() && (p[0] == '/' || p[0] == '\\');
}

std::string ToLocalPath(std::string_view product_path) {
  std::string s(product_path);
  if (s.size() >= 2 && IsAsciiAlpha(s[0]) && s[1] == ':') s.erase(0, 2);
  for (auto& c : s)
    if (c == '\\') c = '/';
  // The two folders that enter from Linux were converted to the code page once, where they
  // entered: a path made from them names the folder they came from.
  for (const std::string& local : {LocalComponentDir(), LocalSystemDir()}) {
    const std::string text = LocalPathAsText(local);
    if (text != local && s.starts_with(text) && (s.size() == text.size() || s[text.size()] == '/'))
      return local + s.substr(text.size());
  }
  return s;
}

std::string LocalPathAsText(std::string_view local_path) { return Utf8ToCp1252(local_path); }

std::string LocalPathAnyCase(std::string_view product_path) {
  namespace fs = std::filesystem;
  const fs::path given(ToLocalPath(product_path));
  std::error_code exists_ec;
  if (fs::exists(given, exists_ec)) return given.string();  // the common case: one look, not one per part
  fs::path found = given.root_path();
  bool matching = true;
  for (const fs::path& part : given.relative_path()) {
    std::error_code ec;
    if (matching && !fs::exists(found / part, ec)) {
      matching = false;
      const std::string wanted = LCase(part.string());
      for (fs::directory_iterator it(found.empty() ? fs::path(".") : found, ec), end; !ec && it != end;
           it.increment(ec)) {
        if (LCase(it->path().filename().string()) == wanted) {
          found /= it->path().filename();
          matching = true;
          break;
        }
      }
      if (matching) continue;
    }
    found /= part;
  }
  return found.string();
}

}  // namespace nw::host
