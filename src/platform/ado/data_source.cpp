/*
 * Splits connection strings into pairs and turns data source names into file paths. Parse builds
 * the pairs that Get and WithoutPassword read. Resolve chooses the path that ResolveDataSource
 * hands out, and MissingFile repeats the same choice after a failed open to say what is absent.
 * Resolve keeps nothing between calls, so a change of the environment or of the ini file can alter
 * the answer.
 */
#include "platform/ado/data_source.h"

#include <cstdlib>
#include <filesystem>

#include "automation/ascii.h"
#include "calvexinary/error.h"
#include "platform/ado/errors.h"
#include "platform/host/paths.h"
#include "platform/host/settings.h"

namespace nw::ado {
namespace {

// The result is a view into the argument's text and must not outlive it.
std::string_view Strip(std::string_view s) {
  while (!s.empty() && IsAsciiSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsAsciiSpace(s.back())) s.remove_suffix(1);
  return s;
}

[[noreturn]] void Malformed() {
  RaiseError(kErrBadArguments, "ADODB.Connection", "The connection string is not valid.");
}

}  // namespace

// Each turn consumes one pair and its semicolon: i marks the start of the pair, j runs through its
// value. For example, Provider=MSDASQL;Data Source="a;b" gives the value MSDASQL and then a;b,
// because a semicolon inside quotes does not end the pair.
ConnectionString ConnectionString::Parse(std::string_view text) {
  ConnectionString out;
  size_t i = 0;
  while (i < text.size()) {
    size_t eq = text.find('=', i);
    size_t semi = text.find(';', i);
    // An "=" beyond the next ";" belongs to a later pair. In ";;A=1" the two empty pieces are
    // skipped and A=1 is then read.
    if (eq == std::string_view::npos || (semi != std::string_view::npos && semi < eq)) {
      // A piece without "=": only blanks may stand there.
      std::string_view piece = text.substr(i, semi == std::string_view::npos ? std::string_view::npos : semi - i);
      if (!Strip(piece).empty()) Malformed();
      if (semi == std::string_view::npos) break;
      i = semi + 1;
      continue;
    }
    std::string key(Strip(text.substr(i, eq - i)));
    if (key.empty()) Malformed();
    size_t j = eq + 1;
    while (j < text.size() && (text[j] == ' ' || text[j] == '\t')) ++j;
    std::string value;
    if (j < text.size() && (text[j] == '"' || text[j] == '\'')) {
      const char quote = text[j++];
      for (;;) {
        if (j >= text.size()) Malformed();
        if (text[j] == quote) {
          // A doubled quote stands for one quote character, so 'it''s' gives it's.
          if (j + 1 < text.size() && text[j + 1] == quote) {
            value.push_back(quote);
            j += 2;
            continue;
          }
          ++j;
          break;
        }
        value.push_back(text[j++]);
      }
      while (j < text.size() && (text[j] == ' ' || text[j] == '\t')) ++j;
      // After the closing quote only blanks may come before the semicolon; "a"b is refused.
      if (j < text.size() && text[j] != ';') Malformed();
    } else {
      size_t end = text.find(';', j);
      // An unquoted value runs to the next semicolon and may itself contain "=": A=b=c gives the
      // value b=c.
      value = std::string(Strip(text.substr(j, end == std::string_view::npos ? std::string_view::npos : end - j)));
      j = end == std::string_view::npos ? text.size() : end;
    }
    // The pair's original text is kept beside the parsed value, so WithoutPassword need not quote
    // anything again.
    out.pairs_.push_back({std::move(key), std::move(value), std::string(Strip(text.substr(i, j - i)))});
    i = j < text.size() ? j + 1 : j;
  }
  return out;
}

std::optional<std::string> ConnectionString::Get(std::string_view key) const {
  const std::string wanted = AsciiLower(key);
  // When a key occurs twice, the first occurrence wins.
  for (const Pair& p : pairs_) {
    if (AsciiLower(p.key) == wanted) return p.value;
  }
  return std::nullopt;
}

std::string ConnectionString::WithoutPassword() const {
  std::string out;
  for (const Pair& p : pairs_) {
    const std::string lk = AsciiLower(p.key);
    // Both spellings are dropped wherever they occur, repeated pairs included.
    if (lk == "password" || lk == "pwd") continue;
    if (!out.empty()) out += ";";
    out += p.text;
  }
  return out;
}

namespace {

namespace fs = std::filesystem;

struct Resolved {
  fs::path file;
  fs::path ini;  // the datasources.ini that maps the name, or empty
};

Resolved Resolve(std::string_view name) {
  // Only a plain name may choose the file, whoever wrote the connection string.
  bool plain = !name.empty() && name.size() <= 128 && name[0] != '.';
  // Separators are not in the allowed set and a leading dot was refused above, so "../x" and "a/b"
  // fail while "sales.v2" passes.
  for (char c : name) {
    plain &= IsAsciiAlnum(c) || c == '_' || c == '-' || c == '.';
  }
  if (!plain) {
    RaiseError(kErrProviderFailed, "ADODB.Connection", "Data source name not found and no default driver specified");
  }
  const std::string dir = host::LocalComponentDir();
  fs::path ini;
  std::error_code ec;
  if (const char* p = std::getenv("NW_DATASOURCES"); p && *p) {
    ini = p;
    // A mistyped name must not send reads and writes to the default database.
    if (!fs::exists(ini, ec)) {
      RaiseError(kErrProviderFailed, "ADODB.Connection",
                 "Cannot open the data source '" + std::string(name) + "': NW_DATASOURCES names " + ini.string() +
                     ", which does not exist");
    }
  } else {
    ini = fs::path(dir) / "datasources.ini";
  }
  if (fs::exists(ini, ec)) {
    std::string mapped = host::GetPrivateProfileString("DataSources", name, "", 4096, ini.string());
    if (!mapped.empty()) {
      fs::path path(mapped);
      // With the ini file in /srv/nw, the entry db/s.sqlite becomes /srv/nw/db/s.sqlite, whatever
      // the process's working directory is.
      if (path.is_relative()) path = ini.parent_path() / path;
      return {path, ini};
    }
  }
  // The empty ini member tells MissingFile that no mapping chose this file.
  return {fs::path(dir) / "data" / (std::string(name) + ".sqlite"), {}};
}

}  // namespace

std::string ResolveDataSource(std::string_view name) { return Resolve(name).file.string(); }

namespace {

// Tests from the outside in (component directory, data folder, file), so the text names the first
// thing that is absent. The error_code forms do not throw, and a path that cannot be examined
// counts as missing.
std::string MissingFile(std::string_view name) {
  const Resolved r = Resolve(name);
  std::error_code ec;
  if (fs::exists(r.file, ec)) return "";
  if (!r.ini.empty()) return "the file " + r.file.string() + " that " + r.ini.string() + " maps it to does not exist";
  // Two steps up from dir/data/name.sqlite lead back to dir; this holds only for the default path,
  // which is why the mapped case returned above.
  const fs::path dir = r.file.parent_path().parent_path();
  if (!fs::is_directory(dir, ec)) {
    const char* what = fs::exists(dir, ec) ? " is a file, not a folder" : " does not exist";
    return "the component directory " + dir.string() + what;
  }
  if (!fs::is_directory(r.file.parent_path(), ec)) {
    return dir.string() + " is no component directory: it has no data folder";
  }
  return "the component directory " + dir.string() + " has no " + r.file.filename().string() + " in its data folder";
}

}  // namespace

// The Linux paths it names in the component's text, as every error text is.
std::string MissingDataSourceFile(std::string_view name) { return host::LocalPathAsText(MissingFile(name)); }

}  // namespace nw::ado
