// A document page through the component (engine switch, SQL build, translation, query,
// recordset) against the same translated statement prepared and stepped straight on
// SQLite: the first page and a page deep into the listing, by registration number, page
// size 20, on registries with 1,000 and 100,000 extra documents. The statement pages by key
// and index, so neither page should cost more on the larger table.
#include <sqlite3.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "calvexinary/buslogic.h"
#include "platform/host/trace.h"
#include "platform/sql/database.h"
#include "platform/sql/functions.h"
#include "tools/registry_builder.h"
#include "tools/sample_registry.h"

namespace {

namespace fs = std::filesystem;
namespace s = nw::tools::sample;

constexpr const char* kPageSize = "20";

// A sample registry whose main database holds `docs` more documents, registered P0000001
// upwards.
struct Registry {
  std::string dir;
  Registry(char engine, int docs) {
    dir = (fs::temp_directory_path() / ("nwbench-listings-" + std::string(1, engine) + std::to_string(docs))).string();
    fs::remove_all(dir);
    nw::tools::RegistryOptions o;
    o.dir = dir;
    o.engine = engine;
    nw::tools::CreateRegistry(o);
    sqlite3* db = nullptr;
    sqlite3_open((dir + "/" + std::string(s::kDatabaseFile)).c_str(), &db);
    const std::string sql =
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(docs) +
        ") INSERT INTO " + std::string(s::kMainTablePrefix) +
        "doc (doc_registration, doc_file_no, doc_file_part_no, doc_no, doc_barcode_no, doc_internal_no, doc_sec) "
        "SELECT printf('P%07d  ', i), 'P' || printf('%05d', i / 8) || '              ', '01  ', "
        "printf('%04d', i % 8 + 1), printf('PBC%07d', i), printf('%08d', 50000000 + i), '000012' FROM n";
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
      std::fprintf(stderr, "cannot add documents: %s\n", sqlite3_errmsg(db));
      std::abort();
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

struct Page {
  std::shared_ptr<nw::BusLogic> bus;
  nw::ConnectionPtr conn;
  std::string boundary;  // "" for the first page; deep: 90% into the extra documents

  Page(char engine, int docs, bool deep) {
    Registry& reg = RegistryFor(engine, docs);
    setenv("NW_APP_PATH", reg.dir.c_str(), 1);
    bus = std::make_shared<nw::BusLogic>();
    conn = std::make_shared<nw::ado::Connection>();
    conn->Open(bus->GetConnectionString());
    if (deep) {
      char key[16];
      std::snprintf(key, sizeof key, "P%07d", docs / 10 * 9);
      boundary = key;
    }
  }
  nw::RecordsetPtr Run() {
    return bus->GetDocProfileRecord(std::string(s::kMainTablePrefix), "RegNumber", "*", boundary, kPageSize, "NEXT",
                                    conn);
  }
};

void Component(benchmark::State& state, char engine, bool deep) {
  Page page(engine, static_cast<int>(state.range(0)), deep);
  for (auto _ : state) {
    nw::RecordsetPtr rs = page.Run();
    if (!rs || rs->RecordCount() != 20) {
      state.SkipWithError("the page does not hold 20 documents");
      break;
    }
    benchmark::DoNotOptimize(rs->FieldValue(0));
  }
}

// The plan SQLite makes of a statement, one detail per line.
std::string Plan(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* stmt = nullptr;
  std::string plan;
  sqlite3_prepare_v2(db, ("EXPLAIN QUERY PLAN " + sql).c_str(), -1, &stmt, nullptr);
  while (sqlite3_step(stmt) == SQLITE_ROW) plan += reinterpret_cast<const char*>(sqlite3_column_text(stmt, 3));
  sqlite3_finalize(stmt);
  return plan;
}

void Direct(benchmark::State& state, char engine, bool deep) {
  const int docs = static_cast<int>(state.range(0));
  Page page(engine, docs, deep);
  // The component traces each statement before it runs: take it from there.
  std::string text;
  {
    nw::host::TraceCapture trace;
    page.Run();
    text = trace.lines().back();
  }
  const std::string translated = page.conn->database().Prepare(text)->sql();
  sqlite3* db = nullptr;
  sqlite3_open_v2((RegistryFor(engine, docs).dir + "/" + std::string(s::kDatabaseFile)).c_str(), &db,
                  SQLITE_OPEN_READONLY, nullptr);
  nw::sql::RegisterFunctions(db);
  const std::string plan = Plan(db, translated);
  if (plan.find("USING INDEX") == std::string::npos || plan.find("TEMP B-TREE") != std::string::npos) {
    state.SkipWithError(("the page is not read through the key index: " + plan).c_str());
  }
  for (auto _ : state) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, translated.c_str(), -1, &stmt, nullptr);
    while (sqlite3_step(stmt) == SQLITE_ROW)
      for (int i = 0; i < sqlite3_column_count(stmt); ++i) benchmark::DoNotOptimize(sqlite3_column_text(stmt, i));
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
}

#define NW_PAGES(engine_name, engine)                                                              \
  BENCHMARK_CAPTURE(Component, engine_name##_first, engine, false)->Arg(1000)->Arg(100000);      \
  BENCHMARK_CAPTURE(Direct, engine_name##_first, engine, false)->Arg(1000)->Arg(100000);         \
  BENCHMARK_CAPTURE(Component, engine_name##_deep, engine, true)->Arg(1000)->Arg(100000);        \
  BENCHMARK_CAPTURE(Direct, engine_name##_deep, engine, true)->Arg(1000)->Arg(100000)

NW_PAGES(SqlServer, 'S');
NW_PAGES(Oracle, 'O');

}  // namespace
