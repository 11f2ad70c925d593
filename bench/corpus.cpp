/*
 * Makes numbered test records by writing fields at fixed offsets into a blank-filled buffer, so a
 * number gives the same record on each run. BuildDirect loads records 1 to n into plain SQLite
 * tables, taking both keys through the catalog's DOCS definition and the words from the abstract.
 * StorePostings reads the other way: it finds a word's number in f_WORD, then walks the f_MATR
 * blocks keyed by that number.
 */
#include "corpus.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "platform/recfile/catalog.h"
#include "platform/wordindex/index_layout.h"
#include "platform/wordindex/tokenize.h"

namespace nw::bench {

namespace {

// Overwrites bytes in place and never grows the record, so off plus the length of s must stay
// within rec.
void Put(std::string& rec, int off, const std::string& s) { std::memcpy(rec.data() + off, s.data(), s.size()); }

}  // namespace

std::string Digits(int n, int width) {
  // n must be non-negative and have at most width digits, since the padding count is unsigned.
  // Digits(42, 4) gives "0042".
  std::string s = std::to_string(n);
  return std::string(static_cast<size_t>(width) - s.size(), '0') + s;
}

std::string DocRecord(int i) {
  std::string rec(638, ' ');
  Put(rec, 0, "F" + Digits(i / 10, 7));
  Put(rec, 20, Digits(i % 10, 4));
  Put(rec, 24, Digits(i, 8));
  // Four raw bytes, not digits. The remainder by 28 keeps the day valid in every month: document
  // 30 gets month 7, day 3.
  const char date[] = {20, 3, static_cast<char>(1 + i % 12), static_cast<char>(1 + i % 28)};
  Put(rec, 85, std::string(date, 4));
  std::string abstract;
  std::mt19937 rng(static_cast<unsigned>(i));
  // A draw of 5000 becomes 0.5, cubed 0.125, which picks w50; the highest draw, 9999, picks w399,
  // so k stays below kVocabulary.
  for (int w = 0; w < 8; ++w) {
    // Word k appears in roughly 1/(k+1) of the documents' slots (a Zipf-like spread).
    int k = static_cast<int>(kVocabulary * std::pow(static_cast<double>(rng() % 10000) / 10000.0, 3));
    abstract += "w" + std::to_string(k) + (w == 3 ? "\r\n" : " ");
  }
  Put(rec, 109, abstract);
  Put(rec, 32, "author" + std::to_string(i % 97));
  Put(rec, 588, "R" + Digits(i, 8));
  Put(rec, 615, "01");
  Put(rec, 627, Digits(i % 1000, 4));
  return rec;
}

sqlite3* OpenDirect(const std::string& path) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  return db;
}

void Exec(sqlite3* db, const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    std::fprintf(stderr, "sqlite: %s\n", err ? err : "?");
    std::abort();
  }
}

void BuildDirect(sqlite3* db, int n) {
  Exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
           "CREATE TABLE docs(bm INTEGER PRIMARY KEY AUTOINCREMENT, rec BLOB NOT NULL,"
           " k0 BLOB NOT NULL, k1 BLOB NOT NULL);"
           "CREATE UNIQUE INDEX docs_k0 ON docs(k0); CREATE UNIQUE INDEX docs_k1 ON docs(k1);"
           "CREATE TABLE postings(word TEXT, field INT, doc INT, PRIMARY KEY(word, field, doc))"
           " WITHOUT ROWID;");
  // One transaction for the whole load; otherwise each insert would commit and sync by itself.
  Exec(db, "BEGIN");
  sqlite3_stmt* ins = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO docs(rec, k0, k1) VALUES(?1, ?2, ?3)", -1, &ins, nullptr);
  sqlite3_stmt* post = nullptr;
  sqlite3_prepare_v2(db, "INSERT OR IGNORE INTO postings VALUES(?1, 1, ?2)", -1, &post, nullptr);
  const recfile::FileDef* def = recfile::FindFile("DOCS", 0);
  for (int i = 1; i <= n; ++i) {
    std::string rec = DocRecord(i);
    std::string k0 = recfile::KeyBytes(*def->key(0), rec.data());
    std::string k1 = recfile::KeyBytes(*def->key(1), rec.data());
    sqlite3_bind_blob(ins, 1, rec.data(), static_cast<int>(rec.size()), SQLITE_TRANSIENT);
    sqlite3_bind_blob(ins, 2, k0.data(), static_cast<int>(k0.size()), SQLITE_TRANSIENT);
    sqlite3_bind_blob(ins, 3, k1.data(), static_cast<int>(k1.size()), SQLITE_TRANSIENT);
    sqlite3_step(ins);
    sqlite3_reset(ins);
    // A word repeated in the abstract yields one posting: the primary key clashes and OR IGNORE
    // drops the repeat.
    for (const auto& tok : wordindex::Tokenize(std::string_view(rec).substr(109, 335))) {
      sqlite3_bind_text(post, 1, tok.word.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int(post, 2, i);
      sqlite3_step(post);
      sqlite3_reset(post);
    }
  }
  sqlite3_finalize(ins);
  sqlite3_finalize(post);
  Exec(db, "COMMIT");
}

sqlite3* OpenStoreFile(const std::string& path) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "cannot open %s\n", path.c_str());
    std::abort();
  }
  return db;
}

StorePostings::StorePostings(sqlite3* store) {
  sqlite3_prepare_v2(store, "SELECT rec FROM f_WORD WHERE k0 = ?1", -1, &word_, nullptr);
  sqlite3_prepare_v2(store, "SELECT rec FROM f_MATR WHERE k0 >= ?1 AND k0 < ?2 ORDER BY k0", -1, &blocks_, nullptr);
  // A failed prepare leaves its statement null, for instance when a table is absent.
  if (!word_ || !blocks_) {
    std::fprintf(stderr, "the store's index tables: %s\n", sqlite3_errmsg(store));
    std::abort();
  }
}

// Must run before the connection is closed, as sqlite3_close refuses while statements remain.
StorePostings::~StorePostings() {
  sqlite3_finalize(word_);
  sqlite3_finalize(blocks_);
}

void StorePostings::Hits(const std::string& upper, std::vector<int32_t>& hits) {
  using namespace nw::wordindex;  // NOLINT: the index's record layout
  hits.clear();
  std::string key = upper;
  // Stored keys are compared at full length, so a short word is padded with spaces and a longer
  // one cut.
  key.resize(kWordLength, ' ');
  sqlite3_bind_blob(word_, 1, key.data(), kWordLength, SQLITE_STATIC);
  int32_t number = -1;
  if (sqlite3_step(word_) == SQLITE_ROW) {
    const char* rec = static_cast<const char*>(sqlite3_column_blob(word_, 0));
    // Decoded before the reset, which invalidates the column pointer.
    number = Number(std::string_view(rec + kWordNumberOffset, kWordNumberLength));
  }
  sqlite3_reset(word_);
  if (number <= 0) return;
  // MATR key: the word number in base 36, the field digit, the block number.
  const std::string head = Base36(number);
  // The half-open range takes every block of field 1, whatever block number follows the digit, and
  // stops before field 2.
  const std::string from = head + "1", to = head + "2";
  sqlite3_bind_blob(blocks_, 1, from.data(), static_cast<int>(from.size()), SQLITE_STATIC);
  sqlite3_bind_blob(blocks_, 2, to.data(), static_cast<int>(to.size()), SQLITE_STATIC);
  while (sqlite3_step(blocks_) == SQLITE_ROW) {
    const char* rec = static_cast<const char*>(sqlite3_column_blob(blocks_, 0));
    // The cap keeps the loop within one block's postings whatever count the record holds.
    const int32_t count =
        std::min(Number(std::string_view(rec + kMatrCountOffset, kMatrCountLength)), kPostingsPerBlock);
    for (int32_t i = 0; i < count; ++i) {
      const int32_t n = Number(std::string_view(rec + kMatrPostingsOffset + i * kPostingLength, kPostingLength));
      if (n > 0) hits.push_back(n);
    }
  }
  sqlite3_reset(blocks_);
}

}  // namespace nw::bench
