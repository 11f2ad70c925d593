// The full-text engine against the same work done straight through Xapian, over an index of
// generated small text documents: building the index, a find plus the first 20 document
// records, and reading a found document's lines with its hits marked. Then the component's
// full-text methods against the engine calls they make: a search with every found document's
// record, and a document's lines as HTML.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <xapian.h>

#include "automation/convert.h"
#include "calvexinary/buslogic.h"
#include "platform/fulltext/engine.h"
#include "platform/fulltext/indexer.h"
#include "platform/fulltext/local_path.h"

namespace {

namespace ft = nw::fulltext;

constexpr int kDocuments = 50000;
constexpr int kWordsPerDocument = 60;
constexpr int kWordsPerLine = 12;
constexpr int kVocabulary = 4000;
constexpr int kRecordsRead = 20;

std::string Word(int rank) {
  static constexpr std::array<const char*, 20> kSyllables = {
      "ba", "ke", "mi", "lo", "su", "ra", "te", "ni", "po", "du",
      "ga", "he", "ji", "fo", "vu", "sa", "we", "zi", "co", "pu"};
  std::string word;
  int n = rank + 20;  // at least two syllables
  while (n > 0) {
    word += kSyllables[static_cast<std::size_t>(n % 20)];
    n /= 20;
  }
  return word;
}

// Generated once for the whole run and removed at exit.
struct Corpus {
  std::filesystem::path root;
  std::filesystem::path index;
  std::string query;        // two words of middling frequency, both required
  std::string word_a, word_b;
  std::vector<std::filesystem::path> files;

  Corpus() {
    std::string pattern = (std::filesystem::temp_directory_path() / "nw-fulltext-bench-XXXXXX").string();
    root = ::mkdtemp(pattern.data());
    index = root / "lib/isys";
    std::mt19937 random(20240601);
    std::vector<double> weights;
    for (int i = 0; i < kVocabulary; ++i) weights.push_back(1.0 / (i + 1));  // Zipf-like
    std::discrete_distribution<int> pick(weights.begin(), weights.end());
    auto start = std::chrono::steady_clock::now();
    for (int d = 0; d < kDocuments; ++d) {
      char folder[16], name[24];
      std::snprintf(folder, sizeof folder, "%08d", d / 1000 + 1);
      std::snprintf(name, sizeof name, "%08d.TXT", d + 1);
      std::filesystem::path file = root / "img" / folder / name;
      if (d % 1000 == 0) std::filesystem::create_directories(file.parent_path());
      std::string text = "Document " + std::to_string(d + 1) + "\n";
      for (int w = 1; w <= kWordsPerDocument; ++w) {
        text += Word(pick(random));
        text += (w % kWordsPerLine == 0) ? "\n" : " ";
      }
      std::ofstream(file, std::ios::binary) << text;
      files.push_back(file);
    }
    auto written = std::chrono::steady_clock::now();
    std::string error;
    if (!ft::BuildIndex(index, files, &error)) {
      std::fprintf(stderr, "index build failed: %s\n", error.c_str());
      std::exit(1);
    }
    auto built = std::chrono::steady_clock::now();
    word_a = Word(40);
    word_b = Word(90);
    query = word_a + " AND " + word_b;
    std::fprintf(stderr, "corpus: %d documents written in %.1f s, indexed in %.1f s\n", kDocuments,
                 std::chrono::duration<double>(written - start).count(),
                 std::chrono::duration<double>(built - written).count());
  }
  ~Corpus() {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
};

Corpus& TheCorpus() {
  static Corpus corpus;
  return corpus;
}

// A fresh index folder for one build, removed before the timing starts.
std::filesystem::path FreshIndex(benchmark::State& state, const char* name) {
  state.PauseTiming();
  std::filesystem::path dir = TheCorpus().root / "build" / name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir.parent_path());
  state.ResumeTiming();
  return dir;
}

// The whole corpus indexed in one batch, one commit at the end.
void BM_EngineIndexBuild(benchmark::State& state) {
  const Corpus& corpus = TheCorpus();
  for (auto _ : state) {
    std::string error;
    if (!ft::BuildIndex(FreshIndex(state, "engine"), corpus.files, &error)) {
      state.SkipWithError(error.c_str());
      break;
    }
  }
  state.counters["documents/s"] =
      benchmark::Counter(static_cast<double>(corpus.files.size()), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_EngineIndexBuild)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same documents straight through Xapian: a TermGenerator with the English stemmer, one
// WritableDatabase, one transaction; each document found again by a path term, with the
// path, the first line and the file date kept as values and the path as its data.
void BM_XapianIndexBuild(benchmark::State& state) {
  const Corpus& corpus = TheCorpus();
  for (auto _ : state) {
    Xapian::WritableDatabase db(FreshIndex(state, "xapian").string(),
                                Xapian::DB_CREATE_OR_OPEN | Xapian::DB_BACKEND_GLASS);
    Xapian::TermGenerator generator;
    generator.set_stemmer(Xapian::Stem("english"));
    db.begin_transaction();
    for (const std::filesystem::path& file : corpus.files) {
      std::ifstream in(file, std::ios::binary);
      std::ostringstream content;
      content << in.rdbuf();
      const std::string text = content.str();
      const std::string path = file.string();
      Xapian::Document doc;
      generator.set_document(doc);
      generator.index_text(text);
      const std::string unique = "Q" + path;
      doc.add_boolean_term(unique);
      doc.add_value(0, path);
      doc.add_value(1, text.substr(0, text.find('\n')));
      doc.add_value(2, Xapian::sortable_serialise(static_cast<double>(
                           std::filesystem::last_write_time(file).time_since_epoch().count())));
      doc.set_data(path);
      db.replace_document(unique, doc);
    }
    db.commit_transaction();
  }
  state.counters["documents/s"] =
      benchmark::Counter(static_cast<double>(corpus.files.size()), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_XapianIndexBuild)->Unit(benchmark::kMillisecond)->Iterations(1);

// An engine instance with the corpus index open, for the whole run.
std::int16_t Instance() {
  static std::int16_t handle = [] {
    ft::ErrorRecord error{};
    ft::ISYSInitRecord init{};
    std::int16_t h = 0;
    ft::Init_Instance(0, "", init, h, error);
    ft::Open_Database(TheCorpus().index.c_str(), 0, error);
    if (error.text[0] != '\0') {
      std::fprintf(stderr, "engine: %s\n", error.text);
      std::exit(1);
    }
    return h;
  }();
  return handle;
}

// A find with the first 20 document records; or, as the component's search makes the calls,
// with the sort and every found document's record.
void EngineFind(benchmark::State& state, bool as_the_component) {
  const Corpus& corpus = TheCorpus();
  std::int16_t handle = Instance();
  ft::ErrorRecord error{};
  ft::ISYSFoundList found{};
  ft::ISYSDocumentRecord record{};
  for (auto _ : state) {
    ft::Switch_Instance(handle, error);
    ft::Perform_Find(corpus.query.c_str(), 0, 0, found, error);
    if (as_the_component) ft::Sort_Documents(0, error);
    const int records = as_the_component ? found.FoundCount : std::min(kRecordsRead, found.FoundCount);
    for (int i = 1; i <= records; ++i) {
      ft::Get_Document_Record(i, record, error);
      benchmark::DoNotOptimize(record);
    }
  }
  state.counters["found"] = found.FoundCount;
}

void BM_EngineFindAndRecords(benchmark::State& state) { EngineFind(state, false); }
BENCHMARK(BM_EngineFindAndRecords)->Unit(benchmark::kMicrosecond);

void BM_XapianFindAndRecords(benchmark::State& state) {
  const Corpus& corpus = TheCorpus();
  Xapian::Database db(corpus.index.string());
  Xapian::doccount size = 0;
  for (auto _ : state) {
    Xapian::Enquire enquire(db);
    enquire.set_query(Xapian::Query(Xapian::Query::OP_AND, Xapian::Query(corpus.word_a), Xapian::Query(corpus.word_b)));
    Xapian::MSet mset = enquire.get_mset(0, db.get_doccount());
    size = mset.size();
    int read = 0;
    for (auto it = mset.begin(); it != mset.end() && read < kRecordsRead; ++it, ++read) {
      benchmark::DoNotOptimize(it.get_document().get_data());
    }
  }
  state.counters["found"] = size;
}
BENCHMARK(BM_XapianFindAndRecords)->Unit(benchmark::kMicrosecond);

// The longest query a search accepts: one word ORed with itself up to the 1,000-word limit.
void BM_EngineLongestOrChain(benchmark::State& state) {
  const Corpus& corpus = TheCorpus();
  std::string query = corpus.word_a;
  for (int i = 1; i < 1000; ++i) query += " OR " + corpus.word_a;
  std::int16_t handle = Instance();
  ft::ErrorRecord error{};
  ft::ISYSFoundList found{};
  for (auto _ : state) {
    ft::Switch_Instance(handle, error);
    ft::Perform_Find(query.c_str(), 0, 0, found, error);
  }
  state.counters["found"] = found.FoundCount;
}
BENCHMARK(BM_EngineLongestOrChain)->Unit(benchmark::kMillisecond);

std::string Joined(const std::vector<std::string>& pieces, const std::string& between) {
  std::string out;
  for (const std::string& piece : pieces) out += (out.empty() ? "" : between) + piece;
  return out;
}

std::vector<std::string> Repeated(const std::string& piece, int n) { return std::vector<std::string>(n, piece); }

// The corpus's n most common words, with a prefix and a suffix each.
std::vector<std::string> Common(int n, const std::string& before = "", const std::string& after = "") {
  std::vector<std::string> words;
  for (int i = 0; i < n; ++i) words.push_back(before + Word(i) + after);
  return words;
}

std::vector<std::string> Wildcards(const std::string& firsts, int n) {
  std::vector<std::string> pieces;
  for (int i = 0; i < n; ++i) pieces.push_back(std::string(1, firsts[static_cast<std::size_t>(i) % firsts.size()]) + "*");
  return pieces;
}

// Phrases of two common words, n of them.
std::vector<std::string> CommonPhrases(int n) {
  std::vector<std::string> phrases;
  for (int i = 0; i < n; ++i) phrases.push_back("\"" + Word(i % 40) + " " + Word(i / 40 + 1) + "\"");
  return phrases;
}

double StatusMegabytes(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(key, 0) == 0) return std::stod(line.substr(std::strlen(key))) / 1024;
  }
  return 0;
}

// The worst queries a search page can send: each one answers, or fails with its text as the
// row's label, within the engine's bounds. Beside the CPU time, the memory the finds took at
// their peak above what the process held before them. Type 0 and 2 are the query language (2
// conflated), 1 plain language.
void BM_EngineHostileFind(benchmark::State& state, const std::string& query, int type) {
  std::int16_t handle = Instance();
  ft::ErrorRecord error{};
  ft::ISYSFoundList found{};
  ::malloc_trim(0);  // what earlier rows freed no longer counts as held
  const double before = StatusMegabytes("VmRSS:");
  std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here
  for (auto _ : state) {
    error = {};
    ft::Switch_Instance(handle, error);
    if (type == 1) {
      ft::Perform_English_Find(query.c_str(), 0, found, error);
    } else {
      ft::Perform_Find(query.c_str(), type, 0, found, error);
    }
  }
  state.counters["found"] = found.FoundCount;
  state.counters["peak MB"] = StatusMegabytes("VmHWM:") - before;
  state.SetLabel(error.text);
}
const std::string kLettersAndDigits = "abcdefghijklmnopqrstuvwxyz0123456789";
BENCHMARK_CAPTURE(BM_EngineHostileFind, one_letter_wildcards_999_ored, Joined(Wildcards(kLettersAndDigits, 999), " OR "), 0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EngineHostileFind, digit_wildcards_100, Joined(Wildcards("123456789", 100), " "), 0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EngineHostileFind, compound_of_100000, Joined(Repeated("loke", 100000), "-"), 0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EngineHostileFind, commonest_word_1000_ored, Joined(Repeated(Word(0), 1000), " OR "), 0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EngineHostileFind, commonest_word_1000_conflated, Joined(Repeated(Word(0), 1000), " OR "), 2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EngineHostileFind, commonest_word_1000_plain, Joined(Repeated(Word(0), 1000), "."), 1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EngineHostileFind, common_words_1000_ored, Joined(Common(1000), " OR "), 0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EngineHostileFind, common_words_1000_plain, Joined(Common(1000), " "), 1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EngineHostileFind, common_words_1000_not, Joined(Common(1000, "NOT "), " "), 0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EngineHostileFind, common_words_600_not_ored, Joined(Common(600, "NOT "), " OR "), 0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EngineHostileFind, common_phrases_12_ored, Joined(CommonPhrases(12), " OR "), 0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EngineHostileFind, common_phrases_500_ored, Joined(CommonPhrases(500), " OR "), 0)
    ->Unit(benchmark::kMillisecond);

// The first found document's stored path, with the corpus query as the instance's last find.
std::string FirstFoundPath() {
  ft::ErrorRecord error{};
  ft::ISYSFoundList found{};
  ft::ISYSDocumentRecord record{};
  ft::Switch_Instance(Instance(), error);
  ft::Perform_Find(TheCorpus().query.c_str(), 0, 0, found, error);
  ft::Get_Document_Record(1, record, error);
  std::string path(record.DocPath, sizeof record.DocPath);
  return path.substr(0, path.find_last_not_of(' ') + 1);
}

void BM_EngineDocumentLines(benchmark::State& state) {
  std::string path = FirstFoundPath();
  ft::ErrorRecord error{};
  std::array<char, ft::kBufferSize> buffer{};
  for (auto _ : state) {
    std::int32_t count = 0, number = 0;
    std::int16_t doc = ft::Open_Unfound_Document(path.c_str(), count, number, buffer, error);
    for (std::int32_t line = 1; line <= count; ++line) {
      ft::Get_Document_Line(doc, line, buffer, error);
      benchmark::DoNotOptimize(buffer);
    }
    ft::Close_Document(doc, error);
  }
}
BENCHMARK(BM_EngineDocumentLines)->Unit(benchmark::kMicrosecond);

// Xapian's own way to mark hits in a text: the whole document as one snippet.
void BM_XapianDocumentLines(benchmark::State& state) {
  const Corpus& corpus = TheCorpus();
  std::filesystem::path file = *ft::LocalPath(FirstFoundPath());
  Xapian::Database db(corpus.index.string());
  Xapian::Enquire enquire(db);
  enquire.set_query(Xapian::Query(Xapian::Query::OP_AND, Xapian::Query(corpus.word_a), Xapian::Query(corpus.word_b)));
  Xapian::MSet mset = enquire.get_mset(0, 1);
  for (auto _ : state) {
    std::string text;
    ft::ReadWholeFile(file, &text);
    benchmark::DoNotOptimize(mset.snippet(text, text.size(), Xapian::Stem(), 0, "\x06", "\x02", ""));
  }
}
BENCHMARK(BM_XapianDocumentLines)->Unit(benchmark::kMicrosecond);

// A BusLogic object with an instance and the corpus index open through the component.
struct ComponentClient {
  nw::BusLogic bus;
  nw::Variant handle;
  ComponentClient() {
    nw::Variant message, folder((TheCorpus().root / "lib").string());
    bus.ISYS_OpenISYSInstance(handle, message);
    if (bus.ISYS_OpenISYSDatabase(handle, folder, message) != -1) {
      std::fprintf(stderr, "component: %s\n", nw::CStr(message).c_str());
      std::exit(1);
    }
  }
};

void BM_ComponentSearch(benchmark::State& state) {
  ComponentClient client;
  nw::Variant query(TheCorpus().query), sort(std::int16_t{0}), conflate, type, count, paths, ids;
  for (auto _ : state) {
    client.bus.ISYS_DoISYSSearch(client.handle, query, sort, conflate, type, count, paths, ids);
    benchmark::DoNotOptimize(paths);
  }
  state.counters["found"] = nw::CLng(count);
}
BENCHMARK(BM_ComponentSearch)->Unit(benchmark::kMicrosecond);

// The heaviest query let through, as a page searches with it: sorted by path, with every
// found document's path and number in the arrays.
void BM_ComponentHostileSearch(benchmark::State& state) {
  ComponentClient client;
  nw::Variant query(Joined(Common(1000), " OR ")), sort(std::int16_t{1}), conflate, type, count, paths, ids;
  for (auto _ : state) {
    client.bus.ISYS_DoISYSSearch(client.handle, query, sort, conflate, type, count, paths, ids);
    benchmark::DoNotOptimize(paths);
  }
  state.counters["found"] = nw::CLng(count);
}
BENCHMARK(BM_ComponentHostileSearch)->Unit(benchmark::kMillisecond);

// The engine calls of that search.
void BM_EngineSearch(benchmark::State& state) { EngineFind(state, true); }
BENCHMARK(BM_EngineSearch)->Unit(benchmark::kMicrosecond);

void BM_ComponentDocumentLines(benchmark::State& state) {
  ComponentClient client;
  nw::Variant query(TheCorpus().query), sort(std::int16_t{0}), conflate, type, count, paths, ids;
  client.bus.ISYS_DoISYSSearch(client.handle, query, sort, conflate, type, count, paths, ids);
  nw::Variant path(FirstFoundPath());
  for (auto _ : state) {
    nw::Variant lines, name, message;
    nw::Variant doc = client.bus.ISYS_OpenISYSDoc(client.handle, path, lines, name, message);
    for (std::int32_t line = 1; line <= lines.lng(); ++line) {
      nw::Variant line_no(line), html;
      client.bus.ISYS_GetISYSline(client.handle, doc, line_no, html, message);
      benchmark::DoNotOptimize(html);
    }
    client.bus.ISYS_CloseISYSDoc(client.handle, doc, message);
  }
}
BENCHMARK(BM_ComponentDocumentLines)->Unit(benchmark::kMicrosecond);

}  // namespace
