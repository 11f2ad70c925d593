// A key lookup through the component (engine switch, SQL build, translation, query,
// recordset) against the same translated statement prepared and stepped straight on
// SQLite, on the demo registry: a small table (box types) and a large one (documents).
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "calvexinary/buslogic.h"
#include "component/sql_frame.h"
#include "platform/ado/statement_log.h"
#include "platform/sql/database.h"
#include "platform/sql/functions.h"
#include "tools/registry_builder.h"
#include "tools/sample_registry.h"

namespace {

namespace fs = std::filesystem;

struct Registry {
  std::string dir;
  Registry(char engine) {
    dir = (fs::temp_directory_path() / ("nwbench-lookup-" + std::string(1, engine))).string();
    fs::remove_all(dir);
    nw::tools::RegistryOptions o;
    o.dir = dir;
    o.engine = engine;
    o.demo = true;
    nw::tools::CreateRegistry(o);
  }
  ~Registry() { fs::remove_all(dir); }
};

Registry& RegistryFor(char engine) {
  static Registry s('S'), o('O');
  return engine == 'S' ? s : o;
}

void Component(benchmark::State& state, char engine, bool large) {
  Registry& reg = RegistryFor(engine);
  setenv("NW_APP_PATH", reg.dir.c_str(), 1);
  auto bus = std::make_shared<nw::BusLogic>();
  auto conn = std::make_shared<nw::ado::Connection>();
  conn->Open(bus->GetConnectionString());
  std::string key = large ? "S-0001" : std::string(nw::tools::sample::kBoxType);
  for (auto _ : state) {
    nw::RecordsetPtr rs = large ? bus->GetSpaceRecord(key, conn) : bus->GetBoxTypeRecord(key, conn);
    benchmark::DoNotOptimize(rs->FieldValue(0));
  }
}

void Direct(benchmark::State& state, char engine, bool large) {
  Registry& reg = RegistryFor(engine);
  setenv("NW_APP_PATH", reg.dir.c_str(), 1);
  auto bus = std::make_shared<nw::BusLogic>();
  auto conn = std::make_shared<nw::ado::Connection>();
  conn->Open(bus->GetConnectionString());
  // The statement the component sends, as it sends it.
  std::string key = large ? "S-0001" : std::string(nw::tools::sample::kBoxType);
  std::string text;
  {
    nw::ado::StatementLog log;
    nw::RecordsetPtr rs = large ? bus->GetSpaceRecord(key, conn) : bus->GetBoxTypeRecord(key, conn);
    text = log.Take().back();
  }
  std::string translated = conn->database().Prepare(text)->sql();
  sqlite3* db = nullptr;
  sqlite3_open_v2((reg.dir + "/data/quorvix4.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  nw::sql::RegisterFunctions(db);
  for (auto _ : state) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, translated.c_str(), -1, &stmt, nullptr);
    while (sqlite3_step(stmt) == SQLITE_ROW)
      for (int i = 0; i < sqlite3_column_count(stmt); ++i) benchmark::DoNotOptimize(sqlite3_column_text(stmt, i));
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
}

// The engine switch alone: it runs before every statement.
void EngineSwitch(benchmark::State& state) {
  Registry& reg = RegistryFor('S');
  setenv("NW_APP_PATH", reg.dir.c_str(), 1);
  auto bus = std::make_shared<nw::BusLogic>();
  for (auto _ : state) bus->setupDBType();
}

BENCHMARK(EngineSwitch)->Name("Component/EngineSwitch");
BENCHMARK_CAPTURE(Component, SqlServer_small, 'S', false);
BENCHMARK_CAPTURE(Direct, SqlServer_small, 'S', false);
BENCHMARK_CAPTURE(Component, SqlServer_large, 'S', true);
BENCHMARK_CAPTURE(Direct, SqlServer_large, 'S', true);
BENCHMARK_CAPTURE(Component, Oracle_small, 'O', false);
BENCHMARK_CAPTURE(Direct, Oracle_small, 'O', false);
BENCHMARK_CAPTURE(Component, Oracle_large, 'O', true);
BENCHMARK_CAPTURE(Direct, Oracle_large, 'O', true);

}  // namespace
