/*
 * Checks database prefixes and joins them to table names. ShortPrefix, PrefixedTable and BareTable
 * run CheckPrefix before they build a name; BarePrefixOf only cuts off the last character, so its
 * result still needs the check that BareTable makes.
 */
#include "component/prefix.h"

#include "calvexinary/error.h"
#include "component/failure.h"

namespace nw {

namespace {

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

[[noreturn]] void RaiseInvalidPrefix() {
  RaiseError(kErrInvalidProcCall, kComponentSource, "Invalid database prefix");
}

}  // namespace

// The length test ignores trailing blanks, but the prefix is returned with them. For blanks alone,
// find_last_not_of gives npos, npos + 1 wraps to 0, and the empty name passes.
std::string_view BoundedPrefix(std::string_view prefix) {
  // SQL Server ignores trailing blanks when it compares the value, so they name no longer prefix.
  const std::string_view named = prefix.substr(0, prefix.find_last_not_of(' ') + 1);
  if (named.size() > kMaxPrefixLength) RaiseInvalidPrefix();
  return prefix;
}

void CheckPrefix(std::string_view prefix) {
  // A table name starts with the prefix; a leading digit is no identifier on either engine.
  if (prefix.empty() || prefix.size() > kMaxPrefixLength) RaiseInvalidPrefix();
  bool ok = IsLetter(prefix.front()) || prefix.front() == '_';
  for (char c : prefix) ok = ok && (IsLetter(c) || IsDigit(c) || c == '_');
  if (!ok) RaiseInvalidPrefix();
}

std::string ShortPrefix(std::string_view prefix_with_separator) {
  CheckPrefix(prefix_with_separator);
  std::string_view bare = prefix_with_separator.substr(0, prefix_with_separator.size() - 1);
  // The second check is needed for "_" alone: it passes the first one, but leaves an empty bare
  // prefix.
  CheckPrefix(bare);
  return std::string(bare);
}

std::string PrefixedTable(std::string_view prefix_with_separator, std::string_view name) {
  CheckPrefix(prefix_with_separator);
  return std::string(prefix_with_separator) + std::string(name);
}

std::string BarePrefixOf(std::string_view prefix_with_separator) {
  if (prefix_with_separator.empty()) RaiseError(kErrInvalidProcCall, kComponentSource);
  return std::string(prefix_with_separator.substr(0, prefix_with_separator.size() - 1));
}

std::string BareTable(std::string_view bare_prefix, std::string_view name) {
  CheckPrefix(bare_prefix);
  return std::string(bare_prefix) + "_" + std::string(name);
}

}  // namespace nw
