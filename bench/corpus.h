#pragma once
// The generated documents the benchmarks share, and the same documents straight on SQLite: a
// docs table keyed by its record keys (k1 the internal number) and a postings table (word,
// field, document) of the abstracts' words.
#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

namespace nw::bench {

// Distinct abstract words: "w0" to "w399", w3 in about 15% of the documents, w60 in about 2%.
inline constexpr int kVocabulary = 400;

// Document i (1 and up): file "F<i/10>", number i mod 10, internal number i, a date, a
// registration, a part and an abstract of eight words in two lines (CR LF between them).
std::string DocRecord(int i);

// The eight digits of n, zero-padded.
std::string Digits(int n, int width);

// The direct side's database, opened (created if need be) as the record store opens its files:
// one thread, no per-call locking.
sqlite3* OpenDirect(const std::string& path);

// Runs SQL or aborts with SQLite's message.
void Exec(sqlite3* db, const char* sql);

// Sets WAL and full sync, creates docs and postings and fills them with documents 1 to n.
void BuildDirect(sqlite3* db, int n);

// A record-store file opened for reading straight with SQLite: one thread, no per-call
// locking. Aborts when it does not open.
sqlite3* OpenStoreFile(const std::string& path);

// The postings of a word read straight from the store's own WORD and MATR records (125
// packed in each MATR record, decoded where they lie), as the fastest direct reader of those
// records would. The connection must outlive it.
class StorePostings {
 public:
  explicit StorePostings(sqlite3* store);
  ~StorePostings();
  StorePostings(const StorePostings&) = delete;
  StorePostings& operator=(const StorePostings&) = delete;

  // The documents of an upper-case word in field 1, in order.
  void Hits(const std::string& upper, std::vector<int32_t>& hits);

 private:
  sqlite3_stmt* word_ = nullptr;
  sqlite3_stmt* blocks_ = nullptr;
};

}  // namespace nw::bench
