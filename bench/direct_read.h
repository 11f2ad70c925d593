#pragma once
// How a direct caller reads a row: each column as what SQLite holds (a number as a number,
// a text or blob by pointer and length), without asking SQLite to turn it into text.
#include <sqlite3.h>

#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/sql/functions.h"

namespace nw::bench {

inline void ReadRow(sqlite3_stmt* stmt) {
  for (int i = 0, n = sqlite3_column_count(stmt); i < n; ++i) {
    switch (sqlite3_column_type(stmt, i)) {
      case SQLITE_INTEGER:
        benchmark::DoNotOptimize(sqlite3_column_int64(stmt, i));
        break;
      case SQLITE_FLOAT:
        benchmark::DoNotOptimize(sqlite3_column_double(stmt, i));
        break;
      case SQLITE_TEXT:
        benchmark::DoNotOptimize(sqlite3_column_text(stmt, i));
        benchmark::DoNotOptimize(sqlite3_column_bytes(stmt, i));
        break;
      case SQLITE_BLOB:
        benchmark::DoNotOptimize(sqlite3_column_blob(stmt, i));
        benchmark::DoNotOptimize(sqlite3_column_bytes(stmt, i));
        break;
      default:
        break;
    }
  }
}

// A connection to a registry database set up as the component sets up its own: the engine
// functions and collation, double-quoted texts refused, no per-call locking and no automatic
// indexes.
inline sqlite3* OpenLikeComponent(const std::string& path) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
  sqlite3_busy_timeout(db, 5000);
  nw::sql::RegisterFunctions(db);
  sqlite3_exec(db, "PRAGMA automatic_index = OFF", nullptr, nullptr, nullptr);
  return db;
}

// Steps the statement through its rows, reading each.
inline void ReadAll(sqlite3_stmt* stmt) {
  while (sqlite3_step(stmt) == SQLITE_ROW) ReadRow(stmt);
}

// The plan SQLite makes of a statement, one detail per line.
inline std::string Plan(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* stmt = nullptr;
  std::string plan;
  sqlite3_prepare_v2(db, ("EXPLAIN QUERY PLAN " + sql).c_str(), -1, &stmt, nullptr);
  while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
    plan += reinterpret_cast<const char*>(sqlite3_column_text(stmt, 3));
    plan += '\n';
  }
  sqlite3_finalize(stmt);
  return plan;
}

// The benchmark loop of a direct side: the statements prepared once (as a caller keeps them
// with their values bound, and as the component's connection keeps its own), then each
// iteration steps every one of them through its rows.
inline void RunPrepared(benchmark::State& state, sqlite3* db, const std::vector<std::string>& statements) {
  std::vector<sqlite3_stmt*> stmts;
  for (const std::string& sql : statements) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
      state.SkipWithError(sqlite3_errmsg(db));
      break;
    }
    stmts.push_back(stmt);
  }
  if (stmts.size() == statements.size()) {
    for (auto _ : state) {
      for (sqlite3_stmt* stmt : stmts) {
        ReadAll(stmt);
        sqlite3_reset(stmt);
      }
    }
  }
  for (sqlite3_stmt* stmt : stmts) sqlite3_finalize(stmt);
}

}  // namespace nw::bench
