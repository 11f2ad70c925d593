// A page sorted on a column that a join ties to a table its conditions pin by a constant:
// the page is read through that table's key in order, stopping after the page, with the same
// rows as the order the statement names.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/sql/database.h"

namespace nw::sql {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Column(sqlite3* db, const std::string& sql, int column) {
  std::vector<std::string> out;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << sqlite3_errmsg(db) << " in: " << sql;
    return out;
  }
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    const unsigned char* v = sqlite3_column_text(stmt, column);
    out.emplace_back(v ? reinterpret_cast<const char*>(v) : "NULL");
  }
  sqlite3_finalize(stmt);
  return out;
}

std::string Joined(const std::vector<std::string>& rows) {
  std::string out;
  for (const std::string& r : rows) out += (out.empty() ? "" : ",") + r;
  return out;
}

TEST(JoinOrder, PageSortedThroughThePinnedTablesKey) {
  const fs::path path = fs::temp_directory_path() / ("nw_join_order_" + std::to_string(::getpid()) + ".sqlite");
  fs::remove(path);
  {
    Database setup(path.string(), Dialect::kOracle, Database::OpenMode::kCreate);
    // Documents 1..300; kind "D" ext rows for every third, kind "F" for every other.
    setup.ExecuteNative(
        "CREATE TABLE doc (doc_internal_no KEYTEXT(8), doc_name RAWTEXT(10));"
        "CREATE INDEX doc_key ON doc (doc_internal_no);"
        "CREATE TABLE ext (ext_internal_no KEYTEXT(8), ext_type KEYTEXT(1));"
        "CREATE INDEX ext_ind1 ON ext (ext_internal_no, ext_type);"
        "CREATE INDEX ext_key_type ON ext (ext_type, ext_internal_no);"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
        "INSERT INTO doc SELECT printf('%08d', i), 'N' || (i % 7) FROM n;"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
        "INSERT INTO ext SELECT printf('%08d', i), CASE WHEN i % 3 = 0 THEN 'D' ELSE 'F' END FROM n WHERE i % 3 = 0 "
        "OR i % 2 = 0;");
  }
  struct Case {
    Dialect dialect;
    const char* statement;
    bool through_ext;  // the translated order names ext's column, which SQLite reads in order
    const char* rows;
  };
  const Case cases[] = {
      {Dialect::kOracle,
       "select * from ( SELECT distinct doc_internal_no as rs_doc_internal_no, doc_name from doc, ext where "
       "doc.doc_internal_no = ext.ext_internal_no and ext_type = HEXTORAW(RAWTOHEX('D')) and doc_internal_no > "
       "HEXTORAW('0000000000000000') ORDER BY rs_doc_internal_no) where rownum <= 3",
       true, "00000003,00000006,00000009"},
      {Dialect::kOracle,
       "select * from ( SELECT distinct doc_internal_no as rs_doc_internal_no, doc_name from doc, ext where "
       "doc.doc_internal_no = ext.ext_internal_no and ext_type = HEXTORAW(RAWTOHEX('D')) and doc_internal_no < "
       "HEXTORAW(RAWTOHEX('00000200')) ORDER BY rs_doc_internal_no DESC) where rownum <= 3",
       true, "00000198,00000195,00000192"},
      // The sorted table is pinned too: SQLite may start from either, the order stays.
      {Dialect::kOracle,
       "select * from ( SELECT doc_internal_no from doc, ext where doc.doc_internal_no = ext.ext_internal_no and "
       "ext_type = HEXTORAW(RAWTOHEX('D')) and doc_name = HEXTORAW(RAWTOHEX('N2')) ORDER BY doc_internal_no) "
       "where rownum <= 3",
       false, "00000009,00000030,00000051"},
      // SQL Server compares texts without regard to case or trailing blanks: equal is not the same.
      {Dialect::kSqlServer,
       "SELECT TOP 3 doc_internal_no from doc, ext where doc.doc_internal_no = ext.ext_internal_no and ext_type = "
       "'D' ORDER BY doc_internal_no",
       false, "00000003,00000006,00000009"},
  };
  for (const Case& c : cases) {
    Database db(path.string(), c.dialect);
    const std::string sql = db.Translated(c.statement);
    EXPECT_EQ(sql.find("ORDER BY ext.ext_internal_no") != std::string::npos, c.through_ext) << sql;
    if (c.through_ext) {
      const std::string plan = Joined(Column(db.handle(), "EXPLAIN QUERY PLAN " + sql, 3));
      EXPECT_NE(plan.find("INDEX ext_key_type"), std::string::npos) << plan;
      EXPECT_EQ(plan.find("FOR ORDER BY"), std::string::npos) << plan;
    }
    EXPECT_EQ(Joined(Column(db.handle(), sql, 0)), c.rows) << sql;
  }
  fs::remove(path);
}

}  // namespace
}  // namespace nw::sql
