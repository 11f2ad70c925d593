#pragma once
// The sample registry's rows as data: hand-made rows for every case the lookups, listings,
// security checks and attachment methods need (named in sample_registry.h), and generated
// regular rows to page through (a few pages in the small registry, tens of thousands of
// documents in the demo). Values are given unpadded; the writer pads them to their widths.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nw::tools {

using SeedValue = std::optional<std::string>;  // nullopt is SQL NULL
inline constexpr std::nullopt_t kNull = std::nullopt;

// Receives rows table by table.
class SeedSink {
 public:
  virtual ~SeedSink() = default;
  // The rows that follow go to table (its base name, "std_box" or "doc") of the database with
  // that prefix ("" for a shared table), and give the values of these columns in this order.
  virtual void Table(std::string_view table, std::string_view prefix, const std::vector<std::string>& columns) = 0;
  virtual void Row(const std::vector<SeedValue>& values) = 0;
};

// The prefixes of the registry databases, in std_db order; every one gets its own tables.
std::vector<std::string> SampleDatabasePrefixes();

// The hand-made rows.
void WriteSampleSeed(SeedSink& sink);

struct GeneratedSizes {
  int files = 0;          // file parts of the main database, each with docs_per_file documents
  int docs_per_file = 0;  // every generated document also gets one movement
  int boxes = 0;          // boxes of the shared store, each with one movement
  int spaces = 0;         // shelf spaces the boxes stand on
  // Attachments of the generated documents: every attach_every-th document has one to three,
  // each with one to three versions of one component (the first version of every fourth
  // attachment has two); the first crowded_docs documents have crowded_attachments more each.
  int attach_every = 0;   // 0: no generated attachments
  int crowded_docs = 0;
  int crowded_attachments = 0;
};

// Generated regular rows; keys never meet those of the hand-made rows.
void WriteGeneratedSeed(const GeneratedSizes& sizes, SeedSink& sink);

}  // namespace nw::tools
