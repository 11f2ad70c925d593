// The statement builder: the exact text of each form in both dialects (statements carry
// these bytes, quirks included), and each form run against the sample registry of each
// engine, since a literal that reads right but matches nothing is a fault only the engine
// shows. The column catalogue's own consistency is checked at the end.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "automation/convert.h"
#include "component/column_catalogue.h"
#include "component/sql_frame.h"
#include "component/statement.h"
#include "support/registry_fixture.h"

namespace nw {
namespace {

namespace s = tools::sample;
using sql::Dialect;
using test::Column;

// The form is a function of the dialect, so the loop below makes the same call twice. The whole
// string is compared, so an expected text must keep every blank.
struct FormCase {
  const char* name;
  std::function<std::string(Dialect)> form;
  const char* sql_server;
  const char* oracle;
};

// Where a conversion hides the name, a column without an alias is named by the part after its
// table qualifier, so B.box_sec comes back as box_sec. Width 0 gives SQL Server's char without a
// length. The last row carries a finished text for each engine, which SelectList uses in place of
// the column.
const ColumnRead kReads[] = {
    {"box_number", kChar, 20, kHex, "n"},
    {"B.box_sec", kChar, 0, kTrim},
    {"box_descr", kBare, 0, kHex},
    {"sort", kBare, 0, kBare, {}, "1 as sort", "2 as sort"},
};
// SQL Server's condition goes after ON. Oracle's goes into WHERE, with (+) on the side of S
// because the space is the row that may be missing.
const OuterJoin kSpaceJoin[] = {{"std_space", "S", "B.box_space_no = S.space_no", "B.box_space_no = S.space_no (+)"}};

// Key widths count the caller's characters, not the SQL text. O'B at width 5 is padded with two
// blanks to five characters and then has its quote doubled, so the literal holds six; doubling
// first would leave the key one blank short. With kFilled, ABC at width 2 differs by engine: SQL
// Server gets the text plus two blanks and binary(2) cuts it, while Oracle's functions have no
// width to cut by, so the builder must send AB.
TEST(StatementForms, EachFormSpellsItsDialect) {
  const FormCase cases[] = {
      {"exact key", [](Dialect d) { return RawKey(d, "O'B", 5); }, "convert(binary(5),'O''B  ')",
       "HEXTORAW(RAWTOHEX('O''B  '))"},
      {"cut key", [](Dialect d) { return RawKey(d, "ABCDEF", 4, Fit::kCut); }, "convert(binary(4),'ABCD')",
       "HEXTORAW(RAWTOHEX('ABCD'))"},
      {"key as is", [](Dialect d) { return RawKey(d, "AB", 4, Fit::kAsIs); }, "convert(binary(4),'AB')",
       "HEXTORAW(RAWTOHEX('AB'))"},
      {"filled key", [](Dialect d) { return RawKey(d, "ABC", 2, Fit::kFilled, {.after_comma = true}); },
       "convert(binary(2), 'ABC  ')", "HEXTORAW(RAWTOHEX('AB'))"},
      {"blank before close", [](Dialect d) { return RawKey(d, "A", 2, Fit::kFilled, {.before_close = true}); },
       "convert(binary(2),'A  ' )", "HEXTORAW(RAWTOHEX('A '))"},
      {"capitals", [](Dialect d) { return RawKey(d, "D", 1, Fit::kExact, {.capitals = true}); },
       "CONVERT(BINARY(1),'D')", "HEXTORAW(RAWTOHEX('D'))"},
      {"lowest key", [](Dialect d) { return LowestKey(d, 10); }, "convert(binary(10),'')",
       "HEXTORAW('00000000000000000000') "},
      {"key equals", [](Dialect d) { return KeyEquals(d, "c", "K'", 3); }, "c = convert(binary(3),'K''   ')",
       "c = HEXTORAW(RAWTOHEX('K'' '))"},
      {"key all", [](Dialect d) { return KeyAll(d, "c", 2); }, "c > convert(binary(2), '')",
       "c > HEXTORAW(RAWTOHEX('  '))"},
      {"key literal", [](Dialect d) { return KeyLiteral(d, "A%", 3); }, "0x412520 ", "HEXTORAW('412520') "},
      {"exact key literal", [](Dialect d) { return KeyLiteral(d, "ABCD", 3, Fit::kExact); }, "0x414243 ",
       "HEXTORAW('414243') "},
      {"quoted text", [](Dialect) { return QuotedText("O'B", 4, Fit::kPadded); }, "'O''B '", "'O''B '"},
      {"top", [](Dialect d) { return LimitedSelect(d, " SELECT", 5, {.before_top = true}); }, " SELECT  TOP 5 ",
       " SELECT /*+ FIRST_ROWS */ "},
      {"row limit", [](Dialect d) { return LimitRows(d, "select 1", 3); }, "select 1",
       "select * from (select 1) where rownum <= 3"},
      {"no row limit", [](Dialect d) { return LimitRows(d, "select 1", 0); }, "select 1", "select 1"},
      {"index hint", [](Dialect d) { return IndexHint(d, "ABC_doc_ind2", " "); }, " WITH (index (ABC_doc_ind2))",
       " "},
      {"index hint in capitals", [](Dialect d) { return IndexHint(d, "ao_ind1", "", {.capitals = true}); },
       " WITH (INDEX (ao_ind1))", ""},
      {"select list", [](Dialect d) { return SelectList(d, kReads); },
       "CONVERT(char(20),box_number) as n, convert(char,B.box_sec) as box_sec, box_descr, 1 as sort",
       "HEXTOCHAR(RAWTOHEX(box_number)) as n, RTRIM(LTRIM(HEXTOCHAR(B.box_sec),' '),' ') as box_sec, "
       "HEXTOCHAR(RAWTOHEX(box_descr)) as box_descr, 2 as sort"},
      {"stored on Oracle", [](Dialect d) { return SelectList(d, kReads, OracleReads::kAsStored); },
       "CONVERT(char(20),box_number) as n, convert(char,B.box_sec) as box_sec, box_descr, 1 as sort",
       "box_number as n, B.box_sec, box_descr, 2 as sort"},
      {"key column", [](Dialect d) { return KeyColumnAs(d, "B.box_number", 20, "n"); },
       "CONVERT(char(20),B.box_number) as n", "HEXTOCHAR(RAWTOHEX(B.box_number)) as n"},
      {"outer join",
       [](Dialect d) {
         // The condition must go through Where, because on Oracle the join lives there: x becomes
         // the (+) condition followed by and x. Text appended to from by hand would lose the join
         // and pair every box with every space.
         FromClause f = OuterJoined(d, "std_box", "B", kSpaceJoin);
         return f.from + f.Where("x");
       },
       "FROM std_box AS B LEFT OUTER JOIN std_space AS S ON B.box_space_no = S.space_no WHERE x",
       "FROM std_box B, std_space S WHERE B.box_space_no = S.space_no (+) and x"},
      {"spelled outer join",
       [](Dialect d) {
         // The parts go by position: from, alias, join, on, comma, where. SQL Server's text uses
         // all but the comma; Oracle's uses from, comma and where, with a plain blank before the
         // alias. Each part brings its own blanks.
         const JoinSpelling lower{" From ", " as ", "     left outer join ", "     on ", "     , ", " where "};
         FromClause f = OuterJoined(d, "std_box", "B", kSpaceJoin, lower);
         return f.from + f.Where("x");
       },
       " From std_box as B     left outer join std_space as S     on B.box_space_no = S.space_no where x",
       " From std_box B     , std_space S where B.box_space_no = S.space_no (+) and x"},
  };
  for (const FormCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.form(Dialect::kSqlServer), c.sql_server);
    EXPECT_EQ(c.form(Dialect::kOracle), c.oracle);
  }
  // These helpers take no dialect and write Oracle functions. RawOfText is given an SQL expression
  // and passes it through with its quotes as they are, so a plain value must already be a literal.
  EXPECT_EQ(RawOfText("'D' || x", {.inside = true}), "HEXTORAW(RAWTOHEX( 'D' || x ))");
  EXPECT_EQ(RawAsText("code_key", {.inside = true}), "HEXTOCHAR( RAWTOHEX(code_key) )");
  EXPECT_EQ(TrimmedRawAsText("c"), "RTRIM(LTRIM(HEXTOCHAR(c),' '),' ')");
  EXPECT_EQ(UpperRawAsText("c"), "UPPER(TRIM(HEXTOCHAR(RAWTOHEX(c))))");
}

// kPadded lengthens but does not cut, kCut cuts but does not lengthen, and kExact does both.
// kFilled adds as many blanks as the width, so AB at width 1 grows to three characters. Width 0
// means no width: kExact leaves AB whole.
TEST(StatementForms, FittingTextToAWidth) {
  EXPECT_EQ(Fitted("AB", 4, Fit::kPadded), "AB  ");
  EXPECT_EQ(Fitted("ABCDE", 4, Fit::kPadded), "ABCDE");
  EXPECT_EQ(Fitted("ABCDE", 4, Fit::kCut), "ABCD");
  EXPECT_EQ(Fitted("AB", 4, Fit::kCut), "AB");
  EXPECT_EQ(Fitted("AB", 4, Fit::kExact), "AB  ");
  EXPECT_EQ(Fitted("AB", 1, Fit::kFilled), "AB ");
  EXPECT_EQ(Fitted("AB", 0, Fit::kExact), "AB");
}

// A caller's text longer than the widest text value is error 5 in every literal, before
// anything is built from it; one of that width still goes in.
TEST(StatementForms, CallerTextsAreBoundedInEveryLiteral) {
  using Form = std::function<std::string(std::string_view)>;
  // Each form is set up so that it does not cut its text, since cutting would hide the limit.
  // KeyEquals is bound to SQL Server, where it fills the key and carries the whole text; on Oracle
  // it cuts to the width, so the same long text is accepted, as checked below.
  const std::pair<const char*, Form> forms[] = {
      {"Fitted", [](std::string_view t) { return Fitted(t, 20, Fit::kPadded); }},
      {"QuotedText", [](std::string_view t) { return QuotedText(t); }},
      {"TextValue", [](std::string_view t) { return TextValue(Dialect::kOracle, t, 20); }},
      {"KeyLiteral", [](std::string_view t) { return KeyLiteral(Dialect::kSqlServer, t, 20); }},
      {"RawKey", [](std::string_view t) { return RawKey(Dialect::kSqlServer, t, 20, Fit::kFilled); }},
      {"VarRawKey", [](std::string_view t) { return VarRawKey(Dialect::kOracle, t, 20, Fit::kPadded); }},
      {"KeyEquals", [](std::string_view t) { return KeyEquals(Dialect::kSqlServer, "c", t, 20); }},
      {"StringLiteral", [](std::string_view t) { return StringLiteral(Dialect::kOracle, t); }},
      {"TextEquals", [](std::string_view t) { return TextEquals(Dialect::kSqlServer, "c", t); }},
      {"LineEndPattern", [](std::string_view t) { return LineEndPattern(Dialect::kOracle, t); }},
      {"IsoDateText", [](std::string_view t) { return IsoDateText(Dialect::kSqlServer, t); }},
  };
  const std::string widest(kMaxTextValue, 'A');
  // A text cut to its width is never too long.
  EXPECT_EQ(Fitted(std::string(16 << 20, 'A'), 3, Fit::kCut), "AAA");
  EXPECT_EQ(Fitted(std::string(16 << 20, 'A'), 3, Fit::kExact), "AAA");
  EXPECT_EQ(RawKey(Dialect::kSqlServer, std::string(16 << 20, 'A'), 3), "convert(binary(3),'AAA')");
  EXPECT_EQ(KeyEquals(Dialect::kOracle, "c", std::string(16 << 20, 'A'), 3), "c = HEXTORAW(RAWTOHEX('AAA'))");
  for (const auto& [name, form] : forms) {
    EXPECT_NO_THROW(form(widest)) << name;
    // One past the limit, then far past it. The second size is written as size_t because a braced
    // list needs one element type, and a plain 16 << 20 is an int.
    for (const size_t size : {kMaxTextValue + 1, size_t{16} << 20}) {
      try {
        form(std::string(size, 'A'));
        ADD_FAILURE() << name << " took " << size;
      } catch (const ComError& e) {
        EXPECT_EQ(e.number(), kErrInvalidProcCall) << name;
        EXPECT_EQ(e.description(), "Text too long: give at most 8000 characters") << name;
      }
    }
  }
}

class StatementInSql : public test::EngineTest {
 protected:
  Dialect d() const { return oracle() ? Dialect::kOracle : Dialect::kSqlServer; }
  std::vector<std::string> Trimmed(const std::string& sql, const std::string& field) {
    std::vector<std::string> out;
    for (const std::string& v : Column(*conn()->Execute(sql), field)) out.push_back(Trim(v));
    return out;
  }
  // The query has no ORDER BY, so callers here expect at most one box or compare counts; a test
  // that expects several boxes must sort them first.
  std::vector<std::string> Boxes(const std::string& where) {
    return Trimmed("select box_number from std_box where " + where, "box_number");
  }
  const std::vector<std::string> kBox{str(s::kBoxNumber)};
  const std::vector<std::string> kNone{};
  static constexpr int kBoxWidth = ColumnWidth("std_box", "box_number");
};

TEST_P(StatementInSql, KeyLiteralsMatchTheirKeysAndNothingElse) {
  const std::string box = str(s::kBoxNumber), quoted = str(s::kBoxWithQuote);
  const std::vector<std::string> kQuoted{quoted};
  EXPECT_EQ(Boxes("box_number = " + RawKey(d(), box, kBoxWidth)), kBox);
  EXPECT_EQ(Boxes("box_number = " + RawKey(d(), box, kBoxWidth, Fit::kFilled, {.after_comma = true})), kBox);
  EXPECT_EQ(Boxes("box_number = " + RawKey(d(), box, kBoxWidth, Fit::kFilled, {.before_close = true})), kBox);
  EXPECT_EQ(Boxes(KeyEquals(d(), "box_number", quoted, kBoxWidth)), kQuoted);
  EXPECT_EQ(Boxes("box_number = " + KeyLiteral(d(), quoted, kBoxWidth)), kQuoted);
  // The quotes are doubled inside the literal, so the whole text is one key, which no box has. If
  // the first quote ended the literal, the rest would be read as SQL.
  EXPECT_EQ(Boxes(KeyEquals(d(), "box_number", "x' or 'a'='a", kBoxWidth)), kNone);
  EXPECT_EQ(Boxes("box_number = " + KeyLiteral(d(), "B%", kBoxWidth)), kNone);
  // A text longer than the key is cut to it.
  const std::string space = str(s::kSpaceFullWidth);
  EXPECT_EQ(Trimmed("select space_no from std_space where space_no = " +
                        RawKey(d(), space + "YZ", ColumnWidth("std_space", "space_no")),
                    "space_no"),
            std::vector<std::string>{space});
  // Every box lies above the blank key and the lowest key.
  const size_t all = Boxes("1 = 1").size();
  EXPECT_EQ(Boxes(KeyAll(d(), "box_number", kBoxWidth)).size(), all);
  EXPECT_EQ(Boxes("box_number > " + LowestKey(d(), kBoxWidth)).size(), all);
  if (oracle()) {
    // RawOfText does not fit its argument to a width, so the blanks are added by hand. The 5
    // stands for the length of the sample box number; a number of another length would give a key
    // of the wrong width and no match.
    EXPECT_EQ(Boxes("box_number = " + RawOfText("'" + box + "' || '" + Space(kBoxWidth - 5) + "'", {.inside = true})),
              kBox);
  }
}

TEST_P(StatementInSql, SelectListsRowLimitsAndOuterJoins) {
  const ColumnRead reads[] = {{"B.box_number", kChar, kBoxWidth, kTrim, "n"}, {"S.space_no", kChar, 20, kHex}};
  const FromClause from = OuterJoined(d(), "std_box", "B", kSpaceJoin);
  // On SQL Server LimitedSelect writes TOP 3 and LimitRows returns the statement unchanged. On
  // Oracle LimitedSelect writes just a hint and LimitRows adds the rownum test. A statement
  // limited on both engines needs both calls.
  const std::string sql = LimitedSelect(d(), "select", 3) + SelectList(d(), reads) + " " + from.from +
                          from.Where(KeyAll(d(), "B.box_number", kBoxWidth)) + " order by B.box_number";
  // LimitRows must get the finished statement, ORDER BY included. Within one query level Oracle
  // numbers rows before it sorts them, so the sort has to sit inside the brackets for rownum <= 3
  // to keep the first three boxes in order.
  auto rs = conn()->Execute(LimitRows(d(), sql, 3));
  const std::vector<std::string> boxes = Column(*rs, "n");
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(Trim(boxes[0]), str(s::kBoxNumber));
  // A box without a space stays in the result.
  const std::string lone = "B.box_number = " + RawKey(d(), str(s::kBoxNoMovement), kBoxWidth);
  auto alone = conn()->Execute("select " + SelectList(d(), reads) + " " + from.from + from.Where(lone));
  ASSERT_EQ(Column(*alone, "n").size(), 1u);
  // Column shows a null as <null>. An inner join would have dropped this box, so the row count is
  // checked first.
  EXPECT_EQ(Column(*alone, "space_no"), std::vector<std::string>{"<null>"});
}

INSTANTIATE_TEST_SUITE_P(Engines, StatementInSql, ::testing::Values('S', 'O'), test::EngineName);

// ---- the column catalogue ---------------------------------------------------------------

static_assert(kUserIdWidth == 30);
// Checked at compile time, so a changed width in the catalogue stops the build before a test can
// run.
static_assert(ColumnWidth("doc", "doc_barcode_no") == 10);
static_assert(CharColumn("std_box", "box_sec", kTrim).width == 6);

TEST(ColumnCatalogue, EveryColumnBelongsToOneTableAndEveryIndexToItsColumns) {
  std::set<std::string_view> names;
  size_t columns = 0;
  for (const TableDef& t : CatalogueTables()) {
    EXPECT_TRUE(names.insert(t.name).second) << t.name;
    EXPECT_FALSE(t.columns.empty()) << t.name;
    // Starts afresh for each table: two tables may share a column name, but one table may not
    // repeat it.
    std::set<std::string_view> own;
    for (const ColumnDef& c : t.columns) {
      EXPECT_EQ(c.table, t.name);
      EXPECT_TRUE(own.insert(c.name).second) << t.name << "." << c.name;
    }
    columns += t.columns.size();
    // Find looks in the index's own table, so naming another table's column fails even if the
    // catalogue has it.
    for (const IndexDef& ix : t.indexes)
      for (std::string_view c : ix.columns()) EXPECT_NE(t.Find(c), nullptr) << ix.suffix << " " << c;
  }
  // No row of the list stands apart from its table's rows.
  EXPECT_EQ(columns, std::size(catalogue::kColumns));
}

}  // namespace
}  // namespace nw
