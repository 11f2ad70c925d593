#pragma once
// How a direct caller reads a row: each column as what SQLite holds (a number as a number,
// a text or blob by pointer and length), without asking SQLite to turn it into text.
#include <sqlite3.h>

#include <string>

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

}  // namespace nw::bench
