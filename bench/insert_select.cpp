// INSERT ... SELECT through the component's ADO Connection.Execute (translation, the store
// rules on every selected value: SQL Server pads a char and refuses what is wider than its
// column, Oracle refuses it; one call a value) against the same statement text run straight
// on SQLite, which stores the values as they come. Movements (std_bm) of 1,000 and 100,000
// generated rows, selected from a table of std_bm's layout, by their columns and through a
// star over a derived table. The check is per value, so both sides should grow with the rows
// alike: linearly.
#include <sqlite3.h>
#include <stdlib.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "calvexinary/buslogic.h"
#include "direct_read.h"
#include "registries.h"
#include "platform/sql/database.h"
#include "tools/sample_registry.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kColumns = "bm_box_no, bm_date, bm_time, bm_ao_no, bm_source, bm_space_no";
constexpr int kRows[] = {1000, 100000};

std::string Source(int rows) { return "nwbench_bm_" + std::to_string(rows); }

void Exec(sqlite3* db, const std::string& sql) {
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "%s: %s\n", sql.substr(0, 200).c_str(), sqlite3_errmsg(db));
    std::abort();
  }
}

// A sample registry with a source table for each row count: std_bm's declared types (so the
// component knows its columns as it knows std_bm's), one sample movement's values stored as
// the layout stores them, each row with a box number of its own.
struct Registry {
  std::string dir;
  explicit Registry(char engine) {
    dir = nw::bench::MakeRegistry("insert-select-" + std::string(1, engine), engine);
    sqlite3* db = nw::bench::OpenLikeComponent(database());
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'std_bm'", -1, &stmt, nullptr);
    if (sqlite3_step(stmt) != SQLITE_ROW) Exec(db, "SELECT no_std_bm");
    const std::string create = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    sqlite3_finalize(stmt);
    const size_t at = create.find("std_bm");
    for (int rows : kRows) {
      Exec(db, std::string(create).replace(at, 6, Source(rows)));
      Exec(db, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(rows) +
                   ") INSERT INTO " + Source(rows) + " (" + kColumns +
                   ") SELECT printf('%-20s', printf('G%07d', i)), m.bm_date, m.bm_time, m.bm_ao_no, m.bm_source, "
                   "m.bm_space_no FROM n, (SELECT * FROM std_bm ORDER BY rowid LIMIT 1) m");
    }
    sqlite3_close(db);
  }
  ~Registry() { fs::remove_all(dir); }
  std::string database() const { return dir + "/" + std::string(nw::tools::sample::kDatabaseFile); }
};

Registry& RegistryFor(char engine) {
  static Registry s('S'), o('O');
  return engine == 'S' ? s : o;
}

// Valid as it stands on both front ends and on SQLite.
std::string Statement(int rows, bool derived) {
  const std::string select = std::string("SELECT ") + kColumns + " FROM " + Source(rows);
  return std::string("INSERT INTO std_bm (") + kColumns + ") " +
         (derived ? "SELECT * FROM (" + select + ") x" : select);
}

// Each iteration runs the statement in a transaction and rolls it back, on both sides: std_bm
// and its file stay as they were without a delete to time or pause around, and the commit's
// sync (the kernel's, alike on both sides) stays out of a measure of the statement's CPU.
void Component(benchmark::State& state, char engine, bool derived) {
  const int rows = static_cast<int>(state.range(0));
  setenv("NW_APP_PATH", RegistryFor(engine).dir.c_str(), 1);
  auto bus = std::make_shared<nw::BusLogic>();
  auto conn = std::make_shared<nw::ado::Connection>();
  conn->Open(bus->GetConnectionString());
  const std::string sql = Statement(rows, derived);
  // Without the width check in what runs there would be nothing here to measure.
  if (conn->database().Translated(sql).find("_store_") == std::string::npos) {
    state.SkipWithError("the translated statement checks no width");
    return;
  }
  try {
    for (auto _ : state) {
      int32_t affected = 0;
      conn->BeginTrans();
      conn->Execute(sql, &affected);
      conn->RollbackTrans();
      if (affected != rows) {
        state.SkipWithError("the statement wrote another number of rows");
        break;
      }
    }
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
}

void Direct(benchmark::State& state, char engine, bool derived) {
  const int rows = static_cast<int>(state.range(0));
  sqlite3* db = nw::bench::OpenLikeComponent(RegistryFor(engine).database());
  sqlite3_stmt* stmts[3] = {};
  const std::string texts[3] = {"BEGIN IMMEDIATE", Statement(rows, derived), "ROLLBACK"};
  for (int i = 0; i < 3; ++i) sqlite3_prepare_v2(db, texts[i].c_str(), -1, &stmts[i], nullptr);
  for (auto _ : state) {
    bool done = true;
    for (sqlite3_stmt* stmt : stmts) {  // each stepped, so a failed insert is still rolled back
      const bool stepped = sqlite3_step(stmt) == SQLITE_DONE;
      done = done && stepped && (stmt != stmts[1] || sqlite3_changes(db) == rows);
      sqlite3_reset(stmt);
    }
    if (!done) {
      state.SkipWithError("the statement failed or wrote another number of rows");
      break;
    }
  }
  for (sqlite3_stmt* stmt : stmts) sqlite3_finalize(stmt);
  sqlite3_close(db);
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (int rows : kRows) b->Arg(rows);
  b->Unit(benchmark::kMillisecond);
}

#define NW_INSERT_CASE(name, engine, derived)                           \
  BENCHMARK_CAPTURE(Component, name, engine, derived)->Apply(Sizes); \
  BENCHMARK_CAPTURE(Direct, name, engine, derived)->Apply(Sizes)
NW_INSERT_CASE(SqlServer_insert_select, 'S', false);
NW_INSERT_CASE(SqlServer_insert_select_derived_star, 'S', true);
NW_INSERT_CASE(Oracle_insert_select, 'O', false);
NW_INSERT_CASE(Oracle_insert_select_derived_star, 'O', true);

}  // namespace
