#pragma once
// What one index database holds for a document: its stored path with "\" separators, its
// title and file date (all Windows-1252), its terms, and the values the sorts use.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <xapian.h>

namespace nw::fulltext {

// Stored paths and titles are cut to the widths of the document record.
constexpr std::size_t kMaxPathLength = 255;
constexpr std::size_t kMaxTitleLength = 150;

// Value slots for the sorts.
constexpr Xapian::valueno kPathSlot = 0;
constexpr Xapian::valueno kTitleSlot = 1;  // title lower-cased, so case does not split the order
constexpr Xapian::valueno kDateSlot = 2;   // file date, sortable_serialise'd seconds

// Marks a database as one of ours; an index without it is refused.
constexpr char kFormatKey[] = "nw.fulltext.format";
constexpr char kFormatVersion[] = "1";

struct StoredDocument {
  std::string path;        // "\" separated, as the index reports it
  std::string title;
  std::int64_t file_time;  // seconds since 1970
  bool by_content;         // false: indexed by its file name only
};

// The one term that finds a document by its stored path.
std::string PathTerm(std::string_view path);

std::string EncodeDocument(const StoredDocument& doc);
std::optional<StoredDocument> DecodeDocument(std::string_view data);

// The last element of a stored path.
std::string_view FileNameOf(std::string_view path);

}  // namespace nw::fulltext
