#pragma once
// One engine instance: at most one open index database, the documents found by its last
// find, the hit pattern of that find, and the documents opened for reading. Not thread-safe
// by itself: callers hold mutex() around every use.
#include <cstdint>
#include <map>
#include <filesystem>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <xapian.h>

#include "platform/fulltext/query.h"
#include "platform/fulltext/records.h"

namespace nw::fulltext {

// A failed engine call; its message goes to the caller's error record.
class EngineError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class SortType : std::int16_t { kRelevance = 0, kPath = 1, kTitle = 2, kNewestFirst = 3 };

class Instance {
 public:
  Instance() = default;
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  std::mutex& mutex() { return mu_; }

  // Opening another database closes the one open before.
  void OpenDatabase(std::string_view index_path);
  void CloseDatabase();

  // Runs a find query (english false; conflate picks the find mode) or an English query and
  // keeps the documents found and the query's hit pattern; a failure leaves neither. Out of
  // file descriptors, the index gives its own back, so that the failure can be logged, and is
  // opened again by the next find or document open.
  std::int32_t Find(std::string_view query, bool english, bool conflate);
  void Sort(std::int16_t sort_type);
  void FillRecord(std::int32_t index, ISYSDocumentRecord* record);

  // Only documents that the open index holds can be opened. Returns the document handle.
  std::int16_t OpenDocument(std::string_view path, std::int32_t* line_count,
                            std::int32_t* doc_number, std::string* file_name);
  const std::string& Line(std::int16_t doc, std::int32_t line) const;
  void CloseDocument(std::int16_t doc);

 private:
  const Xapian::Database& Db() const;
  void DropResults();
  // The index again after its descriptors were given back.
  void OpenReleased();

  std::string shown_;                // the open index's path as the caller gave it
  std::filesystem::path local_;      // and as it is opened
  bool released_ = false;

  std::mutex mu_;
  std::optional<Xapian::Database> db_;
  Xapian::MSet found_;  // in relevance order
  std::vector<Xapian::doccount> order_;  // positions in found_, in the order asked for
  HitPattern hits_;
  std::map<std::int16_t, std::vector<std::string>> documents_;
  std::int16_t last_document_ = 0;
};

}  // namespace nw::fulltext
