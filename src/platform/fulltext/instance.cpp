/*
 * Runs searches over a Xapian index and serves the results by position and by handle. A find
 * parses the query against the open database and keeps the matches in relevance order together
 * with the words to mark; sorting only permutes positions, through which records are then read.
 * Opening a document looks up its index record, splits its text into lines marked with the last
 * find's hits, and keeps them under a handle until the document is closed or the index is closed
 * or replaced. Failures leave as exceptions.
 */
#include "platform/fulltext/instance.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>
#include <numeric>

#include "automation/descriptors.h"
#include "platform/fulltext/document_lines.h"
#include "platform/fulltext/index_format.h"
#include "platform/fulltext/local_path.h"

namespace nw::fulltext {

namespace {

constexpr std::int16_t kMaxHandle = std::numeric_limits<std::int16_t>::max();

// Fixed-width fields carry no terminator: short text is filled up with blanks and long text is
// cut. With width 5, "ab" becomes "ab" and three blanks, and "abcdefg" becomes "abcde".
void CopyPadded(std::string_view text, char* field, std::size_t width) {
  std::memset(field, ' ', width);
  std::memcpy(field, text.data(), std::min(text.size(), width));
}

}  // namespace

const Xapian::Database& Instance::Db() const {
  if (!db_) throw EngineError("No index database is open.");
  return *db_;
}

// These go together: order_ holds positions in found_, and FillRecord checks an index against
// found_ before it subscripts order_, so their sizes must agree.
void Instance::DropResults() {
  found_ = Xapian::MSet();
  order_.clear();
  hits_ = HitPattern();
}

namespace {

// Only our own backend: a stub file could otherwise name a remote or other database.
Xapian::Database OpenIndex(const std::filesystem::path& local, const std::string& shown) {
  errno = 0;  // only what the open leaves counts
  try {
    return Xapian::Database(local.string(), Xapian::DB_BACKEND_GLASS);
  } catch (const Xapian::DatabaseOpeningError&) {
    // Saved before any string is built, since an allocation or library call may change errno.
    const int err = errno;
    if (OutOfDescriptors(err)) throw EngineError(DescriptorShortage(err) + " to open the index " + shown + ".");
    throw EngineError("The folder " + shown + " holds no full-text index.");
  }
}

}  // namespace

void Instance::OpenDatabase(std::string_view index_path) {
  std::string shown(index_path);
  std::optional<std::filesystem::path> local = LocalPath(index_path);
  if (!local) throw EngineError("The index path " + shown + " is not absolute.");
  std::error_code ec;
  if (!std::filesystem::is_directory(*local, ec)) {
    throw EngineError("There is no index folder " + shown + ".");
  }
  Xapian::Database db = OpenIndex(*local, shown);
  if (db.get_metadata(kFormatKey) != kFormatVersion) {
    throw EngineError("The folder " + shown + " holds no full-text index of this engine.");
  }
  // Nothing of the old state is touched until the new index has opened and its format has matched,
  // so a failed open leaves the previous index, results and documents usable.
  DropResults();
  documents_.clear();
  db_ = std::move(db);
  shown_ = std::move(shown);
  local_ = std::move(*local);
  released_ = false;
}

// If opening fails, released_ stays set and the next find or document open tries again.
void Instance::OpenReleased() {
  if (!released_) return;
  db_ = OpenIndex(local_, shown_);
  released_ = false;
}

void Instance::CloseDatabase() {
  // Called only for its exception when no index is open; a released index still counts as open,
  // because db_ keeps its closed handle.
  Db();
  DropResults();
  documents_.clear();
  db_.reset();
  released_ = false;
}

// The old results go first, so every failure after that point leaves an empty found list. A query
// that does not parse fails through error, outside the try, while database failures come as
// exceptions.
std::int32_t Instance::Find(std::string_view query, bool english, bool conflate) {
  Db();
  DropResults();
  OpenReleased();
  std::optional<ParsedQuery> parsed;
  std::string error;
  errno = 0;
  try {
    // See documents indexed since the database was opened.
    db_->reopen();
    parsed = english ? ParseEnglishQuery(query, *db_, &error) : ParseFindQuery(query, conflate, *db_, &error);
    if (parsed) {
      Xapian::Enquire enquire(*db_);
      enquire.set_query(parsed->query);
      // The document count as the limit lets every match into the set, so the found count is
      // exact.
      found_ = enquire.get_mset(0, db_->get_doccount());
    }
  } catch (const Xapian::DatabaseError&) {
    const int err = errno;
    if (!OutOfDescriptors(err)) throw;
    found_ = Xapian::MSet();
    // db_ keeps its value here, so Db() still passes; released_ is what makes the next use open
    // the index again. Sort and FillRecord need no reopening, as found_ is empty by now.
    db_->close();
    released_ = true;
    throw EngineError(DescriptorShortage(err) + " to search the index " + shown_ + ".");
  }
  if (!parsed) throw EngineError(error);
  order_.resize(found_.size());
  std::iota(order_.begin(), order_.end(), Xapian::doccount{0});
  hits_ = std::move(parsed->hits);
  return static_cast<std::int32_t>(found_.size());
}

void Instance::Sort(std::int16_t sort_type) {
  Db();
  if (found_.empty()) return;
  Xapian::valueno slot = kPathSlot;
  bool descending = false;
  switch (static_cast<SortType>(sort_type)) {
    case SortType::kRelevance: break;
    case SortType::kPath: slot = kPathSlot; break;
    case SortType::kTitle: slot = kTitleSlot; break;
    case SortType::kNewestFirst: slot = kDateSlot, descending = true; break;
    default: return;  // an unknown type keeps the order, and is no error
  }
  // The found documents are reordered where they are, as Xapian would order them by the value
  // and then by relevance: running the match again would cost a costly query twice.
  std::iota(order_.begin(), order_.end(), Xapian::doccount{0});
  // Positions in ascending order already are the relevance order, so the reset above was the whole
  // sort.
  if (static_cast<SortType>(sort_type) == SortType::kRelevance) return;
  // The value stream only moves forward, so the documents are visited by ascending id while i
  // remembers each one's place in found_. Found ids 9, 4, 7 give the pairs (4,1), (7,2), (9,0),
  // and the values land in slots 1, 2 and 0.
  std::vector<std::pair<Xapian::docid, Xapian::doccount>> by_docid;
  for (Xapian::doccount i = 0; i < found_.size(); ++i) by_docid.emplace_back(*found_[i], i);
  std::sort(by_docid.begin(), by_docid.end());
  std::vector<std::string> values(found_.size());
  Xapian::ValueIterator value = db_->valuestream_begin(slot);
  for (const auto& [docid, i] : by_docid) {
    if (value == db_->valuestream_end(slot)) break;
    value.skip_to(docid);
    // skip_to may stop at a later document when this one has no value. Its entry then stays empty,
    // which sorts first ascending and last descending.
    if (value != db_->valuestream_end(slot) && value.get_docid() == docid) values[i] = *value;
  }
  // Stability keeps equal values in relevance order, since order_ was just reset to it. The
  // descending case swaps the operands instead of reversing the result, which would turn the ties
  // round as well.
  std::stable_sort(order_.begin(), order_.end(), [&](Xapian::doccount a, Xapian::doccount b) {
    return descending ? values[b] < values[a] : values[a] < values[b];
  });
}

void Instance::FillRecord(std::int32_t index, ISYSDocumentRecord* record) {
  Db();
  std::int32_t count = static_cast<std::int32_t>(found_.size());
  if (index < 1 || index > count) {
    throw EngineError("Document " + std::to_string(index) + " is not in the found list of " +
                      std::to_string(count) + " documents.");
  }
  // index counts from 1 in the sorted order. With order_ {2, 0, 1}, index 1 reads found_[2], the
  // third most relevant document.
  Xapian::MSetIterator item = found_[order_[static_cast<std::size_t>(index - 1)]];
  std::optional<StoredDocument> stored = DecodeDocument(item.get_document().get_data());
  if (!stored) throw EngineError("The index holds a damaged record for document " + std::to_string(*item) + ".");
  record->DocNumber = static_cast<std::int32_t>(*item);
  CopyPadded(stored->path, record->DocPath, sizeof record->DocPath);
  CopyPadded(stored->title, record->DocTitle, sizeof record->DocTitle);
  std::memset(record->Padding, 0, sizeof record->Padding);
  record->Extra1 = record->Extra2 = record->Extra3 = record->Extra4 = 0;
}

// The text is read from disk now, not from the index, and the lines are kept as marked at this
// moment: a later find changes neither them nor their marks.
std::int16_t Instance::OpenDocument(std::string_view path, std::int32_t* line_count,
                                    std::int32_t* doc_number, std::string* file_name) {
  Db();
  OpenReleased();
  const Xapian::Database& db = *db_;
  std::string shown(path);
  std::optional<StoredDocument> stored;
  Xapian::docid docid = 0;
  std::string term = PathTerm(path);
  // The term only narrows the candidates; the decoded path must equal the requested one exactly.
  for (auto it = db.postlist_begin(term); it != db.postlist_end(term) && !stored; ++it) {
    std::optional<StoredDocument> candidate = DecodeDocument(db.get_document(*it).get_data());
    if (candidate && candidate->path == path) {
      stored = std::move(candidate);
      docid = *it;
    }
  }
  if (!stored) throw EngineError("The document " + shown + " is not in the open index.");
  // Guarantees a free handle, without which the search for one below would never end.
  if (documents_.size() >= static_cast<std::size_t>(kMaxHandle)) {
    throw EngineError("Too many documents are open.");
  }
  std::vector<std::string> lines;
  if (stored->by_content) {
    std::optional<std::filesystem::path> local = LocalPath(stored->path);
    std::string content;
    if (!local || !ReadWholeFile(*local, &content)) {
      const int err = errno;
      if (OutOfDescriptors(err)) throw EngineError(DescriptorShortage(err) + " to read the document " + shown + ".");
      throw EngineError("The document " + shown + " cannot be read.");
    }
    lines = MarkedLines(content, hits_);
  } else {
    // A document not indexed by content shows its file name as its text, so hits in the name are
    // marked too.
    lines = MarkedLines(FileNameOf(stored->path), hits_);
  }
  if (lines.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    throw EngineError("The document " + shown + " has too many lines.");
  }
  do {
    // Handles run from 1 to 32767 and then start again at 1, passing over those still open; 0 is
    // never given out.
    last_document_ = last_document_ == kMaxHandle ? 1 : static_cast<std::int16_t>(last_document_ + 1);
  } while (documents_.count(last_document_) > 0);
  *line_count = static_cast<std::int32_t>(lines.size());
  *doc_number = static_cast<std::int32_t>(docid);
  *file_name = std::string(FileNameOf(stored->path));
  documents_.emplace(last_document_, std::move(lines));
  return last_document_;
}

// The reference points into documents_, so it is valid only until this document is closed or the
// index is closed or replaced.
const std::string& Instance::Line(std::int16_t doc, std::int32_t line) const {
  auto found = documents_.find(doc);
  if (found == documents_.end()) {
    throw EngineError("Document handle " + std::to_string(doc) + " is not open.");
  }
  const std::vector<std::string>& lines = found->second;
  if (line < 1 || static_cast<std::size_t>(line) > lines.size()) {
    throw EngineError("Line " + std::to_string(line) + " is outside the document, which has " +
                      std::to_string(lines.size()) + " lines.");
  }
  return lines[static_cast<std::size_t>(line) - 1];
}

void Instance::CloseDocument(std::int16_t doc) {
  if (documents_.erase(doc) == 0) {
    throw EngineError("Document handle " + std::to_string(doc) + " is not open.");
  }
}

}  // namespace nw::fulltext
