/*
 * Tests the bus object's listing of the documents of a file part, in its plain form and in the
 * form that adds a sort list and a word filter, on SQL Server and on Oracle. A test calls List or
 * List2, which supply the sample prefix and the fixture's connection, then reduces the recordset
 * to registration numbers and compares them in order. Where a call must be refused, the error
 * Variant is read too, and in places the event log or the trace.
 */
#include "automation/convert.h"
#include "listings/listing_fixture.h"
#include "platform/host/event_log.h"
#include "platform/host/trace.h"

namespace nw {
namespace {

namespace s = tools::sample;
using test::Rows;

class FilePartDocuments : public test::ListingTest {
 protected:
  const std::string prefix_ = str(s::kMainTablePrefix);

  // With error left null the caller sees just a missing recordset, so a test of a refusal passes
  // its own Variant to read the text.
  RecordsetPtr List(const std::string& file, const std::string& part, Variant* error = nullptr) {
    return bus().GetDocListRecord(prefix_, file, part, conn(), error);
  }
  RecordsetPtr List2(const std::string& file, const std::string& part, const std::string& sort,
                     const std::string& words, Variant* error = nullptr) {
    return bus().GetDocListRecord2(prefix_, file, part, sort, words, conn(), error);
  }
  // Row order is kept, so comparing the result checks the sort as well as the selection.
  static std::vector<std::string> Regs(const RecordsetPtr& rs) { return Keys(rs, "rsDoc_doc_registration"); }
};

// F100/01 holds R0000001, R0000002 and R0000011; R0000004 (on F200) and R0000011 name F100
// as their second file. Newest on file first.
const std::vector<std::string> kF100Part01 = {"R0000011", std::string(s::kDocSecondFile), "R0000002",
                                              "R0000001"};

TEST_P(FilePartDocuments, DocumentsOfAPartAndOfTheFileAsSecondFile) {
  auto rs = List(str(s::kFileNumber), str(s::kFilePart));
  ASSERT_TRUE(rs);
  // R0000011 qualifies twice, as a document of F100/01 and as one naming F100 as second file, yet
  // it is expected once.
  EXPECT_EQ(Regs(rs), kF100Part01);
  // Oracle does not list the page count.
  EXPECT_EQ(rs->FieldCount(), oracle() ? 12 : 13);
  // The second-file documents come with every part of the file.
  EXPECT_EQ(Regs(List(str(s::kFileNumber), str(s::kFilePart2))),
            (std::vector<std::string>{"R0000011", str(s::kDocSecondFile), str(s::kDocArchived)}));
  // Keys longer than their widths are cut to them.
  EXPECT_EQ(Regs(List(str(s::kFileNumber) + std::string(16, ' ') + "XYZ", str(s::kFilePart) + "  9")),
            kF100Part01);
  // Neither file has a document to list in part 01, so no registration comes back.
  EXPECT_EQ(Regs(List(str(s::kFileWithQuote), "01")), std::vector<std::string>{});
  EXPECT_TRUE(Regs(List("F999", "01")).empty());
}

TEST_P(FilePartDocuments, TraceCountsTheDocuments) {
  host::TraceCapture trace;
  ASSERT_TRUE(List(str(s::kFileNumber), str(s::kFilePart)));
  const std::vector<std::string> lines = trace.lines();
  // Guards front() and back(), which are undefined on an empty vector.
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines.front(), "GetDocListRecord start");
  // Four is the size of kF100Part01: the second-file document is counted too.
  EXPECT_EQ(lines.back(), "Number of documents: 4");
}

TEST_P(FilePartDocuments, SecondFormWithoutSortOrWordsIsTheFirst) {
  auto plain = List(str(s::kFileNumber), str(s::kFilePart));
  auto second = List2(str(s::kFileNumber), str(s::kFilePart), "", "");
  ASSERT_TRUE(plain && second);
  EXPECT_EQ(Rows(*second), Rows(*plain));
  // Asserted before the loop, which indexes both recordsets by the plain one's field count.
  ASSERT_EQ(second->FieldCount(), plain->FieldCount());
  for (int32_t i = 0; i < plain->FieldCount(); ++i) EXPECT_EQ(second->FieldName(i), plain->FieldName(i));
}

TEST_P(FilePartDocuments, WholeWordsOfEitherAbstractLine) {
  const std::string f = str(s::kFileNumber), p = str(s::kFilePart);
  struct Case {
    const char* words;
    std::vector<std::string> regs;
  };
  // Words must all match, in any order and on either line. "Tax ACCOUNTS" finds R0000001, with TAX
  // in its first line and ACCOUNTS in its second, but not R0000002, which lacks ACCOUNTS. "RET"
  // finds nothing although RETURN begins with it.
  const Case cases[] = {
      // "TAX RETURN FOR 2002" and "RETURN OF TAX"; R0000011's lines are the bare words.
      {"TAX RETURN", {"R0000002", "R0000001"}},
      {"TAX", {"R0000002", "R0000001"}},
      {"FOR", {"R0000001"}},
      {"2002", {"R0000001"}},
      {"RET", {}},
      {"OLD LETTER", {str(s::kDocSecondFile)}},  // first and last word of one line
      {"accounts", {"R0000001"}},  // in the second line of R0000001
      {"Tax ACCOUNTS", {"R0000001"}},  // letter case does not count on either engine
      {"O'BRIEN", {}},
      // Extra blanks make no empty words.
      {"  TAX   RETURN ", {"R0000002", "R0000001"}},
      {"   ", {"R0000011", str(s::kDocSecondFile), "R0000002", "R0000001"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words);
    auto rs = List2(f, p, "", c.words);
    // A filter that matches nothing still gives a recordset, which keeps an empty answer apart
    // from a failed call.
    ASSERT_TRUE(rs);
    EXPECT_EQ(Regs(rs), c.regs);
  }
}

// Each word is six LIKE conditions: a filter holds at most 100 words and 8,000 characters,
// and past either bound the call fails before any statement is built or traced.
TEST_P(FilePartDocuments, WordFilterIsBounded) {
  const std::string f = str(s::kFileNumber), p = str(s::kFilePart);
  auto words = [](const std::string& word, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += word + " ";
    return out;
  };
  Variant error;
  auto rs = List2(f, p, "", words("TAX", 100), &error);
  ASSERT_TRUE(rs) << CStr(error);
  EXPECT_EQ(Regs(rs), (std::vector<std::string>{"R0000002", "R0000001"}));
  // 101 times "TAX " is 404 characters and breaks the word bound alone; 8,001 X's are one word and
  // break the length bound alone; the last filter, 800,000 characters, breaks both. The 100 words
  // accepted above are 400 characters.
  for (const std::string& filter : {words("TAX", 101), std::string(8001, 'X'), words("TAX", 200000)}) {
    SCOPED_TRACE(filter.substr(0, 12));
    host::TraceCapture trace;
    Variant refused;
    EXPECT_FALSE(List2(f, p, "", filter, &refused));
    EXPECT_EQ(CStr(refused),
              "VestrolaNW error: 5 QuorvixNWBO GetDocListRecord2:Word filter too long: give at most 100 words and "
              "8000 characters");
    // Both forms trace the same start line, so the error text, not the trace, tells which one was
    // called.
    EXPECT_EQ(trace.lines(), std::vector<std::string>{"GetDocListRecord start"});
  }
}

TEST_P(FilePartDocuments, SortListOfListedColumns) {
  const std::string f = str(s::kFileNumber), p = str(s::kFilePart);
  struct Case {
    const char* sort;
    std::vector<std::string> regs;
  };
  // Names count in either letter case and with or without "rsDoc_", and the direction defaults to
  // ascending. The first case equals the default order, so the others are what show that the sort
  // list is applied; doc_on_file ascending is the exact reverse of newest first.
  const Case cases[] = {
      {"doc_registration DESC", {"R0000011", "R0000004", "R0000002", "R0000001"}},
      {"doc_registration", {"R0000001", "R0000002", "R0000004", "R0000011"}},
      {"  rsDoc_doc_no desc ,  DOC_REGISTRATION  asc ", {"R0000011", "R0000002", "R0000001", "R0000004"}},
      {"doc_on_file", {"R0000001", "R0000002", "R0000004", "R0000011"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sort);
    Variant error;
    auto rs = List2(f, p, c.sort, "", &error);
    ASSERT_TRUE(rs) << CStr(error);
    EXPECT_EQ(Regs(rs), c.regs);
  }
  // An entry may be a listed column with at most one ASC or DESC. Column numbers, expressions and
  // empty entries, as after a trailing comma, are refused, and so is doc_status despite its plain
  // form. A wholly empty sort string is different: it keeps the default order.
  const char* refused[] = {"doc_registration; DELETE FROM ABC_doc",
                           "doc_registration DESC, (select 1)",
                           "doc_file_no + 'x'",
                           "doc_registration DOWN",
                           "doc_registration ASC DESC",
                           "doc_status",
                           "1",
                           "doc_registration,",
                           ",",
                           "doc_registration -- ",
                           "'doc_registration'"};
  for (const char* sort : refused) {
    SCOPED_TRACE(sort);
    // A fresh capture for each sort string, so that the count of one entry below belongs to that
    // refusal alone.
    host::EventLogCapture log;
    Variant error;
    EXPECT_FALSE(List2(f, p, sort, "", &error));
    EXPECT_NE(error.str().find(" GetDocListRecord2:Invalid sort order"), std::string::npos) << error.str();
    EXPECT_EQ(log.entries().size(), 1u);
  }
  // Nothing was run: the documents are all there.
  EXPECT_EQ(Regs(List(f, p)), kF100Part01);
}

TEST_P(FilePartDocuments, Failures) {
  Variant error;
  EXPECT_FALSE(bus().GetDocListRecord("ABC;", "F100", "01", conn(), &error));
  // The leading blank and the colon keep the labels apart: " GetDocListRecord:" cannot be found in
  // a text labelled " GetDocListRecord2:".
  EXPECT_NE(error.str().find(" GetDocListRecord:Invalid database prefix"), std::string::npos) << error.str();
  EXPECT_FALSE(bus().GetDocListRecord2("", "F100", "01", "", "", conn(), &error));
  EXPECT_NE(error.str().find(" GetDocListRecord2:Invalid database prefix"), std::string::npos) << error.str();
  EXPECT_FALSE(bus().GetDocListRecord(prefix_, "F100", "01", reg_.ClosedConnection(), &error));
  EXPECT_NE(error.str().find(" GetDocListRecord:"), std::string::npos) << error.str();
}

// The tests run once with 'S' and once with 'O'; expectations that differ by engine branch on
// oracle().
INSTANTIATE_TEST_SUITE_P(Engines, FilePartDocuments, ::testing::Values('S', 'O'), test::EngineName);

}  // namespace
}  // namespace nw
