/*
 * Builds the term that identifies a document by its path, and packs the stored fields into a byte
 * string that can be read back. Both end up in the index, so existing indexes depend on the hash
 * and the byte layout staying as they are.
 */
#include "platform/fulltext/index_format.h"

#include <cstdio>

namespace nw::fulltext {

namespace {

constexpr char kPathPrefix = 'Q';
// Xapian terms are at most 245 bytes; longer paths are shortened and made unique by a hash.
constexpr std::size_t kMaxPlainPathTerm = 240;

std::uint64_t Fnv1a(std::string_view text) {
  std::uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
  return hash;
}

}  // namespace

std::string PathTerm(std::string_view path) {
  std::string term(1, kPathPrefix);
  // A path of 240 bytes gives a term of 241; one of 241 bytes is shortened to 1 + 200 + 1 + 16 =
  // 218.
  if (path.size() <= kMaxPlainPathTerm) return term.append(path);
  char hash[17];
  std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(Fnv1a(path)));
  return term.append(path.substr(0, 200)).append("#").append(hash);
}

// Layout: kind byte, 8-byte little-endian time, 1-byte path length, path, title.
std::string EncodeDocument(const StoredDocument& doc) {
  std::string data;
  data.push_back(doc.by_content ? 'T' : 'N');
  auto time = static_cast<std::uint64_t>(doc.file_time);
  for (int i = 0; i < 8; ++i) data.push_back(static_cast<char>((time >> (8 * i)) & 0xFF));
  // One byte holds lengths up to 255, so the caller must keep the path within kMaxPathLength.
  data.push_back(static_cast<char>(static_cast<unsigned char>(doc.path.size())));
  data.append(doc.path).append(doc.title);
  return data;
}

std::optional<StoredDocument> DecodeDocument(std::string_view data) {
  // The fixed part takes 1 + 8 + 1 = 10 bytes; a length byte of 5 then needs at least 15 in all.
  // The title may be empty.
  if (data.size() < 10 || (data[0] != 'T' && data[0] != 'N')) return std::nullopt;
  StoredDocument doc;
  doc.by_content = data[0] == 'T';
  std::uint64_t time = 0;
  for (int i = 0; i < 8; ++i) time |= std::uint64_t{static_cast<unsigned char>(data[1 + i])} << (8 * i);
  doc.file_time = static_cast<std::int64_t>(time);
  std::size_t path_length = static_cast<unsigned char>(data[9]);
  if (data.size() < 10 + path_length) return std::nullopt;
  doc.path = data.substr(10, path_length);
  doc.title = data.substr(10 + path_length);
  return doc;
}

std::string_view FileNameOf(std::string_view path) {
  std::size_t slash = path.rfind('\\');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace nw::fulltext
