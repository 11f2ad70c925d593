#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "automation/convert.h"
#include "platform/host/event_log.h"
#include "platform/host/trace.h"
#include "platform/sql/bytes.h"
#include "support/registry_fixture.h"

namespace nw {
namespace {

namespace s = tools::sample;
using test::Column;
using test::Rows;

class RecordLookups : public test::EngineTest {
 protected:
  int Count(const std::string& table) {
    auto rs = conn()->Execute("select count(*) as n from " + table);
    return CInt(rs->Collect(Variant("n")));
  }

  // A text for a key or char column as callers write it: quoted on SQL Server, through
  // HEXTORAW on Oracle.
  std::string Text(std::string_view value) const {
    return oracle() ? "HEXTORAW('" + sql::HexEncode(value) + "')" : "'" + std::string(value) + "'";
  }
  std::string Joined() const { return oracle() ? " || " : " + "; }

  // A caller's write and each server's refusal of it, "" where the row is written.
  struct Write {
    const char* what;
    std::string sql;
    std::string sql_server;
    std::string oracle;
  };
  static constexpr const char* kTruncated = "String or binary data would be truncated.";
  static std::string TooLarge(std::string_view column, int actual, int maximum) {
    return "ORA-12899: value too large for column " + std::string(column) + " (actual: " + std::to_string(actual) +
           ", maximum: " + std::to_string(maximum) + ")";
  }

  // Runs each write through GetRecords: a refused one answers the server's text and changes
  // no row of the tables.
  void RunWrites(std::span<const Write> writes, std::initializer_list<const char*> tables) {
    auto rows = [&] {
      std::vector<std::vector<std::vector<std::string>>> all;
      for (const char* table : tables) all.push_back(Rows(*conn()->Execute(std::string("select * from ") + table)));
      return all;
    };
    for (const Write& w : writes) {
      SCOPED_TRACE(w.what);
      const auto before = rows();
      Variant error;
      const RecordsetPtr rs = bus().GetRecords(w.sql, conn(), 0, &error);
      const std::string& refusal = oracle() ? w.oracle : w.sql_server;
      if (refusal.empty()) {
        EXPECT_TRUE(error.isEmpty()) << CStr(error);
        continue;
      }
      EXPECT_EQ(rs, nullptr);
      EXPECT_NE(CStr(error).find(" GetRecords:" + refusal), std::string::npos) << CStr(error);
      EXPECT_EQ(rows(), before);
    }
  }
};

TEST_P(RecordLookups, RecordCenterOfASpace) {
  EXPECT_EQ(bus().GetRecordCenter(str(s::kSpaceNumber), conn()), s::kRecordCentre);
  // A key longer than its width is cut to it.
  EXPECT_EQ(bus().GetRecordCenter(str(s::kSpaceFullWidth) + "ZZ", conn()),
            bus().GetRecordCenter(str(s::kSpaceFullWidth), conn()));
  EXPECT_NE(bus().GetRecordCenter(str(s::kSpaceFullWidth), conn()), "");
  EXPECT_EQ(bus().GetRecordCenter("NO-SUCH-SPACE", conn()), "");
  EXPECT_EQ(bus().GetRecordCenter("", conn()), "");
}

TEST_P(RecordLookups, SpaceRecordByKeyAndAll) {
  auto one = bus().GetSpaceRecord(str(s::kSpaceNumber), conn());
  ASSERT_TRUE(one);
  ASSERT_EQ(Column(*one, "space_no").size(), 1u);  // field names ignore case: the alias is SPACE_NO
  EXPECT_EQ(Column(*one, "SPACE_NO")[0], str(s::kSpaceNumber) + std::string(20 - s::kSpaceNumber.size(), ' '));
  EXPECT_EQ(Trim(Column(*one, "space_box_type")[0]), s::kBoxType);
  auto all = bus().GetSpaceRecord("*", conn());
  EXPECT_EQ(static_cast<int>(Rows(*all).size()), Count("std_space"));
  EXPECT_TRUE(Rows(*bus().GetSpaceRecord("**", conn())).empty());
}

TEST_P(RecordLookups, BoxTypesAndRecordCentres) {
  EXPECT_EQ(Rows(*bus().GetBoxTypeRecord(str(s::kBoxType), conn())).size(), 1u);
  EXPECT_EQ(static_cast<int>(Rows(*bus().GetBoxTypeRecord("*", conn())).size()), Count("std_boxt"));
  auto rc = bus().GetRecordCenterRecord(str(s::kRecordCentre), conn());
  ASSERT_EQ(Rows(*rc).size(), 1u);
  EXPECT_EQ(Trim(Column(*rc, "rpst_id")[0]), s::kRecordCentre);
  EXPECT_EQ(static_cast<int>(Rows(*bus().GetRecordCenterRecord("*", conn())).size()), Count("std_rpst"));
}

TEST_P(RecordLookups, FileDispositionWords) {
  const std::pair<std::string_view, const char*> cases[] = {
      {s::kFileArchives, "Archives"}, {s::kFileDestroyed, "Destroyed"}, {s::kFileWithQuote, "Missing"},
      {s::kFileNumber, "Registry"},   {s::kFileMissing, "Unknown"},
  };
  for (const auto& [file, word] : cases)
    EXPECT_EQ(bus().GetFileDisposition(str(s::kMainTablePrefix), str(file), "01", conn()), word) << file;
}

TEST_P(RecordLookups, BoxOfAFileOrDocumentInEitherPrefixForm) {
  for (auto prefix : {s::kMainTablePrefix, s::kMainPrefix}) {
    EXPECT_EQ(bus().GetFileBoxNumber(str(prefix), str(s::kFileNumber), str(s::kFilePart2), conn()), s::kBoxNumber);
    EXPECT_EQ(bus().GetDocBoxNumber(str(prefix), str(s::kDocInBox), conn()), s::kBoxNumber);
  }
  // The box content row of another database is not found through this one.
  EXPECT_EQ(bus().GetFileBoxNumber(str(s::kMainPrefix), str(s::kFileNumber), str(s::kFilePart), conn()), "");
  EXPECT_EQ(bus().GetFileBoxNumber(str(s::kSecondPrefix), str(s::kFileNumber), str(s::kFilePart), conn()),
            s::kBoxOtherDb);
}

TEST_P(RecordLookups, BoxContentsAndSpace) {
  EXPECT_EQ(bus().GetBoxOtherContent(str(s::kBoxInternalNo), "", conn()), "ABC");
  EXPECT_EQ(bus().GetBoxOtherContent("99999999", "", conn()), "");
  auto contents = bus().GetBoxContentRecord(str(s::kBoxNumber), conn());
  auto files = Column(*contents, "bxct_file_no");
  EXPECT_FALSE(files.empty());
  EXPECT_TRUE(std::is_sorted(files.begin(), files.end()));
  EXPECT_EQ(bus().GetBoxSpaceNumber(str(s::kBoxNumber), conn()), s::kSpaceNumber);
  EXPECT_EQ(bus().GetBoxSpaceNumber(str(s::kBoxWithQuote), conn()), "S-0002");  // the quote is doubled
}

TEST_P(RecordLookups, FailuresAnswerTheDefaultWithTheirText) {
  host::EventLogCapture log;
  Variant err;
  EXPECT_EQ(bus().GetRecordCenter(str(s::kSpaceNumber), reg_.ClosedConnection(), &err), "");
  ASSERT_TRUE(err.isString());
  EXPECT_EQ(err.str().rfind("VestrolaNW error: ", 0), 0u) << err.str();
  EXPECT_NE(err.str().find(" GetRecordCenter:"), std::string::npos);
  EXPECT_TRUE(log.contains(err.str()));
  EXPECT_EQ(err.str().find("Password"), std::string::npos);

  Variant bad_prefix;
  EXPECT_EQ(bus().GetFileDisposition("AB;DROP", "F", "01", conn(), &bad_prefix), "");
  EXPECT_NE(bad_prefix.str().find(" GetFileDisposition:Invalid database prefix"), std::string::npos);

  // Without strError the text still reaches the event log.
  size_t before = log.entries().size();
  EXPECT_EQ(bus().GetSpaceRecord("*", nullptr), nullptr);
  EXPECT_EQ(log.entries().size(), before + 1);
}

TEST_P(RecordLookups, GenericQueriesRunTheCallersText) {
  const std::string sql = "select space_no from std_space order by space_no";
  int spaces = Count("std_space");
  // Oracle wraps the text for a row limit; SQL Server callers write their own.
  auto limited = bus().GetRecords(sql, conn(), 1);
  auto first = Column(*limited, "space_no");
  EXPECT_EQ(static_cast<int>(first.size()), reg_.oracle() ? 1 : spaces);
  EXPECT_EQ(first[0], Column(*bus().GetRecords(sql, conn(), 0), "space_no")[0]);
  EXPECT_EQ(static_cast<int>(Rows(*bus().GetRecords(sql, conn(), -3)).size()), spaces);

  EXPECT_EQ(Rows(*bus().ADOGetRecords(sql, 10, conn())).size(), 10u);
  EXPECT_EQ(static_cast<int>(Rows(*bus().ADOGetRecords(sql, 0, conn())).size()), spaces);

  Variant v = bus().GetRecordVariant(sql, conn());
  ASSERT_TRUE(v.isObject());
  EXPECT_EQ(v.object()->className(), "Recordset");

  host::TraceCapture trace;
  EXPECT_EQ(static_cast<int>(Rows(*bus().GetRecordClient(sql, conn())).size()), spaces);
  EXPECT_TRUE(trace.contains("GetRecordClient->Enter"));
  EXPECT_TRUE(trace.contains("GetRecordClient->Exit"));
  EXPECT_EQ(static_cast<int>(Rows(*bus().GetRecordServer(sql, conn())).size()), spaces);

  std::string stmt = sql;
  int32_t max = 3;
  auto rdo_conn = std::make_shared<ado::RdoConnection>(conn());
  EXPECT_EQ(Rows(*bus().rdoGetRecords(stmt, max, rdo_conn)).size(), 3u);

  host::EventLogCapture log;
  Variant err;
  EXPECT_EQ(bus().GetRecords("select from where", conn(), 0, &err), nullptr);
  EXPECT_NE(err.str().find(" GetRecords:"), std::string::npos);
  EXPECT_EQ(log.entries().size(), 1u);
}

// A value wider than its column is refused on every write road with the server's text and
// changes no row: a key through INSERT and UPDATE, a char column through INSERT ... SELECT.
// Blanks past a width are cut on SQL Server and refused on Oracle; once stored values fit,
// a padded conversion of the key finds the row as the server would.
TEST_P(RecordLookups, AValueWiderThanItsColumnIsRefusedOnEveryWriteRoad) {
  const bool oracle = reg_.oracle();
  auto text = [&](std::string_view value) { return Text(value); };
  const std::string truncated = kTruncated;
  const std::string code_key = TooLarge("\"STD_CODE\".\"CODE_KEY\"", 12, 11);
  const std::string dept_name = TooLarge("\"STD_DEPT\".\"DEPT_NAME\"", 60, 30);
  const Write writes[] = {
      {"a key through INSERT",
       "insert into std_code (code_key, code_part1) values (" + text("GZZZZZZZZZZZ") + ", " + text("Twelve") + ")",
       truncated, code_key},
      {"a key through UPDATE", "update std_code set code_key = " + text("GZZZZZZZZZZZ") + " where bookmark = 1",
       truncated, code_key},
      {"a char column through INSERT ... SELECT",
       "insert into std_dept (dept_no, dept_name) select " + text("SD2 ") + ", dept_name" + Joined() +
           "dept_name from std_dept",
       truncated, dept_name},
      {"every column through INSERT ... SELECT",
       "insert into std_dept select dept_no, dept_name" + Joined() + "dept_name from std_dept", truncated, dept_name},
      {"a star's columns", "insert into std_dept select * from std_ao", "",
       TooLarge("\"STD_DEPT\".\"DEPT_NO\"", 10, 4)},
      {"blanks past a key's width", "update std_code set code_key = " + text("GZZZZZZZZZZ ") + " where bookmark = 1",
       "", code_key},
      {"a key that fits", "update std_code set code_key = " + text("GZZZZZZZZZY") + " where bookmark = 2", "", ""},
  };
  RunWrites(writes, {"std_code", "std_dept"});
  const std::string padded = oracle ? "HEXTOCHAR(RAWTOHEX(code_key))" : "convert(char(11), code_key)";
  for (const char* key : {"GZZZZZZZZZZ", "GZZZZZZZZZY"}) {
    Variant error;
    const RecordsetPtr rs =
        bus().GetRecords("select count(*) as n from std_code where " + padded + " = " + text(key), conn(), 0, &error);
    ASSERT_TRUE(rs) << CStr(error);
    EXPECT_EQ(CStr(rs->Collect(Variant("n"))), oracle && std::string_view(key) == "GZZZZZZZZZZ" ? "0" : "1") << key;
  }
}

// Without a column list an INSERT fills every column of the table in order: it stores what
// the same INSERT naming them all stores, or is refused with the same text and writes
// nothing. SQL Server pads a char and normalises a date; Oracle reads a quoted text bound for
// a RAW column as hex, so the key is found by its bytes.
TEST_P(RecordLookups, AnInsertWithoutAColumnListStoresAsOneNamingEveryColumn) {
  const bool oracle = reg_.oracle();
  // A text for a key or char column: as it is on SQL Server, as its hex on Oracle.
  auto text = [&](std::string_view value) {
    return "'" + (oracle ? sql::HexEncode(value) : std::string(value)) + "'";
  };
  const std::string day = oracle ? "to_date('05-Jan-2003')" : "'2003-1-5'";
  auto movement = [&](const std::string& date, std::string_view source) {
    return "(" + text("B7") + ", " + date + ", " + text("0930") + ", " + text("A7") + ", " + text(source) + ", " +
           text("S1") + ")";
  };
  const std::string ao = "std_ao (ao_no, ao_name)";
  const std::string bm = "std_bm (bm_box_no, bm_date, bm_time, bm_ao_no, bm_source, bm_space_no)";
  struct Case {
    const char* what;
    std::string table;  // with its column list
    std::string values;
    std::string sql_server;  // the refusal, "" when the row is written
    std::string oracle;
  };
  const Case cases[] = {
      {"a key and a char", ao, "(" + text("XX") + ", " + text("Kelly") + ")", "", ""},
      {"a date", bm, movement(day, "S"), "", ""},
      {"an empty date", bm, movement("''", "S"), "", ""},
      {"an over-wide key", ao, "(" + text("GZZZZZZZZZZ") + ", " + text("Kelly") + ")", kTruncated,
       TooLarge("\"STD_AO\".\"AO_NO\"", 11, 10)},
      {"an over-wide char", bm, movement(day, "TOOLONG"), kTruncated, TooLarge("\"STD_BM\".\"BM_SOURCE\"", 7, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string table = c.table.substr(0, c.table.find(' '));
    const std::string select = "select * from " + table;
    const auto before = Rows(*conn()->Execute(select));
    // The refusal and the rows after the statement, which is then taken back.
    auto run = [&](const std::string& sql) {
      conn()->BeginTrans();
      Variant error;
      bus().GetRecords(sql, conn(), 0, &error);
      auto rows = Rows(*conn()->Execute(select));
      conn()->RollbackTrans();
      return std::pair{CStr(error), rows};
    };
    const auto [error, rows] = run("insert into " + table + " values " + c.values);
    const auto [named_error, named_rows] = run("insert into " + c.table + " values " + c.values);
    EXPECT_EQ(rows, named_rows);
    const std::string& refusal = oracle ? c.oracle : c.sql_server;
    if (refusal.empty()) {
      EXPECT_EQ(error, "");
      EXPECT_EQ(named_error, "");
      EXPECT_EQ(rows.size(), before.size() + 1);
      continue;
    }
    EXPECT_NE(error.find(" GetRecords:" + refusal), std::string::npos) << error;
    EXPECT_NE(named_error.find(" GetRecords:" + refusal), std::string::npos) << named_error;
    EXPECT_EQ(rows, before);
  }
  for (const std::string& sql : {"insert into std_ao values (" + text("XX") + ", " + text("Kelly") + ")",
                                 "insert into std_bm values " + movement(day, "S")}) {
    Variant error;
    bus().GetRecords(sql, conn(), 0, &error);
    ASSERT_TRUE(error.isEmpty()) << CStr(error);
  }
  if (oracle) {
    const RecordsetPtr found = conn()->Execute("select count(*) as n from std_ao where ao_no = HEXTORAW('5858')");
    EXPECT_EQ(CStr(found->Collect(Variant("n"))), "1");
  } else {
    const RecordsetPtr found = conn()->Execute("select ao_name from std_ao where ao_no = 'XX'");
    EXPECT_EQ(CStr(found->Collect(Variant("ao_name"))), "Kelly" + std::string(25, ' '));
  }
  const Variant date =
      conn()->Execute("select bm_date from std_bm where bm_box_no = " + text("B7"))->Collect(Variant("bm_date"));
  ASSERT_EQ(date.type(), VarType::kDate) << CStr(date);
  EXPECT_EQ(date.date().serial, 37626);  // 5 January 2003
}

// A value stored by a SELECT or by an expression meets its column as a quoted text in VALUES
// does: SQL Server reads a date text or a number as a datetime and an empty text as the day
// zero, Oracle refuses a number for a DATE and reads a quoted text bound for a RAW column as hex.
TEST_P(RecordLookups, EveryWriteRoadStoresADateAndAKeyAsTheServerDoes) {
  const bool oracle = reg_.oracle();
  auto text = [&](std::string_view value) {
    return "'" + (oracle ? sql::HexEncode(value) : std::string(value)) + "'";
  };
  const std::string one_row = " from std_sec where bookmark = 1";
  const std::string bm = "insert into std_bm (bm_box_no, bm_date) ";
  const Write writes[] = {
      {"a date text through INSERT ... SELECT", bm + "select " + text("B7") + ", '2003-1-5'" + one_row, "", ""},
      {"a date text through a derived table",
       bm + "select k, d from (select " + Text("B8") + " as k, '2003-1-5' as d" + one_row + ") x", "", ""},
      {"an empty date through INSERT ... SELECT", bm + "select " + text("B9") + ", ''" + one_row, "", ""},
      {"a number", bm + "values (" + text("B6") + ", 2)", "",
       "ORA-00932: inconsistent datatypes: expected DATE got NUMBER"},
      {"a text that is no date through UPDATE",
       "update std_bm set bm_date = 'x'" + Joined() + "'y' where bm_box_no = " + text("B7"),
       "Conversion failed when converting date and/or time from character string 'xy'.",
       "ORA-01858: the text 'xy' is not a date in the expected format"},
      {"a key through INSERT ... SELECT",
       "insert into std_ao (ao_no, ao_name) select " + text("YY") + ", " + text("Kelly") + one_row, "", ""},
  };
  RunWrites(writes, {"std_bm", "std_ao"});
  auto date = [&](std::string_view box) {
    return conn()->Execute("select bm_date from std_bm where bm_box_no = " + text(box))->Collect(Variant("bm_date"));
  };
  for (const char* box : {"B7", "B8"}) {
    const Variant d = date(box);
    ASSERT_EQ(d.type(), VarType::kDate) << box << " " << CStr(d);
    EXPECT_EQ(d.date().serial, 37626) << box;  // 5 January 2003
  }
  if (oracle) {
    EXPECT_TRUE(date("B9").isNull());
  } else {
    EXPECT_EQ(date("B9").date().serial, 2);  // 1 January 1900
    EXPECT_EQ(date("B6").date().serial, 4);
  }
  const RecordsetPtr key = conn()->Execute("select count(*) as n from std_ao where ao_no = " + Text("YY"));
  EXPECT_EQ(CStr(key->Collect(Variant("n"))), "1");
}

// A row that does not meet the columns it fills is refused with the server's text and writes
// nothing: a column given two values, too many or too few values, a value that a star over a
// derived table hands to a column too narrow for it. A derived table's star that fits is
// stored, each value in the column at its place.
TEST_P(RecordLookups, ARowThatDoesNotMeetItsColumnsIsRefused) {
  auto text = [&](std::string_view value) { return Text(value); };
  const std::string twice = "' is specified more than once in the SET clause or column list of an INSERT. ";
  const std::string does_not_match = "Column name or number of supplied values does not match table definition.";
  const std::string dept_no = TooLarge("\"STD_DEPT\".\"DEPT_NO\"", 30, 4);
  const Write writes[] = {
      {"a column named twice",
       "insert into std_dept (dept_no, DEPT_NO) values (" + text("SD7") + ", " + text("SD8") + ")",
       "The column name 'DEPT_NO" + twice, "ORA-00957: duplicate column name"},
      {"a column set twice", "update std_dept set dept_name = " + text("One") + ", dept_name = " + text("Two"),
       "The column name 'dept_name" + twice, "ORA-00957: duplicate column name"},
      {"too many values", "insert into std_dept values (" + text("SD7") + ", " + text("A") + ", " + text("B") + ")",
       does_not_match, "ORA-00913: too many values"},
      {"too few values", "insert into std_dept values (" + text("SD7") + ")", does_not_match,
       "ORA-00947: not enough values"},
      {"too few values for the columns named",
       "insert into std_dept (dept_no, dept_name) values (" + text("SD7") + ")",
       "There are more columns in the INSERT statement than values specified in the VALUES clause.",
       "ORA-00947: not enough values"},
      {"too many selected", "insert into std_dept (dept_no) select dept_no, dept_name from std_dept",
       "The select list for the INSERT statement contains more items than the insert list.",
       "ORA-00913: too many values"},
      {"too few selected", "insert into std_dept select dept_no from std_dept", does_not_match,
       "ORA-00947: not enough values"},
      {"a derived table's star",
       "insert into std_dept select * from (select dept_no, dept_name" + Joined() + "dept_name from std_dept) x",
       kTruncated, TooLarge("\"STD_DEPT\".\"DEPT_NAME\"", 60, 30)},
      {"a derived table's star by name, the values swapped",
       "insert into std_dept (dept_no, dept_name) select x.* from (select dept_name, dept_no from std_dept) x",
       kTruncated, dept_no},
      {"a derived table's star over a derived table's star",
       "insert into std_dept select * from (select * from (select ao_name, ao_no from std_ao) y) x", kTruncated,
       dept_no},
      {"a derived table's star that fits",
       "insert into std_dept select * from (select " + text("SD7") + " as k, dept_name from std_dept) x", "", ""},
  };
  RunWrites(writes, {"std_dept"});
  const RecordsetPtr stored = conn()->Execute("select count(*) as n from std_dept where dept_no = " + text("SD7"));
  EXPECT_EQ(CStr(stored->Collect(Variant("n"))), "1");
}

// A provider error that quotes the caller's statement shows its line breaks as "?".
TEST_P(RecordLookups, ProviderErrorsShowNoControlCharacters) {
  const std::string bad = "select space_no from std_space where \"a\r\nFORGED\" = 1";
  const std::pair<const char*, std::function<void(Variant*)>> calls[] = {
      {" GetRecords:", [&](Variant* e) { bus().GetRecords(bad, conn(), 0, e); }},
      {" GetRecordVariant:", [&](Variant* e) { bus().GetRecordVariant(bad, conn(), e); }},
      {" GetRecordClient:", [&](Variant* e) { bus().GetRecordClient(bad, conn(), e); }},
      {" GetRecordServer:", [&](Variant* e) { bus().GetRecordServer(bad, conn(), e); }},
      {" adoGetRecord ", [&](Variant* e) { bus().ADOGetRecords(bad, 0, conn(), e); }},
  };
  for (const auto& [label, call] : calls) {
    host::EventLogCapture log;
    Variant err;
    call(&err);
    const std::string text = CStr(err);
    EXPECT_NE(text.find(label), std::string::npos) << text;
    EXPECT_NE(text.find("??FORGED"), std::string::npos) << text;
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
    ASSERT_EQ(log.entries().size(), 1u) << label;
    EXPECT_EQ(log.entries()[0].text, text);
  }
}

INSTANTIATE_TEST_SUITE_P(BothEngines, RecordLookups, ::testing::Values('S', 'O'), test::EngineName);

}  // namespace
}  // namespace nw
