/*
 * Alters a registry file in place through two SQLite connections. The first saves the index
 * definitions, drops what the earlier form lacks and edits the stored table declarations as text,
 * in one transaction. The second opens the file anew, so that it parses the edited declarations,
 * and recreates the kept indexes under them. Failed statements are reported as test failures and
 * the work goes on.
 */
#include "support/earlier_registry.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <utility>
#include <vector>

#include "platform/sql/functions.h"
#include "tools/sample_registry.h"

namespace nw::test {

namespace {

void Exec(sqlite3* db, const std::string& sql) {
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db) << " in " << sql;
}

// The first two columns of each row (the second "" when the query has one).
std::vector<std::pair<std::string, std::string>> Pairs(sqlite3* db, const std::string& sql) {
  std::vector<std::pair<std::string, std::string>> out;
  sqlite3_stmt* stmt = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  auto text = [&](int i) {
    // A missing second column and an SQL NULL both become "".
    const unsigned char* v = i < sqlite3_column_count(stmt) ? sqlite3_column_text(stmt, i) : nullptr;
    return v ? std::string(reinterpret_cast<const char*>(v)) : std::string();
  };
  while (stmt && sqlite3_step(stmt) == SQLITE_ROW) out.emplace_back(text(0), text(1));
  sqlite3_finalize(stmt);
  return out;
}

}  // namespace

void MakeEarlierRegistry(const std::string& dir, char engine) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((dir + "/" + std::string(tools::sample::kDatabaseFile)).c_str(), &db), SQLITE_OK);
  sql::RegisterFunctions(db);
  // Indexes go first and come back under the columns' earlier collation; keys and twins stay away.
  const auto indexes = Pairs(db, "SELECT name, sql FROM sqlite_schema WHERE type = 'index' AND sql IS NOT NULL");
  Exec(db, "BEGIN");
  // Pairs has finished its query by now; SQLite refuses to drop a table or index while a SELECT is
  // still running.
  for (const auto& [name, sql] : indexes) Exec(db, "DROP INDEX " + name);
  // The escape makes the underscore literal, as LIKE otherwise takes it for any one character.
  for (const auto& [name, unused] :
       Pairs(db, "SELECT name FROM sqlite_schema WHERE type = 'table' AND name LIKE '%\\_pend' ESCAPE '\\'"))
    Exec(db, "DROP TABLE " + name);
  // SQLite rejects an UPDATE of sqlite_schema unless this is on.
  Exec(db, "PRAGMA writable_schema = ON");
  const std::string description = engine == 'S' ? "VARCHAR(255)" : "RAWTEXT(255)";
  const std::string earlier = engine == 'S' ? "CHAR(64)" : "RAWTEXT(64)";
  Exec(db, "UPDATE sqlite_schema SET sql = replace(sql, 'atts_description " + description + "', 'atts_description " +
               earlier + "') WHERE type = 'table'");
  if (engine == 'S') {
    Exec(db, "UPDATE sqlite_schema SET sql = replace(sql, 'COLLATE " + std::string(sql::kSsTextCollation) +
                 "', 'COLLATE RTRIM') WHERE type = 'table'");
  }
  Exec(db, "PRAGMA writable_schema = OFF");
  Exec(db, "COMMIT");
  // This connection still holds the table declarations it parsed before the edit.
  sqlite3_close(db);
  ASSERT_EQ(sqlite3_open((dir + "/" + std::string(tools::sample::kDatabaseFile)).c_str(), &db), SQLITE_OK);
  sql::RegisterFunctions(db);
  for (const auto& [name, sql] : indexes) {
    // A suffix test: "x_text" is a twin, "x_text_2" is not.
    const bool twin = name.size() > 5 && name.compare(name.size() - 5, 5, "_text") == 0;
    if (name.find("_key") == std::string::npos && !twin) Exec(db, sql);
  }
  // Reports any index whose entries do not fit the rows under the edited declarations.
  const auto check = Pairs(db, "PRAGMA integrity_check");
  EXPECT_TRUE(check.size() == 1 && check[0].first == "ok") << check.at(0).first;
  sqlite3_close(db);
}

}  // namespace nw::test
