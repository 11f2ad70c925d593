/*
 * Checks the lookups that return a document's retention, workflow, sender and summary rows, and
 * the two counts of a file part, on both engines. Column names and positions are pinned, since the
 * two summaries differ in them, and untrimmed sizes are compared where SQL Server and Oracle give
 * different widths. A lookup without a match must give an empty recordset, not null. A count that
 * does not fit its type is reported through the error variant and the event log.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "data_access/lookup_fixture.h"
#include "platform/host/event_log.h"

namespace nw {
namespace {

namespace s = tools::sample;
using test::Column;
using test::Rows;
using Strings = std::vector<std::string>;

using DocumentLookups = test::LookupTest;

// These are 82 characters, so the cut to 70 shows. The first 70 end with "transfer to " including
// its last blank, which counts because the column is compared untrimmed.
const std::string kSchedule = "Keep seven years after the last action, then review for a transfer to the archives";

TEST_P(DocumentLookups, RetentionWithTheScheduleName) {
  auto rs = bus().GetDocRetention(str(s::kMainTablePrefix), str(s::kDocInternalNo), conn());
  ASSERT_TRUE(rs);
  EXPECT_EQ(Names(*rs), (Strings{"doc_registration", "doc_file_no", "doc_file_part_no", "doc_no", "doc_status",
                                 "doc_disposal", "doc_archive_d", "doc_active_until", "doc_on_file",
                                 "RetentionName"}));
  // SQL Server cuts the description to 70 and reads the keys at the default width of 30.
  EXPECT_EQ(Column(*rs, "RetentionName")[0], oracle() ? kSchedule : kSchedule.substr(0, 70));
  EXPECT_EQ(Column(*rs, "doc_registration")[0].size(), oracle() ? 10u : 30u);
  EXPECT_EQ(Trimmed(*rs, "doc_file_no"), (Strings{str(s::kFileNumber)}));
  // A schedule without its code row keeps the document.
  auto orphan = bus().GetDocRetention(str(s::kMainTablePrefix), str(s::kDocInBoxInternalNo), conn());
  EXPECT_EQ(Column(*orphan, "RetentionName"), (Strings{"<null>"}));
  EXPECT_EQ(Trimmed(*orphan, "doc_disposal"), (Strings{"99Y"}));
  EXPECT_TRUE(Rows(*bus().GetDocRetention(str(s::kMainTablePrefix), "99999999", conn())).empty());
}

TEST_P(DocumentLookups, WorkflowRecordAndSender) {
  auto wf = bus().GetDocWorkflowRecord(str(s::kMainTablePrefix), str(s::kDocInternalNo), conn());
  ASSERT_TRUE(wf);
  Strings names = Names(*wf);
  // Three leading columns and three groups of four (old date, new date, authority, reason) make 3
  // + 3 * 4 = 15. The checks below cover the first group and the last name of the third.
  ASSERT_EQ(names.size(), 15u);
  EXPECT_EQ(Strings(names.begin(), names.begin() + 7),
            (Strings{"dwfl_internal_no", "dwfl_status1", "dwfl_status2", "dwfl_old_duedate_1", "dwfl_new_duedate_1",
                     "dwfl_authority_1", "dwfl_reason_1"}));
  EXPECT_EQ(names.back(), "dwfl_reason_3");
  EXPECT_EQ(Trimmed(*wf, "dwfl_status1"), (Strings{"OPEN"}));
  EXPECT_EQ(Trimmed(*wf, "dwfl_reason_2"), (Strings{"Second extension"}));
  EXPECT_EQ(Column(*wf, "dwfl_old_duedate_3"), (Strings{"<null>"}));
  EXPECT_TRUE(Rows(*bus().GetDocWorkflowRecord(str(s::kMainTablePrefix), str(s::kDocInBoxInternalNo), conn())).empty());

  auto sender = bus().GetSenderRecord(str(s::kMainTablePrefix), str(s::kDocInternalNo), conn());
  ASSERT_TRUE(sender);
  EXPECT_EQ(sender->FieldCount(), 11);
  EXPECT_EQ(Names(*sender)[2], "sndr_address");
  // The literal is split because a hex escape takes in every hex digit that follows: unsplit, \xED
  // and the letter a would read as one escape. The accented letters are single bytes.
  EXPECT_EQ(Trimmed(*sender, "sndr_senders_name"), (Strings{"Jos\xE9 Garc\xED" "a"}));
  EXPECT_EQ(Trimmed(*sender, "sndr_address"), (Strings{"1 High Street, Northtown"}));
  // SQL Server reads the texts at the default char width of 30 and the address at 200.
  if (!oracle()) {
    EXPECT_EQ(Column(*sender, "sndr_email")[0].size(), 30u);
    EXPECT_EQ(Column(*sender, "sndr_address")[0].size(), 200u);
  }
  EXPECT_TRUE(Rows(*bus().GetSenderRecord(str(s::kMainTablePrefix), "0000'234", conn())).empty());
}

TEST_P(DocumentLookups, SummaryByRegistrationNumber) {
  auto rs = bus().GetDocSummaryFromReg(str(s::kMainTablePrefix), str(s::kDocRegistration), conn());
  ASSERT_TRUE(rs);
  Strings names = Names(*rs);
  ASSERT_EQ(names.size(), 35u);
  EXPECT_EQ(names[7], "doc_author_tp");
  // The name occurs twice, at 7 and 32, so code that needs the second value must go by position.
  EXPECT_EQ(names[32], "doc_author_tp");
  EXPECT_EQ(names[27], "doc_secure");
  EXPECT_EQ(names[28], "doc_sec");
  EXPECT_EQ(Trimmed(*rs, "doc_author_tp"), (Strings{"ORG"}));  // the first of the two
  EXPECT_EQ(Trimmed(*rs, "doc_internal_no"), (Strings{str(s::kDocInternalNo)}));
  EXPECT_EQ(Trimmed(*rs, "doc_sec"), (Strings{str(s::kSecInternal)}));
  EXPECT_EQ(Trimmed(*rs, "doc_abstract1"), (Strings{"TAX RETURN FOR 2002"}));

  // An eight-character number with "  XYZ" is 13 characters; cut to ten it is the number and two
  // blanks, which still matches. An empty number selects no row, whereas an empty document number
  // in the lookup by file lifts the filter.
  const std::pair<std::string, Strings> keys[] = {
      {str(s::kDocRegistration) + "  XYZ", {str(s::kDocInternalNo)}},  // cut to 10
      {str(s::kDocWithQuote), {"00001238"}},
      {"ABZ", {"00001241"}},
      {"ABz", {"00001242"}},  // letter case counts
      {"AB%", {}},
      {"", {}},
  };
  for (const auto& [reg, internal] : keys)
    EXPECT_EQ(Trimmed(*bus().GetDocSummaryFromReg(str(s::kMainTablePrefix), reg, conn()), "doc_internal_no"), internal)
        << reg;
}

TEST_P(DocumentLookups, SummaryByFileWithOrWithoutADocumentNumber) {
  auto all = bus().GetDocSummaryFromFile(str(s::kMainTablePrefix), str(s::kFileNumber), str(s::kFilePart), "", conn());
  ASSERT_TRUE(all);
  Strings names = Names(*all);
  // One column fewer than by registration number: doc_secure is absent, so doc_sec moves from 28
  // to 27 and the later doc_author_tp from 32 to 31. Positions cannot be shared between the two
  // summaries.
  ASSERT_EQ(names.size(), 34u);
  EXPECT_EQ(std::count(names.begin(), names.end(), "doc_secure"), 0);
  EXPECT_EQ(names[27], "doc_sec");
  EXPECT_EQ(names[31], "doc_author_tp");
  // Oracle reads the security code trimmed here.
  EXPECT_EQ(Column(*all, "doc_sec")[0].size(), oracle() ? 6u : 30u);
  Strings regs = Trimmed(*all, "doc_registration");
  std::sort(regs.begin(), regs.end());
  EXPECT_EQ(regs, (Strings{"R0000001", "R0000002", "R0000011"}));
  // Three blanks count as no document number, so the whole file part comes back.
  EXPECT_EQ(Rows(*bus().GetDocSummaryFromFile(str(s::kMainTablePrefix), "F100", "01", "   ", conn())).size(), 3u);
  EXPECT_EQ(Trimmed(*bus().GetDocSummaryFromFile(str(s::kMainTablePrefix), "F100", "01", "0002", conn()),
                    "doc_registration"),
            (Strings{str(s::kDocInBox)}));
  EXPECT_TRUE(Rows(*bus().GetDocSummaryFromFile(str(s::kMainTablePrefix), "F100", "01", "0009", conn())).empty());
  EXPECT_EQ(Trimmed(*bus().GetDocSummaryFromFile(str(s::kMainTablePrefix), "F100", "0", "0001", conn()),
                    "doc_registration"),
            Strings{});
}

TEST_P(DocumentLookups, CountsOfAFilePart) {
  struct Case {
    std::string file, part, doc;
    int16_t count, count2;
  };
  // GetDocCountFromFile2 adds the documents that have this part as their second file, hence 3 + 1
  // = 4 in the first row. The document number has no effect here: 9999 leaves both counts as they
  // were.
  const Case cases[] = {
      {str(s::kFileNumber), str(s::kFilePart), "", 3, 4},  // 4: R0000004 has F100 as its second file
      {str(s::kFileNumber), str(s::kFilePart), "9999", 3, 4},
      {str(s::kFileNumber), str(s::kFilePart2), "", 1, 3},
      {str(s::kFileArchives), "01", "", 1, 1},
      {str(s::kFileMissing), "01", "", 0, 0},
      {"F'100", "01", "", 0, 0},
  };
  for (const Case& c : cases) {
    Variant err;
    EXPECT_EQ(bus().GetDocCountFromFile(str(s::kMainTablePrefix), c.file, c.part, c.doc, conn(), &err), c.count)
        << c.file << "/" << c.part;
    EXPECT_EQ(bus().GetDocCountFromFile2(str(s::kMainTablePrefix), c.file, c.part, c.doc, conn(), &err), c.count2)
        << c.file << "/" << c.part;
    EXPECT_TRUE(err.isEmpty()) << CStr(err);
  }
}

TEST_P(DocumentLookups, ACountAbove32767IsAFailure) {
  // 32767 documents on one file part, then one more.
  Native("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 32767) "
         "INSERT INTO ABC_doc (doc_registration, doc_file_no, doc_file_part_no, doc_no) "
         "SELECT printf('B%09d', i), 'BIG                 ', '01  ', printf('%04d', i % 10000) FROM n");
  // The largest signed 16-bit value still comes back as a count. Rows are counted, not distinct
  // document numbers: i % 10000 repeats them, 10001 giving 0001 again.
  EXPECT_EQ(bus().GetDocCountFromFile(str(s::kMainTablePrefix), "BIG", "01", "", conn()), 32767);
  Native("INSERT INTO ABC_doc (doc_file_no, doc_file_part_no) VALUES ('BIG                 ', '01  ')");
  host::EventLogCapture log;
  Variant err;
  // Zero is also the answer for a file part without documents, so a caller must look at the error
  // to notice the overflow.
  EXPECT_EQ(bus().GetDocCountFromFile(str(s::kMainTablePrefix), "BIG", "01", "", conn(), &err), 0);
  const std::string text = CStr(err), label = " GetDocCountFromFile:Overflow";
  EXPECT_EQ(text.rfind("VestrolaNW error: 6 ", 0), 0u) << text;
  // Without this check a shorter text would wrap the unsigned subtraction below and make substr
  // throw.
  ASSERT_GE(text.size(), label.size());
  EXPECT_EQ(text.substr(text.size() - label.size()), label);
  Variant err2;
  EXPECT_EQ(bus().GetDocCountFromFile2(str(s::kMainTablePrefix), "BIG", "01", "", conn(), &err2), 0);
  EXPECT_NE(CStr(err2).find(" GetDocCountFromFile2:Overflow"), std::string::npos) << CStr(err2);
  EXPECT_EQ(log.entries().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(BothEngines, DocumentLookups, ::testing::Values('S', 'O'), test::EngineName);

}  // namespace
}  // namespace nw
