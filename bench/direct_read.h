#pragma once
// How a direct caller reads a row: each column as what SQLite holds (a number as a number,
// a text or blob by pointer and length), without asking SQLite to turn it into text.
#include <sqlite3.h>

#include <benchmark/benchmark.h>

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

// Steps the statement through its rows, reading each.
inline void ReadAll(sqlite3_stmt* stmt) {
  while (sqlite3_step(stmt) == SQLITE_ROW) ReadRow(stmt);
}

}  // namespace nw::bench
