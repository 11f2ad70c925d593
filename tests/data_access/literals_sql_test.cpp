// The literal helpers' forms, run in SQL of both dialects against the sample registry: a
// literal that reads right but matches nothing is a fault only the engine shows.
#include <gtest/gtest.h>

#include "automation/convert.h"
#include "automation/dates.h"
#include "component/literals.h"
#include "support/registry_fixture.h"

namespace nw {
namespace {

namespace s = tools::sample;
using test::Column;

// The parameter picks the engine of the registry, and the dialect is derived from that registry,
// so a literal is always built for the engine that runs it.
class LiteralsInSql : public ::testing::TestWithParam<char> {
 protected:
  test::SampleRegistry reg_{GetParam()};
  sql::Dialect dialect() { return reg_.oracle() ? sql::Dialect::kOracle : sql::Dialect::kSqlServer; }
  // The condition goes into the statement unchanged, so a badly formed literal fails in the engine
  // itself. Box numbers are trimmed to compare equal to the sample keys.
  std::vector<std::string> Boxes(const std::string& where) {
    auto rs = reg_.conn()->Execute("select box_number from std_box where " + where);
    std::vector<std::string> out;
    for (auto& v : Column(*rs, "box_number")) out.push_back(Trim(v));
    return out;
  }
  const std::vector<std::string> kBox{std::string(s::kBoxNumber)};
};

TEST_P(LiteralsInSql, PublicHelpersMatchTheirKeys) {
  std::string key(s::kBoxNumber);
  std::string binary = reg_.bus().ADOBinary(key, int16_t{20});
  EXPECT_EQ(Boxes("box_number = " + binary), kBox);
  std::string hex_key(s::kBoxNumber);
  std::string hex = reg_.bus().StrToHex(hex_key, int16_t{20});
  // StrToHex compares against the raw column's hex on Oracle.
  std::string column = reg_.oracle() ? "RAWTOHEX(box_number)" : "box_number";
  // On Oracle both sides are hex text, so the padding and digit case of the literal have to agree
  // with what RAWTOHEX yields.
  EXPECT_EQ(Boxes(column + " = " + hex), kBox);
  std::string quoted(s::kBoxWithQuote);
  EXPECT_EQ(Boxes("box_number = " + reg_.bus().ADOBinary(quoted, int16_t{20})),
            std::vector<std::string>{std::string(s::kBoxWithQuote)});
}

TEST_P(LiteralsInSql, KeyLiteralsNeverLetPercentActAsAWildcardOrOperator) {
  EXPECT_EQ(Boxes("box_number = " + KeyLiteral(dialect(), std::string(s::kBoxNumber), 20)), kBox);
  EXPECT_TRUE(Boxes("box_number = " + KeyLiteral(dialect(), "B%", 20)).empty());
  // If the quotes were not doubled or encoded, the condition would be true for each row and return
  // all boxes instead of none.
  EXPECT_TRUE(Boxes("box_number = " + KeyLiteral(dialect(), "x' or 'a'='a", 20)).empty());
}

TEST_P(LiteralsInSql, TextAndDateLiterals) {
  auto row = reg_.conn()->Execute("select box_descr, box_creation_date from std_box where box_number = " +
                                  KeyLiteral(dialect(), std::string(s::kBoxNumber), 20));
  ASSERT_FALSE(row->Eof());
  std::string descr = FieldText(row->Collect(Variant("box_descr")));
  Variant created = row->Collect(Variant("box_creation_date"));
  // An empty description would prove nothing: Oracle treats an empty string as null, which equals
  // no value.
  ASSERT_FALSE(descr.empty());
  EXPECT_EQ(Boxes("box_descr = " + StringLiteral(dialect(), descr)), kBox);
  ASSERT_EQ(created.type(), VarType::kDate);
  auto same_day = Boxes("box_creation_date = " + DateLiteral(dialect(), created.date()));
  // Other boxes may share the creation date, so the box is looked for in the result rather than
  // expected alone.
  EXPECT_NE(std::find(same_day.begin(), same_day.end(), kBox[0]), same_day.end());
  // ADODate takes text, so the date is written in the current short date format to keep day and
  // month in the order it is read.
  std::string text_date = FormatWindowsPattern(created.date(), ShortDateFormat());
  same_day = Boxes("box_creation_date = " + reg_.bus().ADODate(text_date));
  EXPECT_NE(std::find(same_day.begin(), same_day.end(), kBox[0]), same_day.end());
}

INSTANTIATE_TEST_SUITE_P(BothEngines, LiteralsInSql, ::testing::Values('S', 'O'), test::EngineName);

}  // namespace
}  // namespace nw
