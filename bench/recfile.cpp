// The record store and the word index against the same work done straight on SQLite: keyed
// reads, range scans and adds on a file of 100,000 records, and an estimate with its index_next
// walk over 100,000 documents.
#include <sqlite3.h>
#include <stdlib.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "corpus.h"
#include "platform/recfile/admin.h"
#include "platform/recfile/catalog.h"
#include "platform/recfile/io.h"
#include "platform/recfile/status.h"
#include "platform/wordindex/builder.h"
#include "platform/wordindex/tokenize.h"
#include "platform/wordindex/word_index.h"

namespace {

using nw::recfile::FCB;

constexpr int kDocs = 100000;
constexpr int kScanLength = 100;

using nw::bench::DocRecord;
using nw::bench::Digits;

// Gives a control block with its name padded by blanks to 4 bytes and a record buffer of blanks.
// Nothing bounds the copy, so code must have at most 4 characters.
FCB Block(const char* code) {
  FCB f;
  std::memset(&f, 0, sizeof f);
  std::memset(f.Name, ' ', 4);
  std::memcpy(f.Name, code, std::strlen(code));
  std::memset(f.Buffer, ' ', nw::recfile::kBufferSize);
  return f;
}

// Writes just the bytes of s, with no terminator and no padding, so the caller blanks the rest of
// a field that may hold older bytes.
void Put(char* buf, int off, const std::string& s) { std::memcpy(buf + off, s.data(), s.size()); }

// The benchmarks share this one set of data. The constructor's order matters: the records are
// loaded and closed, then indexed, and only then are the four blocks opened for the timed calls.
struct World {
  std::string root;
  nw::recfile::Location loc;
  int16_t handle = 0;
  FCB docs = Block("DOCS");
  FCB matr = Block("MATR");
  FCB word = Block("WORD");
  FCB thes = Block("THES");
  sqlite3* direct = nullptr;
  // Both add benchmarks draw from this counter, so a document number used on one side is not used
  // again on the other.
  int next_doc = kDocs + 1;

  World() {
    // mkdtemp writes the chosen name over the X's, so the template has to be a writable array.
    char tmpl[] = "/tmp/nwbench-XXXXXX";
    root = ::mkdtemp(tmpl);
    loc = {root, "", "abc"};
    for (const char* code : {"DOCS", "THES"}) nw::recfile::CreateFile(loc, code, 0);
    FCB load = Block("DOCS");
    nw::recfile::OpenAt(loc, load);
    nw::recfile::BeginBatch(load);
    for (int i = 1; i <= kDocs; ++i) {
      std::string rec = DocRecord(i);
      std::memcpy(load.Buffer, rec.data(), rec.size());
      nw::recfile::io_add(load);
    }
    nw::recfile::EndBatch(load, true);
    nw::recfile::io_close(load);
    nw::wordindex::BuildIndex(loc);

    nw::recfile::io_setAppPath(root);
    nw::recfile::io_connect(1, handle);
    nw::recfile::io_setup(handle);
    nw::recfile::io_setDirectory(handle, "", "abc");
    for (FCB* f : {&docs, &matr, &word, &thes}) {
      // The block carries the connection's handle into io_open, so it is set first, after
      // io_setDirectory has pointed that handle at the loaded files.
      f->Handle = handle;
      nw::recfile::io_open(*f, "");
    }

    // The same records and postings, straight on SQLite with the same settings.
    direct = nw::bench::OpenDirect(root + "/direct.db");
    nw::bench::BuildDirect(direct, kDocs);
  }
  // Files are closed before the handle they carry is disconnected, and both stores are closed
  // before their folder is deleted.
  ~World() {
    for (FCB* f : {&docs, &matr, &word, &thes}) nw::recfile::io_close(*f);
    nw::recfile::io_disconnect(1, handle);
    sqlite3_close(direct);
    std::filesystem::remove_all(root);
  }
};

// Built on the first call. Each benchmark calls this ahead of its timed loop, so loading and
// indexing stay out of the measurements.
World& TheWorld() {
  static World world;
  return world;
}

void BM_StoreKeyRead(benchmark::State& state) {
  World& w = TheWorld();
  // The same seed as in BM_DirectKeyRead, so both sides look up the same sequence of documents. A
  // draw of 250000 gives 250000 % 100000 + 1 = document 50001; the + 1 keeps the range at 1 to
  // kDocs.
  std::mt19937 rng(1);
  for (auto _ : state) {
    // The search key is passed inside the record buffer, at the offset of key 1 in the record.
    Put(w.docs.Buffer, 24, Digits(1 + static_cast<int>(rng() % kDocs), 8));
    if (nw::recfile::io_read(w.docs, 1, 0) != 0) state.SkipWithError("read failed");
  }
}

void BM_DirectKeyRead(benchmark::State& state) {
  World& w = TheWorld();
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(w.direct, "SELECT bm, rec FROM docs WHERE k1 = ?1", -1, &q, nullptr);
  std::mt19937 rng(1);
  char buf[1536];
  for (auto _ : state) {
    std::string key = Digits(1 + static_cast<int>(rng() % kDocs), 8);
    // Bound as a blob because SQLite never finds a text value equal to a blob. SQLITE_STATIC keeps
    // only the pointer, so key must live until the step is done.
    sqlite3_bind_blob(q, 1, key.data(), 8, SQLITE_STATIC);
    if (sqlite3_step(q) != SQLITE_ROW) state.SkipWithError("read failed");
    std::memcpy(buf, sqlite3_column_blob(q, 1), static_cast<size_t>(sqlite3_column_bytes(q, 1)));
    benchmark::DoNotOptimize(buf);
    sqlite3_reset(q);
  }
  sqlite3_finalize(q);
}

void BM_StoreRangeScan100(benchmark::State& state) {
  World& w = TheWorld();
  std::mt19937 rng(2);
  for (auto _ : state) {
    // The key field is 20 bytes and Put fills only its start, so what the last scan left there is
    // blanked first.
    std::memset(w.docs.Buffer, ' ', 20);
    // The start is drawn from 0 to 9979 (100000 / 10 - 20 = 9980 values), short of the end of the
    // range so that 100 records can follow. A draw of 123456 starts at 3696.
    Put(w.docs.Buffer, 0, "F" + Digits(static_cast<int>(rng() % (kDocs / 10 - 20)), 7));
    nw::recfile::io_start(w.docs, 0, 0, 1);
    for (int i = 0; i < kScanLength; ++i) {
      if (nw::recfile::io_next(w.docs, 0) != 0) state.SkipWithError("scan ended early");
    }
    nw::recfile::io_endstart(w.docs);
  }
  state.SetItemsProcessed(state.iterations() * kScanLength);
}

void BM_DirectRangeScan100(benchmark::State& state) {
  World& w = TheWorld();
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(w.direct, "SELECT bm, rec, k0 FROM docs WHERE k0 >= ?1 ORDER BY k0 LIMIT ?2",
                     -1, &q, nullptr);
  std::mt19937 rng(2);
  char buf[1536];
  for (auto _ : state) {
    std::string key = "F" + Digits(static_cast<int>(rng() % (kDocs / 10 - 20)), 7);
    // Padded with blanks to the full 20 bytes, to match the key the store side builds in its
    // buffer.
    key.resize(20, ' ');
    sqlite3_bind_blob(q, 1, key.data(), 20, SQLITE_TRANSIENT);
    sqlite3_bind_int(q, 2, kScanLength);
    int n = 0;
    while (sqlite3_step(q) == SQLITE_ROW) {
      std::memcpy(buf, sqlite3_column_blob(q, 1), static_cast<size_t>(sqlite3_column_bytes(q, 1)));
      benchmark::DoNotOptimize(buf);
      ++n;
    }
    if (n != kScanLength) state.SkipWithError("scan ended early");
    sqlite3_reset(q);
  }
  // Counts records, not scans, so the rate reads as records per second on both sides.
  state.SetItemsProcessed(state.iterations() * kScanLength);
  sqlite3_finalize(q);
}

void BM_StoreAdd(benchmark::State& state) {
  World& w = TheWorld();
  for (auto _ : state) {
    std::string rec = DocRecord(w.next_doc++);
    std::memcpy(w.docs.Buffer, rec.data(), rec.size());
    if (nw::recfile::io_add(w.docs) != 0) state.SkipWithError("add failed");
  }
}

void BM_DirectAdd(benchmark::State& state) {
  World& w = TheWorld();
  sqlite3_stmt* ins = nullptr;
  sqlite3_prepare_v2(w.direct, "INSERT INTO docs(rec, k0, k1) VALUES(?1, ?2, ?3)", -1, &ins, nullptr);
  const nw::recfile::FileDef* def = nw::recfile::FindFile("DOCS", 0);
  for (auto _ : state) {
    std::string rec = DocRecord(w.next_doc++);
    // The keys are cut from the record by the store's own file definition, so k0 and k1 hold the
    // bytes the store would index. This work is part of the timed add.
    std::string k0 = nw::recfile::KeyBytes(*def->key(0), rec.data());
    std::string k1 = nw::recfile::KeyBytes(*def->key(1), rec.data());
    sqlite3_bind_blob(ins, 1, rec.data(), static_cast<int>(rec.size()), SQLITE_STATIC);
    sqlite3_bind_blob(ins, 2, k0.data(), static_cast<int>(k0.size()), SQLITE_STATIC);
    sqlite3_bind_blob(ins, 3, k1.data(), static_cast<int>(k1.size()), SQLITE_STATIC);
    // No BEGIN surrounds the loop, so SQLite commits each insert as its own transaction.
    if (sqlite3_step(ins) != SQLITE_DONE) state.SkipWithError("add failed");
    sqlite3_reset(ins);
  }
  sqlite3_finalize(ins);
}

// Word "w<k>" with k = range(0): w3 is in about a fifth of the documents, w60 in a few percent.
void BM_StoreEstimateAndWalk(benchmark::State& state) {
  World& w = TheWorld();
  std::string text = "w" + std::to_string(state.range(0));
  int64_t hits = 0;
  for (auto _ : state) {
    nw::wordindex::index_open(w.matr, w.word, w.thes);
    nw::wordindex::index_start(0);
    nw::wordindex::index_search(text, 1, 0);
    int32_t count = 0;
    nw::wordindex::index_estimate(count);
    // Zero asks for the first hit, and index_next leaves pos at zero or below when the list ends.
    // A word without hits thus ends the loop before anything is counted.
    int32_t pos = 0;
    for (nw::wordindex::index_next(pos); pos > 0; nw::wordindex::index_next(pos)) ++hits;
  }
  // The total divided by the iterations: 3 rounds of 50 hits show as 50. The three walk benchmarks
  // can be compared by it for the same argument.
  state.counters["hits"] = benchmark::Counter(static_cast<double>(hits), benchmark::Counter::kAvgIterations);
}

// The baseline: the word's postings read straight from the store's own WORD and MATR records.
void BM_DirectEstimateAndWalk(benchmark::State& state) {
  World& w = TheWorld();
  sqlite3* store = nw::bench::OpenStoreFile(w.root + "/abc.zdb");
  // Upper case, as the postings hold their words, while index_search above is given the lower-case
  // form.
  const std::string text = "W" + std::to_string(state.range(0));
  int64_t hits = 0;
  {
    // The inner scope destroys postings before sqlite3_close, which refuses to close a connection
    // that still has unfinalized statements.
    nw::bench::StorePostings postings(store);
    std::vector<int32_t> list;
    for (auto _ : state) {
      postings.Hits(text, list);
      for (int32_t doc : list) {
        benchmark::DoNotOptimize(doc);
        ++hits;
      }
    }
  }
  sqlite3_close(store);
  state.counters["hits"] = benchmark::Counter(static_cast<double>(hits), benchmark::Counter::kAvgIterations);
}

// A postings table of one row per posting.
void BM_DirectPostingsTableEstimateAndWalk(benchmark::State& state) {
  World& w = TheWorld();
  std::string text = "W" + std::to_string(state.range(0));
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(w.direct, "SELECT doc FROM postings WHERE word = ?1 AND field = 1 ORDER BY doc",
                     -1, &q, nullptr);
  int64_t hits = 0;
  for (auto _ : state) {
    sqlite3_bind_text(q, 1, text.c_str(), -1, SQLITE_STATIC);
    // The whole list is gathered before it is walked, as the estimate comes before the walk on the
    // store side.
    std::vector<int32_t> list;
    while (sqlite3_step(q) == SQLITE_ROW) list.push_back(sqlite3_column_int(q, 0));
    sqlite3_reset(q);
    for (int32_t doc : list) {
      benchmark::DoNotOptimize(doc);
      ++hits;
    }
  }
  state.counters["hits"] = benchmark::Counter(static_cast<double>(hits), benchmark::Counter::kAvgIterations);
  sqlite3_finalize(q);
}

BENCHMARK(BM_StoreKeyRead);
BENCHMARK(BM_DirectKeyRead);
BENCHMARK(BM_StoreRangeScan100);
BENCHMARK(BM_DirectRangeScan100);
BENCHMARK(BM_StoreEstimateAndWalk)->Arg(3)->Arg(60);
BENCHMARK(BM_DirectEstimateAndWalk)->Arg(3)->Arg(60);
BENCHMARK(BM_DirectPostingsTableEstimateAndWalk)->Arg(3)->Arg(60);
// The adds grow DOCS on both sides, so they are registered after the reads and held to a fixed 200
// iterations.
BENCHMARK(BM_StoreAdd)->Iterations(200);
BENCHMARK(BM_DirectAdd)->Iterations(200);

}  // namespace
