#pragma once
// One SQLite database per location, one table per catalogue file. Not thread-safe: the store
// calls it under its own mutex. Every add, rewrite and delete is one transaction (or part of an
// explicit batch), with WAL and full sync, so a crash never leaves half a record.
#include <sqlite3.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/recfile/catalog.h"

namespace nw::recfile::detail {

struct Row {
  int64_t bm = 0;
  std::string rec;
};

// Records of a scan fetched in one query, back to back in `data`.
struct RowBatch {
  std::vector<int64_t> bms;
  std::vector<size_t> ends;  // end of record i in data
  std::string data;
  size_t next = 0;

  bool done() const { return next >= bms.size(); }
  void clear() { bms.clear(); ends.clear(); data.clear(); next = 0; }
  std::string_view rec(size_t i) const {
    size_t begin = i == 0 ? 0 : ends[i - 1];
    return std::string_view(data).substr(begin, ends[i] - begin);
  }
};

class LocationDb {
 public:
  // Opens the store file at `path`; `create` makes the file (owner-only) and its folders.
  // Answers a status; on failure *why says what went wrong without naming the root.
  static int16_t Open(const std::string& path, const std::string& label, bool create,
                      std::unique_ptr<LocationDb>* out, std::string* why);
  ~LocationDb();
  LocationDb(const LocationDb&) = delete;
  LocationDb& operator=(const LocationDb&) = delete;

  const std::string& label() const { return label_; }
  const std::string& path() const { return path_; }
  // Opened for reading only because the disk had no room for the shared-memory file that
  // readers and writers share: every write fails, and the next open tries again.
  bool reading_only() const { return reading_only_; }

  int16_t CreateTable(const FileDef& def, std::string* why);
  int16_t CheckTable(const FileDef& def, std::string* why);

  // Lowest bookmark whose key equals `key`. A fresh read never reads inside a held snapshot.
  int16_t FindByKey(const FileDef& def, const KeyDef& key, const std::string& value, Row* out,
                    std::string* why, bool fresh = false);
  int16_t FindByBookmark(const FileDef& def, int64_t bm, Row* out, std::string* why, bool fresh = false);
  // Up to `limit` rows in key order: the first with key >= from (inclusive), else the first
  // after (from, after_bm). With `range`, only rows whose key starts with *range (a whole
  // key: only rows with that key).
  int16_t Seek(const FileDef& def, const KeyDef& key, const std::string& from, int64_t after_bm,
               bool inclusive, const std::string* range, int limit, RowBatch* out,
               std::string* why);

  // bm 0 lets the store choose the next bookmark; bookmarks are never reused.
  int16_t Insert(const FileDef& def, const std::string& rec, int64_t bm, int64_t* new_bm,
                 std::string* why);
  int16_t Update(const FileDef& def, int64_t bm, const std::string& rec, std::string* why);
  int16_t Delete(const FileDef& def, int64_t bm, std::string* why);

  int16_t BeginBatch(std::string* why);
  int16_t EndBatch(bool commit, std::string* why);
  bool in_batch() const { return batch_; }

  // A thread may hold its reads of this store in one read transaction (calls nest): a page of
  // records then costs one snapshot, not one per record. A write, a fresh read or another
  // thread's use of the connection ends that transaction first, and the holder's next read
  // begins a new one, so nobody writes, or reads, inside another's snapshot. False when
  // another thread holds the reads.
  bool HoldReads();
  void ReleaseReads();

  // Counts the writes made through this connection, which every open file of the process at
  // this location shares.
  uint64_t write_count() const { return local_writes_; }

 private:
  LocationDb(sqlite3* db, std::string path, std::string label);
  static int16_t OpenForReading(const std::string& path, const std::string& label, std::unique_ptr<LocationDb>* out,
                                std::string* why);
  // Checks the store's version, making its catalogue table in a new one.
  int16_t CheckVersion(std::string* why);
  sqlite3_stmt* Prepare(const std::string& sql, std::string* why);
  // The statement of one shape (what it does, on which table, by which key), prepared on its
  // first use from the text `sql` makes; later uses build no text and search no text.
  template <typename Sql>
  sqlite3_stmt* Shaped(uint8_t what, const FileDef& def, int key, Sql&& sql, std::string* why);
  int16_t Exec(const char* sql, std::string* why);
  // Before each use of the connection: keeps, begins or ends the holder's read transaction.
  void Settle(bool snapshot_read);
  int16_t Fail(int rc, const char* what, std::string* why);
  std::string ReadingOnlyNote() const;
  std::vector<std::string> KeyColumns(const FileDef& def) const;

  sqlite3* db_;
  std::string path_;
  std::string label_;
  bool batch_ = false;
  bool reading_only_ = false;
  std::thread::id reads_holder_;
  int reads_held_ = 0;
  bool in_snapshot_ = false;
  uint64_t local_writes_ = 0;
  std::map<std::string, sqlite3_stmt*> stmts_;
  std::unordered_map<uint64_t, sqlite3_stmt*> shaped_;
  std::set<int> checked_tables_;
};

}  // namespace nw::recfile::detail
