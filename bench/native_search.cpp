// The sign-on object's search road over 1,000,000 indexed documents against the same work done
// straight on SQLite: an estimate with its first page of 20, and a page of 20 deep into the
// hits. The baseline reads the store's own records (Direct); a second direct side reads a
// postings table of one row per posting (DirectPostingsTable). The generated component folder and the direct database are kept between runs under
// the build folder (NW_BENCH_DATA to put them elsewhere) and made again when the generator's
// version changes.
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "automation/convert.h"
#include "automation/dates.h"
#include "calvexinary/zelole.h"
#include "corpus.h"
#include "platform/recfile/admin.h"
#include "platform/recfile/fixture.h"
#include "platform/recfile/io.h"
#include "platform/wordindex/builder.h"
#include "platform/wordindex/tokenize.h"
#include "platform/wordindex/word_index.h"

namespace {

namespace fs = std::filesystem;
using nw::Variant;

constexpr int kDocs = 1000000;
constexpr int kPage = 20;
// Bump when DocRecord or the layout below changes: the kept data is then made again.
constexpr const char* kCorpusVersion = "native_search-1";
constexpr const char* kDbDir = "data\\big";
constexpr const char* kDbPrefix = "BIG";

constexpr char kLayout[] = R"(
@loc data std
CONF 0/3=C00 843/4=n:0500
@create BOX BXMV BXCT CONT DOMV DOCS FILE MOVE STOP THES
@loc data\big BIG
CONF 0/3=C00 843/4=n:0500
@create DOMV DOCS FILE MOVE STOP THES
)";

fs::path DataRoot() {
  if (const char* dir = std::getenv("NW_BENCH_DATA")) return fs::path(dir) / kCorpusVersion;
  // bench_native_search lives in <build>/bin.
  return fs::canonical("/proc/self/exe").parent_path().parent_path() / "bench-data" / kCorpusVersion;
}

void Fail(const std::string& why) {
  std::fprintf(stderr, "bench_native_search: %s\n", why.c_str());
  std::abort();
}

// The component folder and the direct database, made once.
void Build(const fs::path& root) {
  fs::remove_all(root);
  fs::create_directories(root);
  nw::recfile::FixtureResult r = nw::recfile::LoadFixture(root.string(), kLayout);
  if (!r.ok) Fail(r.error);
  const nw::recfile::Location big{root.string(), kDbDir, kDbPrefix};
  nw::recfile::FCB docs;
  std::memset(&docs, 0, sizeof docs);
  std::memcpy(docs.Name, "DOCS", 4);
  if (nw::recfile::OpenAt(big, docs) != 0) Fail("DOCS does not open");
  nw::recfile::BeginBatch(docs);
  for (int i = 1; i <= kDocs; ++i) {
    const std::string rec = nw::bench::DocRecord(i);
    std::memset(docs.Buffer, ' ', nw::recfile::kBufferSize);
    std::memcpy(docs.Buffer, rec.data(), rec.size());
    if (nw::recfile::io_add(docs) != 0) Fail("add failed");
  }
  nw::recfile::EndBatch(docs, true);
  nw::recfile::io_close(docs);
  if (nw::wordindex::BuildIndex(big) != 0) Fail("word index");
  sqlite3* direct = nw::bench::OpenDirect(root / "direct.db");
  nw::bench::BuildDirect(direct, kDocs);
  sqlite3_close(direct);
  std::ofstream(root / "ready") << kCorpusVersion << '\n';
}

Variant OpenCriteria() {
  nw::SafeArray a = nw::SafeArray::Vector(0, 18);
  for (int i = 0; i < 19; ++i) a.at({i}) = i < 3 ? Variant("*ALL") : i < 17 ? Variant(" ") : Variant(int16_t{0});
  return Variant(std::move(a));
}

struct World {
  fs::path root = DataRoot();
  std::shared_ptr<nw::clsZELOLE> z;
  sqlite3* direct = nullptr;
  Variant criteria = OpenCriteria();

  World() {
    if (!fs::exists(root / "ready")) Build(root);
    ::setenv("NW_APP_PATH", root.c_str(), 1);
    z = std::make_shared<nw::clsZELOLE>();
    Variant none, handle, ok, message;
    z->CheckSignOn(none, handle, ok, message);
    if (!(ok == Variant(true))) Fail("sign-on");
    Variant dir(kDbDir), prefix(kDbPrefix);
    z->SetDirectory(dir, prefix, ok, message);
    if (!(ok == Variant(true))) Fail("database");
    direct = nw::bench::OpenDirect(root / "direct.db");
    nw::bench::Exec(direct, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;");
  }
  ~World() { sqlite3_close(direct); }

  // The estimate of one word; its hit count.
  int32_t Estimate(const std::string& word) {
    Variant w(word), blank(""), op("OR"), zero(int16_t{0}), count, ok, message;
    z->GetDocTextEstimate(w, blank, op, blank, blank, op, zero, zero, count, ok, message);
    if (!(ok == Variant(true))) Fail("estimate: " + (message.isString() ? message.str() : ""));
    return nw::CLng(count);
  }
};

// Never destroyed: the object's release would reach the word index after the thread's own
// state has gone at exit.
World& TheWorld() {
  static World* world = new World;
  return *world;
}

// The eight columns of a page row, decoded from the record as the page fills them.
struct Row {
  int32_t number;
  double date;
  std::string registration, file, part, author, abstract;
  int32_t digits;
};

std::string RTrim(const char* p, size_t n) {
  while (n > 0 && p[n - 1] == ' ') --n;
  return std::string(p, n);
}

Row Decode(int32_t number, const char* rec) {
  Row r;
  r.number = number;
  const auto* b = reinterpret_cast<const unsigned char*>(rec + 85);
  r.date = (b[0] | b[1] | b[2] | b[3]) ? nw::MakeDate(b[0] * 100 + b[1], b[2], b[3]).serial : 0;
  r.registration = RTrim(rec + 588, 10);
  r.digits = std::atoi(std::string(rec + 627, 4).c_str());
  r.file = RTrim(rec, 20);
  if (r.file == "0000" || static_cast<unsigned char>(rec[0]) == 0xFE) r.file.clear();
  r.part = RTrim(rec + 615, 4);
  r.author = RTrim(rec + 32, 50);
  r.abstract = RTrim(rec + 109, 335);
  for (size_t at; (at = r.abstract.find("\r\n")) != std::string::npos;) r.abstract.replace(at, 2, " - ");
  return r;
}

// Whether the criteria restrict anything: every text slot "*ALL" and every date bound open,
// found once a page as the component finds it.
bool OpenCriteria(const std::vector<std::string>& slots) {
  for (size_t i = 0; i < slots.size(); ++i) {
    if (slots[i] != (i < 3 ? "*ALL" : " ")) return false;
  }
  return true;
}

// Whether the abstract still holds the word: a record changed since it was indexed is left
// out, as the component's row check leaves it out.
bool StillHolds(const Row& row, const std::string& upper) {
  for (const nw::wordindex::Token& t : nw::wordindex::Tokenize(row.abstract)) {
    if (t.word == upper) return true;
  }
  return false;
}

// The documents of the list read by internal number, decoded and checked against the word.
void ReadPage(sqlite3_stmt* read, std::span<const int32_t> docs, const std::string& upper, std::vector<Row>& rows) {
  rows.clear();
  for (int32_t doc : docs) {
    const std::string key = nw::bench::Digits(doc, 8);
    sqlite3_bind_blob(read, 1, key.data(), 8, SQLITE_STATIC);
    if (sqlite3_step(read) == SQLITE_ROW) {
      rows.push_back(Decode(doc, static_cast<const char*>(sqlite3_column_blob(read, 0))));
      if (!StillHolds(rows.back(), upper)) rows.pop_back();
    }
    sqlite3_reset(read);
  }
}

// Page faults of the process so far: a row's count per iteration shows memory taken fresh.
long Faults() {
  struct rusage use {};
  getrusage(RUSAGE_SELF, &use);
  return use.ru_minflt + use.ru_majflt;
}

void CountFaults(benchmark::State& state, long before) {
  state.counters["faults"] =
      benchmark::Counter(static_cast<double>(Faults() - before), benchmark::Counter::kAvgIterations);
}

// Word "w<k>": w3 is in about 15% of the documents, w60 in about 2%.
std::string Word(const benchmark::State& state) { return "w" + std::to_string(state.range(0)); }

void BM_StoreEstimateFirstPage(benchmark::State& state) {
  World& w = TheWorld();
  const std::string word = Word(state);
  int64_t hits = 0;
  const long faults = Faults();
  for (auto _ : state) {
    hits += w.Estimate(word);
    Variant need(int16_t{kPage}), user, db("BIGDB"), total, elim, page, prev, next, sort, ok, message;
    w.z->GetDocSearchResults(need, user, db, w.criteria, total, elim, page, prev, next, sort, ok, message);
    if (!(ok == Variant(true)) || nw::CInt(total) != kPage) state.SkipWithError("page");
  }
  CountFaults(state, faults);
  state.counters["hits"] = benchmark::Counter(static_cast<double>(hits), benchmark::Counter::kAvgIterations);
}

void BM_DirectPostingsTableEstimateFirstPage(benchmark::State& state) {
  World& w = TheWorld();
  const std::string word = "W" + std::to_string(state.range(0));
  sqlite3_stmt* list = nullptr;
  sqlite3_prepare_v2(w.direct, "SELECT doc FROM postings WHERE word = ?1 AND field = 1 ORDER BY doc", -1, &list,
                     nullptr);
  sqlite3_stmt* read = nullptr;
  sqlite3_prepare_v2(w.direct, "SELECT rec FROM docs WHERE k1 = ?1", -1, &read, nullptr);
  int64_t hits = 0;
  std::vector<Row> rows;
  for (auto _ : state) {
    sqlite3_bind_text(list, 1, word.c_str(), -1, SQLITE_STATIC);
    std::vector<int32_t> docs;
    while (sqlite3_step(list) == SQLITE_ROW) docs.push_back(sqlite3_column_int(list, 0));
    sqlite3_reset(list);
    hits += static_cast<int64_t>(docs.size());
    docs.resize(std::min<size_t>(docs.size(), kPage + 1));
    ReadPage(read, docs, word, rows);
    benchmark::DoNotOptimize(rows);
  }
  state.counters["hits"] = benchmark::Counter(static_cast<double>(hits), benchmark::Counter::kAvgIterations);
  sqlite3_finalize(list);
  sqlite3_finalize(read);
}

// The hit 90% into the list of the word.
int32_t DeepPosition(World& w, const std::string& word) {
  const int32_t count = w.Estimate(word);
  int32_t pos = 0;
  for (int32_t i = 0; i < count * 9 / 10; ++i) nw::wordindex::index_next(w.z->hit_list(), pos);
  return pos;
}

void BM_StoreDeepPage(benchmark::State& state) {
  World& w = TheWorld();
  const int32_t deep = DeepPosition(w, Word(state));
  for (auto _ : state) {
    Variant start(deep), need(int16_t{kPage}), user, db("BIGDB"), sort, total, elim, page, prev, next, ok, message;
    w.z->DOC_Fill_Up(start, need, user, db, w.criteria, sort, total, elim, page, prev, next, ok, message);
    if (!(ok == Variant(true)) || nw::CInt(total) != kPage) state.SkipWithError("page");
  }
}

void BM_DirectPostingsTableDeepPage(benchmark::State& state) {
  World& w = TheWorld();
  const int32_t deep = DeepPosition(w, Word(state));
  const std::string word = "W" + std::to_string(state.range(0));
  sqlite3_stmt* after = nullptr;
  sqlite3_prepare_v2(w.direct,
                     "SELECT doc FROM postings WHERE word = ?1 AND field = 1 AND doc > ?2 ORDER BY doc LIMIT ?3", -1,
                     &after, nullptr);
  sqlite3_stmt* read = nullptr;
  sqlite3_prepare_v2(w.direct, "SELECT rec FROM docs WHERE k1 = ?1", -1, &read, nullptr);
  std::vector<Row> rows;
  for (auto _ : state) {
    sqlite3_bind_text(after, 1, word.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_int(after, 2, deep);
    sqlite3_bind_int(after, 3, kPage + 1);
    std::vector<int32_t> docs;
    while (sqlite3_step(after) == SQLITE_ROW) docs.push_back(sqlite3_column_int(after, 0));
    sqlite3_reset(after);
    ReadPage(read, docs, word, rows);
    benchmark::DoNotOptimize(rows);
  }
  sqlite3_finalize(after);
  sqlite3_finalize(read);
}

// The baseline: the same work read straight from the store's own SQLite file with SQLite,
// as the fastest direct reader of those records would: the word's number from WORD, its
// packed postings (125 to a MATR record) decoded in place, the page's DOCS records by
// internal number, all in one read transaction. It does what the component must for a
// page: it sees a store file replaced since the last call (one stat, as the component's opens
// of the search files share one), finds whether the criteria restrict, and checks each row
// against the word.
struct StoreReader {
  std::string path;
  sqlite3* db = nullptr;
  std::unique_ptr<nw::bench::StorePostings> postings;
  sqlite3_stmt* doc = nullptr;
  ino_t inode = 0;
  std::vector<std::string> criteria;

  explicit StoreReader(const fs::path& root) : path((root / "data" / "big" / "big.zdb").string()) {
    db = nw::bench::OpenStoreFile(path);
    postings = std::make_unique<nw::bench::StorePostings>(db);
    sqlite3_prepare_v2(db, "SELECT rec FROM f_DOCS WHERE k1 = ?1", -1, &doc, nullptr);
    if (!doc) Fail(std::string("the store's DOCS table: ") + sqlite3_errmsg(db));
    inode = Inode();
    for (int i = 0; i < 17; ++i) criteria.push_back(i < 3 ? "*ALL" : " ");
  }
  ~StoreReader() {
    sqlite3_finalize(doc);
    postings.reset();
    sqlite3_close(db);
  }

  ino_t Inode() const {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) Fail("the store file is gone");
    return st.st_ino;
  }
  void SameFile() const {
    if (Inode() != inode) Fail("the store file was replaced");
  }

  // The first kPage + 1 hits from `first` on, read by internal number, decoded and checked.
  void Page(const std::vector<int32_t>& hits, size_t first, const std::string& upper, std::vector<Row>& rows) {
    SameFile();
    if (!OpenCriteria(criteria)) Fail("the criteria restrict");
    first = std::min(first, hits.size());
    ReadPage(doc, std::span(hits).subspan(first, std::min(hits.size() - first, size_t{kPage} + 1)), upper, rows);
  }
};

void BM_DirectEstimateFirstPage(benchmark::State& state) {
  World& w = TheWorld();
  StoreReader store(w.root);
  const std::string word = "W" + std::to_string(state.range(0));
  std::vector<int32_t> hits;
  std::vector<Row> rows;
  int64_t found = 0;
  const long faults = Faults();
  for (auto _ : state) {
    store.SameFile();
    sqlite3_exec(store.db, "BEGIN", nullptr, nullptr, nullptr);
    store.postings->Hits(word, hits);
    found += static_cast<int64_t>(hits.size());
    store.Page(hits, 0, word, rows);
    sqlite3_exec(store.db, "COMMIT", nullptr, nullptr, nullptr);
    benchmark::DoNotOptimize(rows);
  }
  CountFaults(state, faults);
  state.counters["hits"] = benchmark::Counter(static_cast<double>(found), benchmark::Counter::kAvgIterations);
}

// The deep page from the hit list the estimate left, as the component's page starts from it.
void BM_DirectDeepPage(benchmark::State& state) {
  World& w = TheWorld();
  const int32_t deep = DeepPosition(w, Word(state));
  StoreReader store(w.root);
  const std::string word = "W" + std::to_string(state.range(0));
  std::vector<int32_t> hits;
  store.postings->Hits(word, hits);
  const size_t first = static_cast<size_t>(std::upper_bound(hits.begin(), hits.end(), deep) - hits.begin());
  std::vector<Row> rows;
  for (auto _ : state) {
    sqlite3_exec(store.db, "BEGIN", nullptr, nullptr, nullptr);
    store.Page(hits, first, word, rows);
    sqlite3_exec(store.db, "COMMIT", nullptr, nullptr, nullptr);
    benchmark::DoNotOptimize(rows);
  }
}

BENCHMARK(BM_StoreEstimateFirstPage)->Arg(60)->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectEstimateFirstPage)->Arg(60)->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectPostingsTableEstimateFirstPage)->Arg(60)->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreDeepPage)->Arg(60)->Arg(3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DirectDeepPage)->Arg(60)->Arg(3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DirectPostingsTableDeepPage)->Arg(60)->Arg(3)->Unit(benchmark::kMicrosecond);

}  // namespace
