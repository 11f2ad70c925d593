// A listing page through the component (engine switch, SQL build, translation, query,
// recordset) against the same translated statements kept prepared and stepped straight on
// SQLite, reading typed values: the first page and a page deep into the listing, page size
// 20, on registries with 1,000 and 100,000 extra rows. Documents page by registration number; file parts by file
// number and part for a user with full access, the deep page from a two-part boundary; the
// extended-metadata search by internal number over a kind "D" ext row of every extra document,
// nine in ten of which meet its text slot. The statements page by key and index, so neither
// page should cost more on the larger table.
#include <sqlite3.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "calvexinary/buslogic.h"
#include "direct_read.h"
#include "registries.h"
#include "platform/ado/statement_log.h"
#include "platform/sql/database.h"
#include "platform/sql/functions.h"
#include "tools/sample_registry.h"

namespace {

namespace fs = std::filesystem;
namespace s = nw::tools::sample;

constexpr const char* kPageSize = "20";

constexpr int kPartsPerFile = 4;

// A sample registry whose main database holds `rows` more documents, registered P0000001
// upwards, and as many more file parts, four to a file from Q00000/01 upwards.
struct Registry {
  std::string dir;
  Registry(char engine, int docs) {
    dir = nw::bench::MakeRegistry("listings-" + std::string(1, engine) + std::to_string(docs), engine);
    sqlite3* db = nullptr;
    sqlite3_open((dir + "/" + std::string(s::kDatabaseFile)).c_str(), &db);
    nw::sql::RegisterFunctions(db);  // the text collation its columns and indexes are declared with
    const std::string sql =
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(docs) +
        ") INSERT INTO " + std::string(s::kMainTablePrefix) +
        "doc (doc_registration, doc_file_no, doc_file_part_no, doc_no, doc_barcode_no, doc_internal_no, doc_sec) "
        "SELECT printf('P%07d  ', i), 'P' || printf('%05d', i / 8) || '              ', '01  ', "
        "printf('%04d', i % 8 + 1), printf('PBC%07d', i), printf('%08d', 50000000 + i), '000012' FROM n";
    const std::string parts =
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(docs - 1) +
        ") INSERT INTO " + std::string(s::kMainTablePrefix) +
        "file (file_no, file_part_no, file_internal_no, file_sec) "
        "SELECT printf('Q%05d              ', i / " + std::to_string(kPartsPerFile) + "), printf('%02d  ', i % " +
        std::to_string(kPartsPerFile) + " + 1), printf('%08d', 60000000 + i), '000012' FROM n";
    // Nine documents in ten meet the extended-metadata search's text slot.
    const std::string ext =
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(docs) +
        ") INSERT INTO " + std::string(s::kMainTablePrefix) +
        "ext (ext_internal_no, ext_type, ext_text1) "
        "SELECT printf('%08d', 50000000 + i), 'D', CASE WHEN i % 10 = 0 THEN 'Other' ELSE 'Generated ' || i END FROM n";
    for (const std::string& insert : {sql, parts, ext}) {
      if (sqlite3_exec(db, insert.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "cannot add rows: %s\n", sqlite3_errmsg(db));
        std::abort();
      }
    }
    sqlite3_exec(db, "ANALYZE", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
  ~Registry() { fs::remove_all(dir); }
};

Registry& RegistryFor(char engine, int docs) {
  static std::map<std::pair<char, int>, std::unique_ptr<Registry>> registries;
  auto& r = registries[{engine, docs}];
  if (!r) r = std::make_unique<Registry>(engine, docs);
  return *r;
}

enum class Listing { kDocuments, kFileParts, kExtMeta };

// The extended-metadata search form: ext_text1 contains "Generated".
nw::Variant ExtMetaForm() {
  nw::SafeArray a = nw::SafeArray::Vector(0, 41);
  for (int32_t i = 0; i <= 41; ++i) a.at({i}) = nw::Variant("");
  a.at({0}) = nw::Variant("Contains");
  a.at({21}) = nw::Variant("Generated");
  return nw::Variant(std::move(a));
}

struct Page {
  Listing listing;
  std::shared_ptr<nw::BusLogic> bus;
  nw::ConnectionPtr conn;
  // "" for the first page; deep: 90% into the extra rows (file number and part for files).
  std::string boundary, boundary_part;

  Page(Listing l, char engine, int rows, bool deep) : listing(l) {
    Registry& reg = RegistryFor(engine, rows);
    setenv("NW_APP_PATH", reg.dir.c_str(), 1);
    bus = std::make_shared<nw::BusLogic>();
    conn = std::make_shared<nw::ado::Connection>();
    conn->Open(bus->GetConnectionString());
    if (!deep) return;
    const int at = rows / 10 * 9;
    char key[16];
    if (listing == Listing::kExtMeta) {
      std::snprintf(key, sizeof key, "%08d", 50000000 + at);
      boundary = key;
      return;
    }
    if (listing == Listing::kDocuments) {
      std::snprintf(key, sizeof key, "P%07d", at);
      boundary = key;
      return;
    }
    std::snprintf(key, sizeof key, "Q%05d", at / kPartsPerFile);
    boundary = key;
    std::snprintf(key, sizeof key, "%02d", at % kPartsPerFile + 1);
    boundary_part = key;
  }
  nw::RecordsetPtr Run() {
    const std::string prefix(s::kMainTablePrefix);
    if (listing == Listing::kExtMeta) {
      nw::Variant form = ExtMetaForm();
      return bus->GetDocProfileRecordExtMeta(prefix, "", "", boundary, kPageSize, "NEXT", form, conn);
    }
    if (listing == Listing::kDocuments) {
      return bus->GetDocProfileRecord(prefix, "RegNumber", "*", boundary, kPageSize, "NEXT", conn);
    }
    return bus->GetFileProfileRecord2(prefix, "FolderNumber", "*", "*", boundary, boundary_part, kPageSize, "NEXT",
                                      std::string(s::kLevelFull), std::string(s::kUserLevel9NoIds), conn);
  }
};

void Component(benchmark::State& state, Listing listing, char engine, bool deep) {
  Page page(listing, engine, static_cast<int>(state.range(0)), deep);
  for (auto _ : state) {
    nw::RecordsetPtr rs = page.Run();
    if (!rs || rs->RecordCount() != 20) {
      state.SkipWithError("the page does not hold 20 rows");
      break;
    }
    benchmark::DoNotOptimize(rs->FieldValue(0));
  }
}

void Direct(benchmark::State& state, Listing listing, char engine, bool deep) {
  const int docs = static_cast<int>(state.range(0));
  Page page(listing, engine, docs, deep);
  // Every statement the component sends for the page (for file parts, the user's ids and
  // level first), translated as it translates them.
  std::vector<std::string> translated;
  {
    nw::ado::StatementLog log;
    page.Run();
    for (const std::string& text : log.Take()) translated.push_back(page.conn->database().Prepare(text)->sql());
  }
  sqlite3* db = nw::bench::OpenLikeComponent(RegistryFor(engine, docs).dir + "/" + std::string(s::kDatabaseFile));
  const std::string plan = nw::bench::Plan(db, translated.back());
  // A sort of the rows of one file number (the right part of the order) stays within the page.
  if (plan.find("INDEX") == std::string::npos || plan.find("TEMP B-TREE FOR ORDER BY") != std::string::npos) {
    state.SkipWithError(("the page is not read through the key index: " + plan).c_str());
  }
  // The component reuses its cached statements too.
  nw::bench::RunPrepared(state, db, translated);
  sqlite3_close(db);
}

#define NW_PAGES(name, listing, engine)                                                              \
  BENCHMARK_CAPTURE(Component, name##_first, listing, engine, false)->Arg(1000)->Arg(100000);    \
  BENCHMARK_CAPTURE(Direct, name##_first, listing, engine, false)->Arg(1000)->Arg(100000);       \
  BENCHMARK_CAPTURE(Component, name##_deep, listing, engine, true)->Arg(1000)->Arg(100000);      \
  BENCHMARK_CAPTURE(Direct, name##_deep, listing, engine, true)->Arg(1000)->Arg(100000)

NW_PAGES(DocSqlServer, Listing::kDocuments, 'S');
NW_PAGES(DocOracle, Listing::kDocuments, 'O');
NW_PAGES(FileSqlServer, Listing::kFileParts, 'S');
NW_PAGES(FileOracle, Listing::kFileParts, 'O');
NW_PAGES(ExtMetaSqlServer, Listing::kExtMeta, 'S');
NW_PAGES(ExtMetaOracle, Listing::kExtMeta, 'O');

}  // namespace
