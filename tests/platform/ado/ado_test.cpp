// The data-access objects on a real SQLite file opened through both providers.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <chrono>
#include <thread>

#include "automation/dates.h"
#include "calvexinary/connection.h"
#include "calvexinary/error.h"
#include "calvexinary/object.h"
#include "calvexinary/rdo.h"
#include "calvexinary/recordset.h"
#include "platform/ado/data_source.h"
#include "platform/ado/errors.h"
#include "platform/ado/statement_log.h"
#include "platform/sql/database.h"
#include "platform/sql/read_stop.h"
#include "support/child_report.h"
#include "support/fault_vfs.h"
#include "support/small_stack.h"

namespace nw::ado {
namespace {

namespace fs = std::filesystem;

// Both strings name the data source quorvix4 and differ in the provider alone, so a test that
// opens both compares how each dialect sees the same rows. The loops below hand these very
// pointers around, which is why `provider == kSqlServer` may compare addresses; a copy of the text
// would not match.
const char* kSqlServer = "Provider=MSDASQL.1;Persist Security Info=False;User ID=quorvix;Password=s3cr3t-Pw;Data Source=quorvix4";
const char* kOracle = "Provider=MSDAORA.1;Persist Security Info=False;User ID=quorvix;Password=s3cr3t-Pw;Data Source=quorvix4";

// The three rows cover the cases the tests need: S1 has an empty text, S2 has NULLs, S3 has the
// date whose value is zero. The keys are written at their full 20 characters, while RC1 is shorter
// than its CHARTEXT(10) column; tests use that to tell an untouched value from one written through
// a provider.
const char* kSchema = R"(
CREATE TABLE std_space (space_no KEYTEXT(20), space_rc_no CHARTEXT(10), space_floor CHARTEXT(4),
                        bookmark INTEGER PRIMARY KEY, space_made DATETEXT, space_ratio REAL);
INSERT INTO std_space VALUES ('S1                  ', 'RC1', '', 1, '2003-01-15 14:30:00', 0.5);
INSERT INTO std_space VALUES ('S2                  ', NULL, '2', 2, NULL, NULL);
INSERT INTO std_space VALUES ('S3                  ', 'RC3', '3', 3, '1899-12-30 00:00:00', 2);
CREATE TABLE std_ao (ao_no KEYTEXT(10), ao_name CHARTEXT(30));
INSERT INTO std_ao VALUES ('A1        ', 'Smith');
)";

// Gives each test its own application directory holding a freshly built quorvix4.sqlite, found
// through NW_APP_PATH. Tests may therefore change rows, mappings and environment variables without
// affecting one another.
class AdoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process number and the test's name keep test processes that run side by side apart. The
    // path is fixed here, before a test forks, so children work on the same file as their parent.
    dir_ = fs::temp_directory_path() / ("nw_ado_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an interrupted run with the same process number may have left; otherwise CREATE
    // TABLE would meet existing tables.
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "data");
    ::setenv("NW_APP_PATH", dir_.c_str(), 1);
    ::unsetenv("NW_DATASOURCES");
    // This handle is local to SetUp and is gone before the test body opens the file through a
    // provider.
    sql::Database db((dir_ / "data" / "quorvix4.sqlite").string(), sql::Dialect::kSqlServer,
                     sql::Database::OpenMode::kCreate);
    // Text goes in just as the schema writes it, without the padding an update through a
    // Connection applies: RC1 stays three characters long here, while a later update to Y reads
    // back as ten.
    db.ExecuteNative(kSchema);
  }
  // Tests set NW_DATASOURCES themselves, so it is cleared here too; left set, it would point a
  // later test of this process at a removed directory.
  void TearDown() override {
    ::unsetenv("NW_APP_PATH");
    ::unsetenv("NW_DATASOURCES");
    fs::remove_all(dir_);
  }

  // Errors are left to the caller, so a test can wrap the whole call in ErrorOf to examine a
  // failed open.
  static std::shared_ptr<Connection> Open(const char* connection_string) {
    auto conn = std::make_shared<Connection>();
    conn->Open(connection_string, "", "", -1);
    return conn;
  }

  // The cursor location is set before Open. With a client cursor the rows are held by the
  // recordset, so callers can chain Collect on the temporary result or read on after the
  // connection has closed.
  static std::shared_ptr<Recordset> Query(const std::shared_ptr<Connection>& conn, const std::string& sql) {
    auto rs = std::make_shared<Recordset>();
    rs->SetCursorLocation(kUseClient);
    rs->Open(sql, conn, kCursorStatic, kLockReadOnly, -1);
    return rs;
  }

  // The error number a call raises, 0 when it raises none.
  template <class F>
  static ComError ErrorOf(F&& f) {
    // Only ComError is turned into a result; an exception of another type leaves the helper and
    // fails the test. The whole error is returned, so that the source and the description can be
    // checked along with the number.
    try {
      f();
    } catch (const ComError& e) {
      return e;
    }
    // Number 0 stands for success, so callers tell "did not raise" from an error by the number
    // alone.
    return ComError(0, "", "");
  }

  fs::path dir_;
};

// Text and Raw wrap the same characters as different Variant types, a String and an array of
// bytes. The expectations below use the two to say which type a column must come back as, not just
// which characters.
Variant Text(const char* s) { return Variant(std::string(s)); }
Variant Raw(const std::string& s) { return Variant(Bytes(s.begin(), s.end())); }

TEST_F(AdoTest, BothDialectsOnOneFileTypeTheirColumns) {
  auto ss = Open(kSqlServer);
  auto ora = Open(kOracle);
  // Each case names a connection, a statement and the Variant expected in the first column of its
  // first row. Running near-identical statements on `ss` and `ora` shows where the dialects part,
  // such as space_rc_no: a String on one, bytes on the other.
  struct Case {
    std::shared_ptr<Connection> conn;
    const char* sql;
    Variant expected;
  } cases[] = {
      // Keys are bytes in both dialects; texts are Strings on SQL Server, RAW on Oracle.
      {ss, "select space_no from std_space where bookmark = 1", Raw("S1                  ")},
      {ora, "select space_no from std_space where bookmark = 1", Raw("S1                  ")},
      {ss, "select space_rc_no from std_space where bookmark = 1", Text("RC1")},
      {ora, "select space_rc_no from std_space where bookmark = 1", Raw("RC1")},
      // Computed columns are Strings.
      {ss, "select CONVERT(char(20),space_no) as space_no from std_space where bookmark = 1", Text("S1                  ")},
      {ora, "select HEXTOCHAR(RAWTOHEX(space_no)) as space_no from std_space where bookmark = 1", Text("S1                  ")},
      // Dates, numbers and NULL.
      {ss, "select space_made from std_space where bookmark = 1", Variant(MakeDate(2003, 1, 15, 14, 30, 0))},
      {ora, "select space_made from std_space where bookmark = 3", Variant(Date{0})},
      {ss, "select bookmark from std_space where bookmark = 3", Variant(int32_t{3})},
      {ss, "select space_ratio from std_space where bookmark = 1", Variant(0.5)},
      {ss, "select count(*) from std_space", Variant(int32_t{3})},
      {ora, "select count(*) from std_space", Variant(int32_t{3})},
      {ss, "select space_rc_no from std_space where bookmark = 2", Variant::Null()},
      {ora, "select space_made from std_space where bookmark = 2", Variant::Null()},
      // A computed date stays a date.
      {ss, "select convert(datetime, '2003-01-15') as d", Variant(MakeDate(2003, 1, 15))},
      {ora, "select to_date('15-Jan-2003') from std_ao", Variant(MakeDate(2003, 1, 15))},
      // A column's maximum or minimum keeps the column's type; an expression's does not.
      {ss, "select max(space_no) as m from std_space", Raw("S3                  ")},
      {ora, "select min(space_no) from std_space", Raw("S1                  ")},
      {ss, "select max(space_rc_no) as m from std_space", Text("RC3")},
      {ora, "select max(space_rc_no) as m from std_space", Raw("RC3")},
      {ora, "select max(space_made) as m from std_space", Variant(MakeDate(2003, 1, 15, 14, 30, 0))},
      {ss, "select max(bookmark) from std_space", Variant(int32_t{3})},
      {ora, "select HEXTOCHAR(RAWTOHEX(max(space_rc_no))) as m from std_space", Text("RC3")},
      // Oracle has no empty text.
      {ss, "select space_floor from std_space where bookmark = 1", Text("")},
      {ora, "select space_floor from std_space where bookmark = 1", Variant::Null()},
  };
  for (const auto& c : cases) {
    auto rs = Query(c.conn, c.sql);
    // Collect raises an error when there is no current row, so a statement that finds nothing must
    // stop here, with its text shown.
    ASSERT_FALSE(rs->Eof()) << c.sql;
    Variant v = rs->Collect(Variant(int32_t{0}));
    EXPECT_EQ(v, c.expected) << c.sql << " gave " << v.typeName();
  }
}

TEST_F(AdoTest, ADialectMismatchFailsAsTheServerWould) {
  auto ss = Open(kSqlServer);
  auto ora = Open(kOracle);
  // Both connections read the same SQLite file, so the refusal has to come from the dialect:
  // HEXTOCHAR belongs to Oracle, TOP to SQL Server. The error's source must name the provider that
  // refused.
  ComError e = ErrorOf([&] { Query(ss, "select HEXTOCHAR(RAWTOHEX(space_no)) from std_space"); });
  EXPECT_EQ(e.number(), kErrInCommand);
  EXPECT_EQ(e.source(), ProviderSource(sql::Dialect::kSqlServer));
  EXPECT_NE(e.description().find("HEXTOCHAR"), std::string::npos);
  e = ErrorOf([&] { Query(ora, "select TOP 1 space_no from std_space"); });
  EXPECT_EQ(e.number(), kErrInCommand);
  EXPECT_EQ(e.source(), ProviderSource(sql::Dialect::kOracle));
  e = ErrorOf([&] { Query(ss, "select no_column from std_space"); });
  EXPECT_EQ(e.number(), kErrInCommand);
  EXPECT_NE(e.description().find("no_column"), std::string::npos);
}

TEST_F(AdoTest, FieldsMatchNamesIgnoringCaseAndTheFirstDuplicateWins) {
  auto ss = Open(kSqlServer);
  // The join has no condition, but std_ao holds one row and bookmark picks one of std_space, so
  // the result is a single row. Columns 2 and 3 are named DUP and dup, which are equal once case
  // is ignored.
  auto rs = Query(ss,
                  "select convert(char(3), s.space_rc_no) as Conf_key, s.bookmark, a.ao_name as DUP, "
                  "s.space_rc_no as dup from std_space s, std_ao a where s.bookmark = 1");
  auto fields = rs->Fields();
  EXPECT_EQ(fields->Count(), 4);
  EXPECT_EQ(fields->Item(Text("CONF_KEY"))->Value(), Text("RC1"));
  EXPECT_EQ(fields->Item(Text("BookMark"))->Value(), Variant(int32_t{1}));
  EXPECT_EQ(fields->Item(Text("dup"))->Value(), Text("Smith"));
  // Name gives the column's own spelling, not the one it was asked for by, which also proves that
  // column 2 was found and not column 3.
  EXPECT_EQ(fields->Item(Text("dup"))->Name(), "DUP");
  EXPECT_EQ(fields->Item(Variant(int16_t{3}))->Value(), Text("RC1"));
  EXPECT_EQ(ErrorOf([&] { fields->Item(Text("missing")); }).number(), kErrItemNotFound);
  // Ordinals run from 0 to 3 here, so 4 is the first past the end and -1 the first before the
  // start; both count as a missing item, like an unknown name.
  EXPECT_EQ(ErrorOf([&] { fields->Item(Variant(int32_t{4})); }).number(), kErrItemNotFound);
  EXPECT_EQ(ErrorOf([&] { fields->Item(Variant(int32_t{-1})); }).number(), kErrItemNotFound);
}

TEST_F(AdoTest, NavigationAndReadsAtTheEnd) {
  auto ss = Open(kSqlServer);
  auto rs = Query(ss, "select bookmark from std_space order by bookmark");
  // The Field is fetched once and read again after every move, so the test would notice a Field
  // that kept the value of the row it was taken on.
  auto field = rs->Fields()->Item(Variant(int32_t{0}));
  EXPECT_FALSE(rs->Bof());
  EXPECT_EQ(rs->RecordCount(), 3);
  EXPECT_EQ(field->Value(), Variant(int32_t{1}));
  rs->MoveNext();
  EXPECT_EQ(field->Value(), Variant(int32_t{2}));  // a Field follows the current row
  // From row 2 the first of these moves reaches row 3 and the second passes the last row. Eof is a
  // position of its own, reached without an error; only reading or moving on from it raises one.
  rs->MoveNext();
  rs->MoveNext();
  EXPECT_TRUE(rs->Eof());
  ComError e = ErrorOf([&] { field->Value(); });
  EXPECT_EQ(e.number(), kErrNoCurrentRecord);
  EXPECT_EQ(e.source(), "ADODB.Field");
  EXPECT_EQ(ErrorOf([&] { rs->MoveNext(); }).number(), kErrNoCurrentRecord);
  // Going back to the start from Eof is allowed when there are rows. On the empty recordset below
  // the same call fails, as there is no first row to go to.
  rs->MoveFirst();
  EXPECT_EQ(field->Value(), Variant(int32_t{1}));

  // With no rows, Bof and Eof are true together, and anything that needs a current row raises the
  // same error number.
  auto empty = Query(ss, "select bookmark from std_space where bookmark = 99");
  EXPECT_TRUE(empty->Eof());
  EXPECT_TRUE(empty->Bof());
  EXPECT_EQ(ErrorOf([&] { empty->Collect(Text("bookmark")); }).number(), kErrNoCurrentRecord);
  EXPECT_EQ(ErrorOf([&] { empty->MoveFirst(); }).number(), kErrNoCurrentRecord);
  EXPECT_EQ(ErrorOf([&] { empty->GetRows(); }).number(), kErrNoCurrentRecord);
}

TEST_F(AdoTest, GetRowsIsColumnByRowFromTheCurrentRow) {
  auto ss = Open(kSqlServer);
  auto rs = Query(ss, "select bookmark, convert(char(2), space_no) from std_space order by bookmark");
  // Leaves row 1 before the call, so that GetRows has to begin at the current row: rows 2 and 3
  // come back, not all three.
  rs->MoveNext();
  Variant rows = rs->GetRows();
  const SafeArray& a = rows.array();
  ASSERT_EQ(a.dims(), 2);
  EXPECT_EQ(a.lbound(1), 0);
  // The first dimension counts columns and the second rows. Both upper bounds are 1 here, so the
  // bounds can't show a swap of the two; the elements can, since {0, 0} must be the bookmark 2 and
  // {1, 1} the text S3.
  EXPECT_EQ(a.ubound(1), 1);
  EXPECT_EQ(a.ubound(2), 1);
  EXPECT_EQ(a.at({0, 0}), Variant(int32_t{2}));
  EXPECT_EQ(a.at({1, 1}), Text("S3"));
  // GetRows moves past the rows it takes, so after taking the rest the recordset stands at the
  // end.
  EXPECT_TRUE(rs->Eof());
}

TEST_F(AdoTest, CursorsLimitsAndWrites) {
  auto ss = Open(kSqlServer);
  auto limited = std::make_shared<Recordset>();
  limited->SetCursorLocation(kUseClient);
  // The table has three rows, so a count of 2 shows that the limit was applied. It must be set
  // before Open; on an open recordset the setter raises an error.
  limited->SetMaxRecords(2);
  limited->Open("select bookmark from std_space", ss, kCursorStatic, kLockReadOnly, -1);
  EXPECT_EQ(limited->RecordCount(), 2);
  EXPECT_EQ(ErrorOf([&] { limited->SetMaxRecords(5); }).number(), kErrObjectOpen);

  // A server-side static cursor counts its rows; the forward-only one of Execute does not.
  auto server = std::make_shared<Recordset>();
  server->Open("select bookmark from std_space", ss, kCursorStatic, kLockReadOnly, -1);
  EXPECT_EQ(server->RecordCount(), 3);
  auto executed = ss->Execute("select bookmark from std_space", nullptr, -1);
  // A count of -1 means that the number of rows is not known, not that there are none: Eof is
  // still false. Code that loops must therefore test Eof and not the count.
  EXPECT_EQ(executed->RecordCount(), -1);
  EXPECT_FALSE(executed->Eof());

  int32_t affected = 0;
  // Bookmarks 2 and 3 match, hence 2 rows affected. Execute still returns a recordset object for a
  // write, but a closed one, so its State must be looked at before rows are read.
  auto none = ss->Execute("update std_space set space_rc_no = 'X' where bookmark > 1", &affected, -1);
  EXPECT_EQ(affected, 2);
  EXPECT_EQ(none->State(), kStateClosed);
  // An update opened as a recordset runs and leaves it closed.
  auto update = std::make_shared<Recordset>();
  update->Open("update std_space set space_rc_no = 'Y' where bookmark = 1", ss, kCursorStatic, kLockReadOnly, -1);
  EXPECT_EQ(update->State(), kStateClosed);
  // SQL Server pads what it stores in a char(n) column.
  EXPECT_EQ(Query(ss, "select space_rc_no from std_space where bookmark = 1")->Collect(Variant(int32_t{0})),
            Text("Y         "));

  // The same object reopens on a new source once closed.
  server->Close();
  server->Open("select count(*) from std_ao", ss, kCursorStatic, kLockReadOnly, -1);
  EXPECT_EQ(server->Collect(Variant(int32_t{0})), Variant(int32_t{1}));
}

// Returns an empty string for n = 0, which nested() relies on for a single level. n must not be
// negative, because the cast to size_t would ask reserve for an enormous length.
std::string Repeat(std::string_view piece, int n) {
  std::string out;
  out.reserve(piece.size() * static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) out += piece;
  return out;
}

// Statements that nest beyond what the servers take, as a hostile page may send them:
// a provider error each, on a worker's small stack too, never a crash.
TEST_F(AdoTest, NestingBeyondTheLimitIsAProviderError) {
  // Each entry nests through another construct: parentheses, operator chains, NOT, unary minus,
  // function calls, sub-selects in WHERE and in FROM, and unions. The minus signs are kept apart
  // by a space because two together start an SQL comment. The last two entries lie just past the
  // limit: 100 additions and 500 added unions fail, where 90 and 499 run below.
  const std::vector<std::string> statements = {
      "select " + Repeat("(", 10000) + "1" + Repeat(")", 10000),
      "select 1" + Repeat(" + 1", 5000),
      "select 1 from std_ao where ao_name = ''" + Repeat(" + 'x'", 5000),
      "select 1 from std_ao where " + Repeat("NOT ", 5000) + "1 = 1",
      "select " + Repeat("- ", 5000) + "1",
      "select " + Repeat("abs(", 2000) + "1" + Repeat(")", 2000),
      "select 1 from std_ao where " + Repeat("1 = (select ", 2000) + "1" + Repeat(")", 2000),
      "select * from " + Repeat("(select * from ", 2000) + "std_ao" + Repeat(") t", 2000),
      "select 1" + Repeat(" * (1 + 1", 300) + Repeat(")", 300),
      "select 1" + Repeat(" + 1", 100),
      "select 1" + Repeat(" union all select 1", 500),
  };
  for (const char* provider : {kSqlServer, kOracle}) {
    const char* text = provider == kSqlServer ? "Some part of your SQL statement is nested too deeply"
                                              : "The statement is nested too deeply";
    // The check opens its own connection on each run, so the plain run and the small-stack run
    // share no connection.
    auto check = [&] {
      auto conn = Open(provider);
      for (const auto& sql : statements) {
        ComError e = ErrorOf([&] { conn->Execute(sql); });
        EXPECT_EQ(e.number(), kErrInCommand) << sql.substr(0, 40);
        EXPECT_NE(e.description().find(text), std::string::npos) << e.description() << " " << sql.substr(0, 40);
      }
    };
    check();
    test::RunOnSmallStack(check);
    // Within the limit the same shapes run.
    auto conn = Open(provider);
    EXPECT_EQ(Query(conn, "select " + Repeat("(", 30) + "2" + Repeat(")", 30))->Collect(Variant(int32_t{0})),
              Variant(int32_t{2}));
    // 1 plus ninety more ones makes 91. The union after it has its first select and 499 added
    // ones, so it counts 500 rows.
    EXPECT_EQ(Query(conn, "select 1" + Repeat(" + 1", 90))->Collect(Variant(int32_t{0})), Variant(int32_t{91}));
    EXPECT_EQ(Query(conn, "select count(*) from (select 1 as n" + Repeat(" union all select 1", 499) + ") t")
                  ->Collect(Variant(int32_t{0})),
              Variant(int32_t{500}));
  }
}

// Sub-selects nest 32 deep on both engines, as on SQL Server, though SQLite's parser holds
// eight or nine: the provider writes the self-contained ones ahead of the statement. Deeper
// ones, and deep ones that each name a column of the query around them (past eight), fail
// with the dialect's own text, never the engine's.
TEST_F(AdoTest, ThirtyTwoNestedSubselectsRun) {
  // levels sub-selects, each (when correlated) naming the bookmark of the one around it; the
  // innermost finds S2.
  auto nested = [](int levels, bool correlated) {
    // The loop opens levels - 1 sub-selects and leaves their parentheses open; the last one is
    // added complete, and Repeat then closes the rest. With levels = 1 the loop does not run and
    // the one sub-select stands alone. The outer query counts the rows whose space_no is S2's,
    // which is 1 at any depth.
    std::string sql = "select count(*) from std_space s0 where space_no";
    for (int i = 1; i < levels; ++i) {
      sql += " in (select space_no from std_space s" + std::to_string(i) + " where ";
      if (correlated) sql += "s" + std::to_string(i) + ".bookmark = s" + std::to_string(i - 1) + ".bookmark and ";
      sql += "space_no";
    }
    return sql + " in (select space_no from std_space where bookmark = 2)" + Repeat(")", levels - 1);
  };
  for (const char* provider : {kSqlServer, kOracle}) {
    SCOPED_TRACE(provider);
    const char* text = provider == kSqlServer ? "Some part of your SQL statement is nested too deeply"
                                              : "The statement is nested too deeply";
    auto conn = Open(provider);
    // 8 and 9 lie on either side of what the engine's parser may hold by itself, and 32 is the
    // deepest that must run.
    for (int levels : {1, 8, 9, 12, 20, 32}) {
      SCOPED_TRACE(levels);
      EXPECT_EQ(Query(conn, nested(levels, false))->Collect(Variant(int32_t{0})), Variant(int32_t{1}));
      // NOT IN written ahead too.
      std::string not_in = nested(levels, false);
      // Only the first " in " is replaced, the one of the outermost query, so the answer turns
      // from S2 alone into the other two of the three rows. The key column holds no NULL, which
      // would otherwise make NOT IN match nothing.
      not_in.replace(not_in.find(" in "), 4, " not in ");
      EXPECT_EQ(Query(conn, not_in)->Collect(Variant(int32_t{0})), Variant(int32_t{2}));
    }
    // levels EXISTS sub-selects, each naming the bookmark of the one around it.
    auto exists = [](int levels) {
      // Each level ends in "and", which takes the next level's EXISTS as its right side; the
      // innermost takes 1 = 1 instead. Every row finds itself at each level by its bookmark, so
      // all three are counted.
      std::string sql = "select count(*) from std_space s0 where";
      for (int i = 1; i <= levels; ++i) {
        sql += " exists (select 1 from std_space s" + std::to_string(i) + " where s" + std::to_string(i) +
               ".bookmark = s" + std::to_string(i - 1) + ".bookmark and";
      }
      return sql + " 1 = 1" + Repeat(")", levels);
    };
    EXPECT_EQ(Query(conn, nested(6, true))->Collect(Variant(int32_t{0})), Variant(int32_t{1}));
    // Eight correlated levels are the most that run, since a sub-select that names the query
    // around it can't be worked out ahead of it. The list below therefore has 9 correlated levels
    // failing where 9 self-contained ones pass, and 33 as the first self-contained depth to fail.
    EXPECT_EQ(Query(conn, nested(8, true))->Collect(Variant(int32_t{0})), Variant(int32_t{1}));
    EXPECT_EQ(Query(conn, exists(8))->Collect(Variant(int32_t{0})), Variant(int32_t{3}));
    for (const std::string& sql : {nested(33, false), nested(32, true), nested(9, true), exists(9)}) {
      ComError e = ErrorOf([&] { conn->Execute(sql); });
      EXPECT_EQ(e.number(), kErrInCommand);
      EXPECT_NE(e.description().find(text), std::string::npos) << e.description();
    }
  }
}

// AND and OR chains are one level however long, and run on the engine.
TEST_F(AdoTest, LongAndOrChainsRun) {
  std::string ors;
  // Multiples of 3 are written as 0, which no row has, so the list runs 0, 1, 2, 0, 4, 5 and so
  // on. Bookmarks 1 and 2 match and 3 does not: the count is 2, and a chain wrongly taken as true
  // for every row would give 3.
  for (int i = 0; i < 2000; ++i) ors += (i ? " OR bookmark = " : "bookmark = ") + std::to_string(i % 3 == 0 ? 0 : i);
  for (const char* provider : {kSqlServer, kOracle}) {
    auto run = [&] {
      auto conn = Open(provider);
      EXPECT_EQ(Query(conn, "select count(*) from std_space where " + ors)->Collect(Variant(int32_t{0})),
                Variant(int32_t{2}));
      // Bookmark 2 is shut out two thousand times over, leaving rows 1 and 3.
      EXPECT_EQ(Query(conn, "select count(*) from std_space where bookmark > 0" + Repeat(" AND bookmark <> 2", 2000))
                    ->Collect(Variant(int32_t{0})),
                Variant(int32_t{2}));
    };
    run();
    test::RunOnSmallStack(run);
  }
}

// Writers in several processes at once: each write waits its turn within the busy timeout,
// none fails, and no update is lost.
TEST_F(AdoTest, ConcurrentWritersInProcessesWaitTheirTurn) {
  constexpr int kProcesses = 4;
  constexpr int kUpdates = 25;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    // The parent opens no connection in this test before the forks, because an SQLite connection
    // must not be carried into a child process. Each child opens its own, and the parent opens one
    // only after all of them have ended.
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int failures = 0;
      try {
        auto conn = Open(p % 2 ? kOracle : kSqlServer);
        for (int i = 0; i < kUpdates; ++i) {
          try {
            // The sum is worked out inside the one statement, so two processes can't both start
            // from the same old value; 4 processes with 25 updates each must bring 0.5 to exactly
            // 100.5.
            conn->Execute("update std_space set space_ratio = space_ratio + 1 where bookmark = 1");
          } catch (const ComError&) {
            ++failures;
          }
        }
      } catch (...) {
        // A child that could not even open the connection counts all its updates as failed. The
        // largest count, 25, fits in an exit status, which carries only 0 to 255.
        failures = kUpdates;
      }
      ::_exit(failures);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // A child killed by a signal has no exit status to trust, so a normal end is checked first.
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "failed updates in one process";
  }
  auto conn = Open(kSqlServer);
  EXPECT_EQ(Query(conn, "select space_ratio from std_space where bookmark = 1")->Collect(Variant(int32_t{0})),
            Variant(0.5 + kProcesses * kUpdates));
}

// A writer waits for the connection that holds the write lock as long as CommandTimeout
// allows, then answers the provider's timeout error; the holder's work is untouched.
TEST_F(AdoTest, AWriterWaitsUpToTheCommandTimeout) {
  auto writer = Open(kSqlServer);
  auto floor = [&writer](int bookmark) {
    return Query(writer, "select space_floor from std_space where bookmark = " + std::to_string(bookmark))
        ->Collect(Variant(int32_t{0}));
  };
  const Variant before = floor(1);
  auto holder = Open(kSqlServer);
  // The transaction with its update holds the write lock until CommitTrans, which gives the other
  // connection something to wait for.
  holder->BeginTrans();
  holder->Execute("update std_space set space_floor = 'H' where bookmark = 1");
  EXPECT_EQ(writer->CommandTimeout(), 30);
  EXPECT_EQ(ErrorOf([&] { writer->SetCommandTimeout(-1); }).number(), kErrBadArguments);
  writer->SetCommandTimeout(1);
  const auto start = std::chrono::steady_clock::now();
  // The holder changed row 1 and this writes row 2, yet it must wait: the lock covers the whole
  // database, not a row.
  ComError e = ErrorOf([&] { writer->Execute("update std_space set space_floor = 'W' where bookmark = 2"); });
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(e.number(), kErrTimeout);
  EXPECT_EQ(e.description(), "Timeout expired");
  // The lower bound shows that the writer really waited and did not fail at once. The upper bound,
  // well under the default of 30 seconds, shows that the new timeout was the one used.
  EXPECT_GE(waited, std::chrono::seconds(1));
  EXPECT_LT(waited, std::chrono::seconds(10));
  EXPECT_EQ(floor(1), before);  // a reader does not wait for the writer, nor see its work
  holder->CommitTrans();
  writer->Execute("update std_space set space_floor = 'W' where bookmark = 2");
  EXPECT_EQ(floor(1), Variant("H   "));  // padded to the char(4) column
  EXPECT_EQ(floor(2), Variant("W   "));
}

// A full disk leaves no room for the shared-memory file WAL readers share: the data source is
// opened for reading only, reads go on and a write answers a provider error; nothing is lost,
// and with room again the next connection writes.
TEST_F(AdoTest, OnAFullDiskReadsGoOnAndWritesFail) {
  test::FaultyFiles disk;
  // The disk is full before the connection is opened, since it is at opening that the data source
  // falls back to reading only.
  disk.SetDiskFull(true);
  auto conn = Open(kSqlServer);
  EXPECT_EQ(Query(conn, "select space_rc_no from std_space where bookmark = 1")->Collect(Variant(int32_t{0})),
            Variant("RC1"));
  ComError e = ErrorOf([&] { conn->Execute("update std_space set space_rc_no = 'NEW' where bookmark = 1"); });
  EXPECT_EQ(e.number(), kErrInCommand);
  EXPECT_NE(e.description().find("readonly"), std::string::npos) << e.description();
  // The connection opened for reading only is closed first; the one opened after space returns is
  // the one expected to write.
  conn->Close();
  disk.SetDiskFull(false);
  conn = Open(kSqlServer);
  // The value is still the unpadded RC1 of the schema, so the refused update left no trace.
  EXPECT_EQ(Query(conn, "select space_rc_no from std_space where bookmark = 1")->Collect(Variant(int32_t{0})),
            Variant("RC1"));
  conn->Execute("update std_space set space_rc_no = 'NEW' where bookmark = 1");
  EXPECT_EQ(Query(conn, "select space_rc_no from std_space where bookmark = 1")->Collect(Variant(int32_t{0})),
            Variant("NEW       "));
}

// Each write or sync of the engine in turn fails: the statement is a provider error, its
// change is whole or absent, and the data source reads on.
TEST_F(AdoTest, StorageFaultsAreProviderErrors) {
  test::FaultyFiles faults;
  int points = 0;
  // Round n makes the nth write or sync fail. The loop ends with the first round in which the
  // fault is not reached, because by then each point the two statements pass through has failed
  // once.
  for (int n = 1;; ++n) {
    SCOPED_TRACE(n);
    auto conn = Open(kSqlServer);
    // Set after Open, so that the counting starts with the two statements and not with the opening
    // of the file.
    faults.FailAt(n);
    ComError update = ErrorOf([&] { conn->Execute("update std_space set space_rc_no = 'NEW', space_floor = '9' where bookmark = 1"); });
    ComError insert = ErrorOf([&] { conn->Execute("insert into std_ao (ao_no, ao_name) values ('A2        ', 'Jones')"); });
    // Whether the fault was reached is read while it is still set; it is then switched off, so
    // that the checks and the clean-up below run on working storage.
    const bool fired = faults.fired();
    faults.FailAt(0);
    for (const ComError& e : {update, insert}) {
      EXPECT_TRUE(e.number() == 0 || e.number() == kErrInCommand) << e.number() << " " << e.description();
    }
    // Both statements succeed exactly when no fault fired: a fault that no error reported would
    // break this, and so would an error without a fault.
    EXPECT_EQ(update.number() == 0 && insert.number() == 0, !fired);
    conn->Close();
    conn = Open(kSqlServer);
    auto row = Query(conn, "select space_rc_no, space_floor from std_space where bookmark = 1");
    const Variant rc = row->Collect(Variant(int32_t{0})), floor = row->Collect(Variant(int32_t{1}));
    // Either both columns hold the new values or the old text is there and the update reported an
    // error. The old text is unpadded in round 1 only, where it still comes from the schema; later
    // rounds read what the reset below wrote, padded to ten characters. New values together with
    // an error are accepted, as the change is then whole.
    EXPECT_TRUE((rc == Text("NEW       ") && floor == Text("9   ")) ||
                (rc == Text(n == 1 ? "RC1" : "RC1       ") && update.number() != 0));
    const Variant jones = Query(conn, "select count(*) from std_ao where ao_name = 'Jones'")->Collect(Variant(int32_t{0}));
    EXPECT_TRUE(jones == Variant(int32_t{1}) || (jones == Variant(int32_t{0}) && insert.number() != 0));
    // Puts the row back and removes the inserted one, so that the next round starts from the same
    // data.
    conn->Execute("update std_space set space_rc_no = 'RC1', space_floor = '' where bookmark = 1");
    conn->Execute("delete from std_ao where ao_name = 'Jones'");
    conn->Close();
    if (!fired) break;
    ++points;
  }
  // Without this the test would pass empty if no fault fired at all, since the loop would end in
  // its first round.
  EXPECT_GE(points, 4);
}

TEST_F(AdoTest, ClosedObjectsRefuseWork) {
  auto ss = Open(kSqlServer);
  EXPECT_EQ(ss->State(), kStateOpen);
  EXPECT_EQ(ErrorOf([&] { ss->Open(kSqlServer); }).number(), kErrObjectOpen);
  ss->Close();
  EXPECT_EQ(ss->State(), kStateClosed);
  EXPECT_EQ(ErrorOf([&] { ss->Close(); }).number(), kErrObjectClosed);
  EXPECT_EQ(ErrorOf([&] { ss->Execute("select 1"); }).number(), kErrObjectClosed);
  auto rs = std::make_shared<Recordset>();
  // A closed connection handed to a recordset is reported as an invalid connection, not as a
  // closed object; that second error is for calls on the closed object itself, as with rs below.
  ComError e = ErrorOf([&] { rs->Open("select 1", ss, kCursorStatic, kLockReadOnly, -1); });
  EXPECT_EQ(e.number(), kErrConnectionInvalid);
  EXPECT_EQ(rs->State(), kStateClosed);
  EXPECT_EQ(ErrorOf([&] { rs->Eof(); }).number(), kErrObjectClosed);
  EXPECT_EQ(ErrorOf([&] { rs->Close(); }).number(), kErrObjectClosed);
  EXPECT_EQ(ErrorOf([&] { rs->Fields(); }).number(), kErrObjectClosed);
  // A recordset read before the connection closed keeps its rows.
  auto conn = Open(kOracle);
  auto kept = Query(conn, "select bookmark from std_space where bookmark = 2");
  conn->Close();
  EXPECT_EQ(kept->Collect(Text("BOOKMARK")), Variant(int32_t{2}));
}

// Writes inside a transaction are kept on commit and undone on rollback, a failed statement
// included; other connections see nothing until the commit; misuse is a provider error.
TEST_F(AdoTest, TransactionsKeepOrUndoTheirWritesTogether) {
  for (const char* provider : {kSqlServer, kOracle}) {
    auto conn = Open(provider);
    auto other = Open(kSqlServer);
    auto ratio = [&](const std::shared_ptr<Connection>& c) {
      return Query(c, "select space_ratio from std_space where bookmark = 3")->Collect(Variant(int32_t{0}));
    };
    // Read through the connection under test before it begins, so the rollback can be compared
    // with the value of this pass.
    const Variant before = ratio(conn);

    EXPECT_EQ(conn->BeginTrans(), 1);
    conn->Execute("update std_space set space_ratio = 7 where bookmark = 3");
    // Fails inside the transaction on purpose. The 7 must still be visible to this connection
    // afterwards, and must then vanish with the rollback, not with the failure.
    EXPECT_EQ(ErrorOf([&] { conn->Execute("update std_space set no_such_column = 1"); }).number(), kErrInCommand);
    EXPECT_EQ(ratio(conn), Variant(7.0));  // the failed statement left the transaction open
    EXPECT_EQ(ErrorOf([&] { conn->BeginTrans(); }).number(), kErrTransactionOpen);
    conn->RollbackTrans();
    EXPECT_EQ(ratio(conn), before);

    conn->BeginTrans();
    conn->Execute("update std_space set space_ratio = 8 where bookmark = 3");
    conn->CommitTrans();
    EXPECT_EQ(ratio(other), Variant(8.0));

    // Closing with a transaction open keeps nothing of it.
    conn->BeginTrans();
    conn->Execute("update std_space set space_ratio = 9 where bookmark = 3");
    conn->Close();
    EXPECT_EQ(ratio(other), Variant(8.0));

    // A reopened connection starts with no transaction, so both ways of ending one are refused.
    conn = Open(provider);
    EXPECT_EQ(ErrorOf([&] { conn->CommitTrans(); }).number(), kErrNoTransaction);
    EXPECT_EQ(ErrorOf([&] { conn->RollbackTrans(); }).number(), kErrNoTransaction);
    // Restores the schema's value for the other provider's pass.
    other->Execute("update std_space set space_ratio = 2 where bookmark = 3");
  }
  auto closed = std::make_shared<Connection>();
  EXPECT_EQ(ErrorOf([&] { closed->BeginTrans(); }).number(), kErrObjectClosed);
}

TEST_F(AdoTest, ConnectionStringsNeverShowThePassword) {
  auto conn = std::make_shared<Connection>();
  // The cases fail at different stages: an unknown provider, an unknown data source, none given, a
  // name that tries to be a path, and a quote that is not closed. One Connection serves them all,
  // since a failed Open must leave it closed and ready for another try.
  struct Case {
    const char* text;
    int32_t number;
  } cases[] = {
      {"Provider=SQLOLEDB;Password=s3cr3t-Pw;Data Source=quorvix4", kErrProviderNotFound},
      {"Provider=MSDASQL.1;Password=s3cr3t-Pw;Data Source=nowhere", kErrProviderFailed},
      {"Provider=MSDASQL.1;Password=s3cr3t-Pw", kErrProviderFailed},
      {"Provider=MSDAORA.1;Password=s3cr3t-Pw;Data Source=../data/quorvix4", kErrProviderFailed},
      {"Provider=MSDAORA.1;Password=\"s3cr3t-Pw", kErrBadArguments},
  };
  for (const auto& c : cases) {
    // The password is given as an argument as well as in the string, so neither route may bring it
    // into the error or into ConnectionString.
    ComError e = ErrorOf([&] { conn->Open(c.text, "user", "s3cr3t-Pw"); });
    EXPECT_EQ(e.number(), c.number) << c.text;
    EXPECT_EQ(std::string(e.description()).find("s3cr3t"), std::string::npos) << c.text;
    EXPECT_EQ(e.source().find("s3cr3t"), std::string::npos) << c.text;
    EXPECT_EQ(conn->State(), kStateClosed);
    EXPECT_EQ(conn->ConnectionString().find("s3cr3t"), std::string::npos) << c.text;
  }
  // The semicolon lies inside quotes and so belongs to the password. Splitting there would leave
  // the second half of it in the text that is kept.
  conn->Open("Provider=MSDASQL.1;User ID=quorvix;Password='s3;cr3t';Data Source=quorvix4");
  EXPECT_EQ(conn->ConnectionString(), "Provider=MSDASQL.1;User ID=quorvix;Data Source=quorvix4");
  // What is kept opens again as it was given: quoted values keep their quotes.
  conn->Close();
  // Covers the tidying of the kept string: the spaces around the parts go, `pwd` is dropped just
  // like Password, and the quoted values stay quoted, so that the semicolon in 'a;b' still reads
  // as part of the value.
  conn->Open(" Provider=MSDASQL.1; Extended Properties='a;b' ;pwd=x;Data Source=\"quorvix4\"");
  const std::string kept = "Provider=MSDASQL.1;Extended Properties='a;b';Data Source=\"quorvix4\"";
  EXPECT_EQ(conn->ConnectionString(), kept);
  conn->Close();
  // An empty string opens again with what the object kept from the last Open.
  conn->Open("");
  EXPECT_EQ(conn->State(), kStateOpen);
  EXPECT_EQ(conn->ConnectionString(), kept);
}

TEST_F(AdoTest, DataSourcesResolveThroughTheIniFile) {
  fs::create_directories(dir_ / "elsewhere");
  // With two copies of the same database, a change made through the provider shows which file the
  // name led to.
  fs::copy_file(dir_ / "data" / "quorvix4.sqlite", dir_ / "elsewhere" / "reg.sqlite");
  {
    // The block closes the stream, so the mapping is on disk before it is read.
    std::ofstream ini(dir_ / "datasources.ini");
    ini << "[DataSources]\nquorvix4 = elsewhere/reg.sqlite\n";
  }
  EXPECT_EQ(fs::path(ResolveDataSource("quorvix4")), dir_ / "elsewhere" / "reg.sqlite");
  // A name the file does not list falls back to the data directory, with .sqlite added.
  EXPECT_EQ(fs::path(ResolveDataSource("other")), dir_ / "data" / "other.sqlite");
  // Deletes through the mapped name; the counts are then taken by opening each file directly, so
  // they do not depend on the mapping. The elsewhere copy must have 0 rows and the default one
  // still 1.
  Open(kSqlServer)->Execute("delete from std_ao");
  auto count = [](const fs::path& file) {
    sql::Database db(file.string(), sql::Dialect::kSqlServer);
    auto q = db.Prepare("select count(*) from std_ao");
    q->Step();
    return sqlite3_column_int(q->statement(), 0);
  };
  EXPECT_EQ(count(dir_ / "elsewhere" / "reg.sqlite"), 0);
  EXPECT_EQ(count(dir_ / "data" / "quorvix4.sqlite"), 1);

  // NW_DATASOURCES names another file.
  {
    std::ofstream ini(dir_ / "other.ini");
    // This mapping is an absolute path written without spaces round the equals sign, so the other
    // form of a line is read as well.
    ini << "[DataSources]\nquorvix4=" << (dir_ / "data" / "quorvix4.sqlite").string() << "\n";
  }
  ::setenv("NW_DATASOURCES", (dir_ / "other.ini").c_str(), 1);
  EXPECT_EQ(fs::path(ResolveDataSource("quorvix4")), dir_ / "data" / "quorvix4.sqlite");

  // A mistyped NW_DATASOURCES, and a mapping to a file that is not there, name what is missing
  // instead of opening another database.
  ::setenv("NW_DATASOURCES", (dir_ / "typo.ini").c_str(), 1);
  ComError e = ErrorOf([&] { Open(kOracle); });
  EXPECT_NE(e.description().find("NW_DATASOURCES names " + (dir_ / "typo.ini").string() + ", which does not exist"),
            std::string::npos)
      << e.description();
  ::unsetenv("NW_DATASOURCES");
  // The temporary stream is closed at the end of this statement, so the replaced mapping is
  // complete when the next line opens the source.
  std::ofstream(dir_ / "datasources.ini") << "[DataSources]\nquorvix4 = missing/reg.sqlite\n";
  e = ErrorOf([&] { Open(kSqlServer); });
  EXPECT_NE(e.description().find("Cannot open the data source 'quorvix4': the file " +
                                 (dir_ / "missing" / "reg.sqlite").string() + " that " +
                                 (dir_ / "datasources.ini").string() + " maps it to does not exist"),
            std::string::npos)
      << e.description();
}

TEST_F(AdoTest, ObjectsAnswerCallsByName) {
  auto conn = std::make_shared<Connection>();
  std::vector<Variant> open_args{Text(kOracle), Text(""), Text(""), Variant(int32_t{-1})};
  conn->Invoke("Open", open_args);
  std::vector<Variant> none;
  // Written in lower case on purpose: member names are matched without regard to case.
  EXPECT_EQ(conn->Invoke("state", none, InvokeKind::kPropertyGet), Variant(int32_t{kStateOpen}));
  EXPECT_EQ(conn->Invoke("BeginTrans", none), Variant(int32_t{1}));
  conn->Invoke("RollbackTrans", none);
  conn->Invoke("BeginTrans", none);
  conn->Invoke("CommitTrans", none);

  auto rs = std::make_shared<Recordset>();
  std::vector<Variant> location{Variant(int32_t{kUseClient})};
  // A property is set by passing the new value as the argument of a kPropertyPut call.
  rs->Invoke("CursorLocation", location, InvokeKind::kPropertyPut);
  // The arguments stand in the order of Open's parameters: statement, connection, cursor type,
  // lock type and options. The connection travels as an object inside a Variant.
  std::vector<Variant> args{Text("select HEXTOCHAR(RAWTOHEX(space_no)) as SPACE_NO from std_space where bookmark = 2"),
                            Variant(ObjectPtr(conn)), Variant(int32_t{3}), Variant(int32_t{1}),
                            Variant(int32_t{-1})};
  rs->Invoke("Open", args);
  EXPECT_EQ(rs->Invoke("EOF", none, InvokeKind::kPropertyGet), Variant(false));
  Variant fields = rs->Invoke("Fields", none, InvokeKind::kPropertyGet);
  std::vector<Variant> name{Text("space_no")};
  Variant field = fields.object()->Invoke("Item", name, InvokeKind::kPropertyGet);
  EXPECT_EQ(field.object()->Invoke("Value", none, InvokeKind::kPropertyGet), Text("S2                  "));
  Variant rows = rs->Invoke("GetRows", none);
  EXPECT_EQ(rows.array().at({0, 0}), Text("S2                  "));

  // A call from another thread fails at once.
  int32_t number = 0;
  // The recordset belongs to the thread that made it. The join comes before `number` is read, so
  // the two threads do not touch it at the same time.
  std::thread([&] {
    try {
      rs->Invoke("MoveFirst", none);
    } catch (const ComError& e) {
      number = e.number();
    }
  }).join();
  EXPECT_EQ(number, kErrWrongThread);
}

TEST_F(AdoTest, RdoQueryOpensAKeysetResultset) {
  auto rdo = std::make_shared<RdoConnection>(Open(kSqlServer));
  auto query = std::make_shared<RdoQuery>();
  query->SetActiveConnection(rdo);
  query->SetSQL("select convert(char(2), space_no) as space_no from std_space order by bookmark");
  // The table has three rows, so a RowCount of 2 shows the limit at work.
  query->SetMaxRows(2);
  auto rs = query->OpenResultset(kRdoOpenKeyset, kRdoConcurReadOnly);
  EXPECT_EQ(rs->RowCount(), 2);
  std::vector<Variant> none;
  Variant columns = rs->Invoke("rdoColumns", none, InvokeKind::kPropertyGet);
  std::vector<Variant> name{Text("SPACE_NO")};
  EXPECT_EQ(columns.object()->Invoke("Item", name, InvokeKind::kPropertyGet).object()->Invoke("Value", none,
                                                                                               InvokeKind::kPropertyGet),
            Text("S1"));
  // The query holds on to its connection, so closing that makes the next OpenResultset fail,
  // although the query itself was not touched.
  rdo->Close();
  EXPECT_EQ(ErrorOf([&] { query->OpenResultset(); }).number(), kErrConnectionInvalid);
}

TEST_F(AdoTest, AStatementLogHoldsWhatWasSentOnItsThread) {
  auto conn = Open(kSqlServer);
  conn->Execute("select count(*) from std_ao");  // no log alive: nothing kept
  std::vector<std::string> outer_texts, inner_texts;
  {
    // Logs nest on a thread: while the inner one lives it takes the statements, and the outer one
    // does not get them afterwards. The expected lists therefore hold two texts and one, without
    // the SELECT of the first line or the one sent on the other thread.
    StatementLog outer;
    conn->Execute("update std_ao set ao_name = 'O''Neil' ");
    // A statement that fails is logged too, because the log holds what was sent, not what worked.
    EXPECT_NE(ErrorOf([&] { Query(conn, "select nothing from nowhere"); }).number(), 0);
    {
      StatementLog inner;
      auto rdo = std::make_shared<RdoConnection>(conn);
      auto query = std::make_shared<RdoQuery>();
      query->SetActiveConnection(rdo);
      query->SetSQL("select ao_no from std_ao");
      query->OpenResultset();
      inner_texts = inner.Take();
      // Take hands the texts over and empties the log, so a second call finds nothing.
      EXPECT_TRUE(inner.Take().empty());
    }
    std::thread([] { Open(kOracle)->Execute("select 1 from std_ao"); }).join();  // another thread's
    outer_texts = outer.Take();
  }
  EXPECT_EQ(outer_texts,
            (std::vector<std::string>{"update std_ao set ao_name = 'O''Neil' ", "select nothing from nowhere"}));
  EXPECT_EQ(inner_texts, std::vector<std::string>{"select ao_no from std_ao"});
}

// One call by name: whatever body reads and writes belongs to it.
class OneCall : public Object {
 public:
  explicit OneCall(std::function<void()> body) : body_(std::move(body)) {}
  void Run() { body_(); }
  const MethodTable& methods() const override {
    static const MethodTable table("OneCall", {{"Run", &MethodThunk<&OneCall::Run>}});
    return table;
  }
  // The body is run through Invoke and not called directly, since the call by name is what marks
  // where its reads and writes begin and end. Each use makes a new object and so a separate call.
  static void Make(std::function<void()> body) {
    std::vector<Variant> none;
    std::make_shared<OneCall>(std::move(body))->Invoke("Run", none);
  }

 private:
  std::function<void()> body_;
};

// A call whose long read a stop cancelled writes nothing more: a BeginTrans and an INSERT fail
// with the provider's cancel and leave no row, whether the call would begin its own write or
// run inside a transaction begun in an earlier call (its read then runs on another connection:
// the one holding the transaction writes, and its reads run on). The next call writes again.
// The stop is one way and process-wide: each case runs in a forked child.
TEST_F(AdoTest, ACallWhoseReadAStopCanceledWritesNothing) {
  {
    // Closed at the end of this block, before any child is forked.
    sql::Database db((dir_ / "data" / "quorvix4.sqlite").string(), sql::Dialect::kSqlServer);
    // 200 x 200 rows to cross: far more engine steps than between two stop checks.
    db.ExecuteNative(
        "CREATE TABLE std_num (n INTEGER);"
        "WITH RECURSIVE k(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM k WHERE n < 200) "
        "INSERT INTO std_num SELECT n FROM k;");
  }
  // Runs in the parent, where reads were not stopped, and on a new connection, so it sees only
  // what was committed.
  auto count = [](const char* provider, const char* where) {
    return Query(Open(provider), std::string("select count(*) from std_num where ") + where)
        ->Collect(Variant(int32_t{0}));
  };
  for (const char* provider : {kSqlServer, kOracle}) {
    for (bool in_transaction : {false, true}) {
      SCOPED_TRACE(std::string(provider == kSqlServer ? "S" : "O") + (in_transaction ? ", in a transaction" : ""));
      const std::string report = test::ReportOfChild([&] {
        auto reader = Open(provider);
        // Without a transaction one connection does both jobs. With one they must differ, because
        // reads on the connection that holds the transaction are not cancelled.
        auto writer = in_transaction ? Open(provider) : reader;
        std::vector<Variant> none;
        // Its own call by name, finished before the stopped one begins; that makes the transaction
        // one from an earlier call.
        if (in_transaction) writer->Invoke("BeginTrans", none);
        std::string found;
        // Problems are gathered as text, because a failed expectation inside the child would not
        // reach the parent's test result. An empty report means that each step was cancelled as it
        // should be; "ran" marks a step that raised nothing.
        auto expect_canceled = [&found](const char* step, const std::function<void()>& f) {
          const ComError e = ErrorOf(f);
          if (e.number() != kErrCanceled || e.description() != "Operation canceled") {
            found += std::string(step) +
                     (e.number() ? ": " + std::to_string(e.number()) + " " + e.description() : " ran") + "; ";
          }
        };
        OneCall::Make([&] {
          // The stop is set inside the call, so that the long read, the BeginTrans and the insert
          // all belong to the call that is cancelled.
          sql::StopReads();
          expect_canceled("the read", [&] { Query(reader, "select count(*) from std_num a, std_num b"); });
          if (!in_transaction) expect_canceled("BeginTrans", [&] { writer->BeginTrans(); });
          expect_canceled("the insert", [&] { writer->Execute("insert into std_num (n) values (-1)"); });
        });
        // The earlier transaction is still open and may be committed; the row -1 must not be in
        // it.
        if (in_transaction) writer->Invoke("CommitTrans", none);
        // A new call after the cancelled one, whose row -2 must arrive: the ban on writing ends
        // with the call, though the stop itself stays for the process.
        OneCall::Make([&] { writer->Execute("insert into std_num (n) values (-2)"); });
        return found;
      });
      EXPECT_EQ(report, "");
      EXPECT_EQ(count(provider, "n = -1"), Variant(int32_t{0}));
      EXPECT_EQ(count(provider, "n = -2"), Variant(int32_t{1}));
      // Removes the row -2, since the next combination of provider and transaction expects to
      // count exactly one.
      Open(provider)->Execute("delete from std_num where n < 0");
    }
  }
}

}  // namespace
}  // namespace nw::ado
