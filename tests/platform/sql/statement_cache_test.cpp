// Prepared statements kept per database: the same text gets the same statement back from
// its first row, a statement a query is still stepping is never handed out twice, a schema
// changed between two runs is seen, and the number kept stays bounded.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/sql/database.h"
#include "platform/sql/error.h"

namespace nw::sql {
namespace {

namespace fs = std::filesystem;

// Gives each test its own database file, named by process id and test name, with three rows in
// item and one connection, db_, whose kept statements are under test.
class StatementCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = fs::temp_directory_path() / ("nw_sql_cache_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".sqlite");
    fs::remove(path_);
    db_ = std::make_unique<Database>(path_.string(), Dialect::kSqlServer, Database::OpenMode::kCreate);
    db_->ExecuteNative(
        "CREATE TABLE item (id INTEGER, name CHARTEXT(10));"
        "INSERT INTO item VALUES (1, 'a'), (2, 'b'), (3, 'c');");
  }
  void TearDown() override {
    // The connection, with the statements it keeps, has to be closed before its file is removed.
    db_.reset();
    fs::remove(path_);
  }

  // Reads the row the query stands on, so it is valid only after a Step that returned true. SQLite
  // turns numbers into text here: the row (1, 'a') gives "1,a".
  static std::string Row(const Query& query) {
    std::string row;
    for (int i = 0; i < query.column_count(); ++i) {
      auto text = reinterpret_cast<const char*>(sqlite3_column_text(query.statement(), i));
      row += (i ? "," : "") + std::string(text ? text : "NULL");
    }
    return row;
  }

  // Runs the text to its end and gives the statement back when query goes out of scope on return.
  // The pointer stored in used is therefore good only for comparing identity, not for stepping.
  std::vector<std::string> Rows(const std::string& sql, sqlite3_stmt** used = nullptr) {
    auto query = db_->Prepare(sql);
    std::vector<std::string> rows;
    while (query->Step()) rows.push_back(Row(*query));
    query->Finish();
    if (used) *used = query->statement();
    return rows;
  }

  // Walks SQLite's own list of statements not yet finalized on this connection, so it counts kept
  // ones, ones in use and the transaction statements alike.
  int LiveStatements() const {
    int n = 0;
    for (sqlite3_stmt* s = sqlite3_next_stmt(db_->handle(), nullptr); s; s = sqlite3_next_stmt(db_->handle(), s)) ++n;
    return n;
  }

  fs::path path_;
  std::unique_ptr<Database> db_;
};

TEST_F(StatementCacheTest, SameTextReusesTheStatementFromItsFirstRowAndWritesStillCommit) {
  const std::string select = "SELECT id FROM item ORDER BY id";
  sqlite3_stmt* first = nullptr;
  {
    auto abandoned = db_->Prepare(select);  // stepped once, never finished
    ASSERT_TRUE(abandoned->Step());
    first = abandoned->statement();
  }
  sqlite3_stmt* again = nullptr;
  // The abandoned query had already read row 1. Without a reset the reused statement would go on
  // with row 2, and the result would lack "1".
  EXPECT_EQ(Rows(select, &again), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(again, first);

  // The second pass repeats the same text, so a reused INSERT has to run and commit again, not
  // just return.
  for (int i = 0; i < 2; ++i) {
    auto insert = db_->Prepare("INSERT INTO item VALUES (4, 'd')");
    EXPECT_FALSE(insert->Step());
    insert->Finish();
  }
  {
    auto failed = db_->Prepare("INSERT INTO item VALUES (5, 'e')");  // left without Finish: not kept
    EXPECT_FALSE(failed->Step());
  }
  // Three rows from SetUp and two finished inserts make 5; the unfinished insert would have made
  // it 6.
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM item"), (std::vector<std::string>{"5"}));
  EXPECT_TRUE(sqlite3_get_autocommit(db_->handle()));
}

TEST_F(StatementCacheTest, AStatementStillSteppedIsNotHandedOutTwice) {
  const std::string select = "SELECT id FROM item ORDER BY id";
  // Fills the cache first, so that live already includes the one kept statement for this text.
  Rows(select);  // now kept
  const int live = LiveStatements();
  sqlite3_stmt* outer_stmt = nullptr;
  sqlite3_stmt* inner_stmt = nullptr;
  {
    auto outer = db_->Prepare(select);
    outer_stmt = outer->statement();
    ASSERT_TRUE(outer->Step());
    EXPECT_EQ(Row(*outer), "1");
    // A full run of the same text while outer stands on row 1. Outer must then go on with row 2,
    // which it could not do if both shared one statement.
    EXPECT_EQ(Rows(select, &inner_stmt), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_NE(inner_stmt, outer_stmt);
    ASSERT_TRUE(outer->Step());
    EXPECT_EQ(Row(*outer), "2");
    ASSERT_TRUE(outer->Step());
    EXPECT_EQ(Row(*outer), "3");
    EXPECT_FALSE(outer->Step());
    outer->Finish();
  }
  // Both back: one is kept, the other let go.
  EXPECT_EQ(LiveStatements(), live);
  sqlite3_stmt* next = nullptr;
  EXPECT_EQ(Rows(select, &next), (std::vector<std::string>{"1", "2", "3"}));
  // Either of the two may be the one kept; the test only requires that no third one is prepared.
  EXPECT_TRUE(next == outer_stmt || next == inner_stmt);
}

TEST_F(StatementCacheTest, ATableDroppedOrCreatedBetweenTwoRunsIsSeen) {
  const std::string select = "SELECT * FROM item ORDER BY id";
  EXPECT_EQ(Rows(select), (std::vector<std::string>{"1,a", "2,b", "3,c"}));

  Database other(path_.string(), Dialect::kSqlServer);  // another connection changes the schema
  other.ExecuteNative("DROP TABLE item");
  EXPECT_THROW(db_->Prepare(select), Error);
  // The failed Prepare must not leave a transaction open, which could also block the schema change
  // the other connection makes next.
  EXPECT_TRUE(sqlite3_get_autocommit(db_->handle()));

  other.ExecuteNative("CREATE TABLE item (id INTEGER, name CHARTEXT(10), size INTEGER);"
                      "INSERT INTO item VALUES (7, 'x', 9);");
  // The star was expanded to two columns when the statement was first prepared; three columns here
  // prove it was prepared anew.
  EXPECT_EQ(Rows(select), (std::vector<std::string>{"7,x,9"}));

  db_->ExecuteNative("DROP TABLE item; CREATE TABLE item (id INTEGER); INSERT INTO item VALUES (8);");
  EXPECT_EQ(Rows(select), (std::vector<std::string>{"8"}));
}

TEST_F(StatementCacheTest, ResultColumnNamesAndTypesFollowASchemaChange) {
  using Columns = std::vector<std::pair<std::string, ColumnKind>>;
  auto columns = [&] {
    // Names and types are read without a Step. SQLite prepares a stale statement again only when
    // it is stepped, so Prepare itself has to notice the changed schema.
    auto query = db_->Prepare("SELECT * FROM item");
    Columns out;
    for (int i = 0; i < query->column_count(); ++i)
      out.emplace_back(query->column_name(i), query->declared_type(i).kind);
    query->Finish();
    return out;
  };
  EXPECT_EQ(columns(), (Columns{{"id", ColumnKind::kInteger}, {"name", ColumnKind::kText}}));
  EXPECT_EQ(columns(), (Columns{{"id", ColumnKind::kInteger}, {"name", ColumnKind::kText}}));  // kept

  Database other(path_.string(), Dialect::kSqlServer);
  other.ExecuteNative("DROP TABLE item; CREATE TABLE item (id CHARTEXT(4), Label INTEGER);");
  EXPECT_EQ(columns(), (Columns{{"id", ColumnKind::kText}, {"Label", ColumnKind::kInteger}}));
}

TEST_F(StatementCacheTest, ManyDistinctTextsKeepABoundedNumber) {
  // Each round runs one of three recurring texts (ids 1, 2, 3) and one new text, 303 distinct
  // texts in total.
  for (int i = 0; i < 300; ++i) {
    EXPECT_EQ(Rows("SELECT id FROM item WHERE id = " + std::to_string(i % 3 + 1)).size(), 1u);
    EXPECT_EQ(Rows("SELECT " + std::to_string(i) + " FROM item WHERE id = 1"),
              (std::vector<std::string>{std::to_string(i)}));
  }
  EXPECT_LE(LiveStatements(), 100);
}

TEST_F(StatementCacheTest, TheStatementIdleLongestIsDroppedFirst) {
  auto text = [](int i) { return "SELECT " + std::to_string(i) + " FROM item WHERE id = 1"; };
  sqlite3_stmt* first = nullptr;
  sqlite3_stmt* again = nullptr;
  Rows(text(0), &first);
  // Texts 0 to 63 fill the 64 places, with text 0 the oldest.
  for (int i = 1; i < 64; ++i) Rows(text(i));
  Rows(text(0));   // used again: now text 1 has been idle longest
  Rows(text(64));  // one more than are kept
  Rows(text(0), &again);
  // Text 64 had to push out text 1. Had the order of first use decided, text 0 would have gone and
  // been prepared again.
  EXPECT_EQ(again, first);
  EXPECT_EQ(LiveStatements(), 64 + 5);  // the kept ones and the transaction statements
}

}  // namespace
}  // namespace nw::sql
