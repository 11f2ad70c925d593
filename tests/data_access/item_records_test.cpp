/*
 * Fetches folder, document and box records from the sample registry through the bus and checks
 * their column order, values and blank padding. Each test runs once per SQL engine on the
 * fixture's bus and connection, and reads the same recordset several times through Names, Fields
 * and Column. Summaries return the stored columns; detail records add texts looked up by code, and
 * a record stays in the result when such a code has no row. Keys that contain a quote are tried
 * throughout, since they end up inside SQL literals.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "data_access/lookup_fixture.h"
#include "platform/host/trace.h"

namespace nw {
namespace {

namespace s = tools::sample;
using test::Column;
using test::Rows;
using Strings = std::vector<std::string>;

// Column names and values should agree between the engines, while the width of some description
// columns does not. Fields hides that difference by trimming, and ExpectDescription checks it.
class ItemRecords : public test::LookupTest {
 protected:
  // The one row's named fields, trimmed, Null as "<null>".
  Strings Fields(ado::Recordset& rs, const Strings& names) {
    // A result that does not have exactly one row yields "<rows>" for each name, so a lost or
    // doubled record shows up as a plain mismatch of values instead of an access out of range.
    Strings out;
    for (const auto& n : names) {
      auto values = Column(rs, n);
      out.push_back(values.size() == 1 ? (values[0] == "<null>" ? values[0] : Trim(values[0])) : "<rows>");
    }
    return out;
  }
  // A description of a given SQL Server char width, whole on Oracle.
  void ExpectDescription(const std::string& value, const std::string& text, size_t sql_server_width) {
    if (oracle()) {
      EXPECT_EQ(value, text);
    } else {
      // Padding first and cutting afterwards handles short and long texts alike: "Letter" at width
      // 70 becomes 6 letters and 64 blanks, and a text over the width loses its end.
      EXPECT_EQ(value, (text + std::string(sql_server_width, ' ')).substr(0, sql_server_width));
    }
  }
};

// The order is part of what is tested, as the names are compared as a sequence. The detail record
// test builds its own list from this one and relies on file_sec being last.
const Strings kFileSummaryNames{
    "file_no",          "file_part_no",      "file_internal_no",  "file_key2",         "file_name01",
    "file_name02",      "file_name03",       "file_name04",       "file_disposal",     "file_type",
    "file_series",      "file_dept",         "file_loc",          "file_trap_reason",  "file_old_no",
    "file_rel_file_nos", "file_description1", "file_description2", "file_create_d",     "file_event_d1",
    "file_event_d2",    "file_active_until", "file_closed_d",     "file_archive_d",    "file_standard",
    "file_barcode_no",  "file_last_doc_no",  "file_filler3",      "file_sec"};

TEST_P(ItemRecords, FileSummaryByNumberAndPart) {
  // The capture has to start before the query, or the line it traces would be missed.
  host::TraceCapture trace;
  auto rs = bus().GetFileSummary(str(s::kMainTablePrefix), str(s::kFileNumber), str(s::kFilePart), conn());
  ASSERT_TRUE(rs);
  EXPECT_EQ(Names(*rs), kFileSummaryNames);
  EXPECT_EQ(Fields(*rs, {"file_internal_no", "file_barcode_no", "file_old_no", "file_sec", "file_name01"}),
            (Strings{str(s::kFileInternalNo), str(s::kFileBarcode), str(s::kFileOldNumber), str(s::kSecInternal),
                     str(s::kTitle1)}));
  // Fields trims its values, so the stored width is checked on the raw column: the old number
  // comes back padded to 30.
  EXPECT_EQ(Column(*rs, "file_old_no")[0].size(), 30u);
  // One trace line of its own, the statement after the arrow.
  Strings lines = trace.lines();
  ASSERT_EQ(lines.size(), 1u);
  // A reverse search limited to position 0 succeeds only if the line starts with this text. The
  // two keys are traced as they were passed in.
  EXPECT_EQ(lines[0].rfind("GetFileSummary(F100, 01) -> SELECT ", 0), 0u) << lines[0];

  // A folder number longer than 20 is compared by its first 20; a 1-character part is padded.
  auto full = bus().GetFileSummary(str(s::kMainTablePrefix), str(s::kFileFullWidth) + "XXXXX", "1", conn());
  // The appended X's lie beyond the compared length, so the row is found as if they were absent.
  // Without the cut, the longer key would match no row.
  EXPECT_EQ(Fields(*full, {"file_internal_no"}), (Strings{"00000006"}));
  auto quoted = bus().GetFileSummary(str(s::kMainTablePrefix), str(s::kFileWithQuote), "01", conn());
  EXPECT_EQ(Fields(*quoted, {"file_internal_no"}), (Strings{"00000005"}));
  // No match gives an open recordset at its end, not a null pointer, so callers test Eof.
  auto none = bus().GetFileSummary(str(s::kMainTablePrefix), str(s::kFileMissing), "01", conn());
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->Eof());
}

TEST_P(ItemRecords, BoxSummaryByNumber) {
  auto rs = bus().GetBoxSummary(str(s::kBoxNumber), conn());
  ASSERT_TRUE(rs);
  // Box columns come back in this fixed order, with box_sec at the end as in the folder summary.
  EXPECT_EQ(Names(*rs),
            (Strings{"box_number", "box_space_no", "box_descr", "box_from_date", "box_to_date", "box_barcode_no",
                     "box_internal_no", "box_key_contact", "box_creation_date", "box_user_date1", "box_user_date2",
                     "box_active_until", "box_archive_destroy_date", "box_dept_code", "box_disposal_code",
                     "box_available", "box_series_code", "box_type_code", "box_consign_no", "box_secure",
                     "box_cont_sect", "box_rec_center_no", "box_disposition_code", "box_sec"}));
  EXPECT_EQ(Fields(*rs, {"box_space_no", "box_internal_no", "box_sec"}),
            (Strings{str(s::kSpaceNumber), str(s::kBoxInternalNo), str(s::kSecInternal)}));
  // The quote is doubled inside the literal.
  EXPECT_EQ(Fields(*bus().GetBoxSummary(str(s::kBoxWithQuote), conn()), {"box_internal_no"}), (Strings{"00000011"}));
  // A quote in an unknown key must lead to an empty result, not to an SQL error.
  EXPECT_TRUE(Rows(*bus().GetBoxSummary("B'0001", conn())).empty());
}

TEST_P(ItemRecords, FileDetailRecordWithItsCodeTexts) {
  auto rs = bus().GetFileDetailRecord(str(s::kMainTablePrefix), str(s::kFileInternalNo), conn());
  ASSERT_TRUE(rs);
  Strings names = kFileSummaryNames;
  // The detail record has the summary's columns with file_sec moved from the end to index 4,
  // between file_key2 and file_name01. The six looked-up texts follow at the end.
  names.pop_back();
  names.insert(names.begin() + 4, "file_sec");
  for (const char* joined : {"FileType", "RetentionDesc", "DispositionDesc", "sers_title", "dept_name", "locn_descrip"})
    names.push_back(joined);
  EXPECT_EQ(Names(*rs), names);
  // The retention text has 82 characters, so a column cut to 70, the width some other descriptions
  // have on SQL Server, would fail here.
  EXPECT_EQ(Fields(*rs, {"file_no", "FileType", "RetentionDesc", "DispositionDesc", "sers_title", "dept_name",
                         "locn_descrip"}),
            (Strings{str(s::kFileNumber), "General file",
                     "Keep seven years after the last action, then review for a transfer to the archives",
                     "Registry", "Correspondence", "Records", "Head office"}));
  ExpectDescription(Column(*rs, "FileType")[0], "General file", 250);
  EXPECT_EQ(Column(*rs, "dept_name")[0], "Records" + std::string(23, ' '));  // a char(30) in both

  // Every code of this part but its disposition lacks its row: the part is still there.
  auto orphan = bus().GetFileDetailRecord(str(s::kMainTablePrefix), str(s::kFileInternalNo2), conn());
  // An inner join on any of the missing codes would drop the part, and Fields would then give
  // "<rows>" instead of "<null>".
  EXPECT_EQ(Fields(*orphan, {"file_part_no", "FileType", "RetentionDesc", "DispositionDesc", "sers_title",
                             "dept_name", "locn_descrip"}),
            (Strings{str(s::kFilePart2), "<null>", "<null>", "Intermediate storage", "<null>", "<null>", "<null>"}));
  // The disposition code is the start of file_key2.
  auto destroyed = bus().GetFileDetailRecord(str(s::kMainTablePrefix), "00000004", conn());
  EXPECT_EQ(Fields(*destroyed, {"DispositionDesc", "RetentionDesc"}), (Strings{"Destroyed", "Keep twenty-five years"}));
  // A quote stays inside its literal.
  EXPECT_TRUE(Rows(*bus().GetFileDetailRecord(str(s::kMainTablePrefix), "0000'001", conn())).empty());
}

TEST_P(ItemRecords, DocumentDetailRecordWithOfficersAndTypes) {
  auto rs = bus().GetDocDetailRecord(str(s::kMainTablePrefix), str(s::kDocInternalNo), conn());
  ASSERT_TRUE(rs);
  Strings names = Names(*rs);
  // The document's own columns take indexes 0 to 28 and the four looked-up texts 29 to 32, which
  // makes 33.
  ASSERT_EQ(names.size(), 33u);
  EXPECT_EQ(names[22], "doc_sec");
  EXPECT_EQ(Strings(names.begin() + 29, names.end()), (Strings{"AuthorType", "DelegatorName", "AOName", "DocType"}));
  EXPECT_EQ(Fields(*rs, {"doc_registration", "doc_sec", "AuthorType", "DelegatorName", "AOName", "DocType"}),
            (Strings{str(s::kDocRegistration), str(s::kSecInternal), "Organisation", "Mary Boss", "John Smith",
                     "Letter"}));
  ExpectDescription(Column(*rs, "AuthorType")[0], "Organisation", 70);
  ExpectDescription(Column(*rs, "DocType")[0], "Letter", 70);
  EXPECT_EQ(Column(*rs, "DelegatorName")[0], "Mary Boss" + std::string(21, ' '));  // 30 in both

  // Author and document types without code rows; the officers swapped.
  auto other = bus().GetDocDetailRecord(str(s::kMainTablePrefix), str(s::kDocInBoxInternalNo), conn());
  // The same two names in opposite roles show that each follows its own code in the document; a
  // mix-up of the two lookups would return them the wrong way round.
  EXPECT_EQ(Fields(*other, {"AuthorType", "DelegatorName", "AOName", "DocType"}),
            (Strings{"<null>", "John Smith", "Mary Boss", "<null>"}));
  // No officers at all.
  auto alone = bus().GetDocDetailRecord(str(s::kMainTablePrefix), "00001236", conn());
  // Here the types are known and the officers absent, the reverse of a missing code row, and the
  // document must still be returned.
  EXPECT_EQ(Fields(*alone, {"AuthorType", "DelegatorName", "AOName", "DocType"}),
            (Strings{"Person", "<null>", "<null>", "Memo"}));
  EXPECT_TRUE(Rows(*bus().GetDocDetailRecord(str(s::kMainTablePrefix), "0000'234", conn())).empty());
}

TEST_P(ItemRecords, BoxDetailRecordKeepsBoxesWithoutTheirCodeRows) {
  auto rs = bus().GetBoxDetailRecord(str(s::kBoxNumber), conn());
  ASSERT_TRUE(rs);
  Strings names = Names(*rs);
  ASSERT_EQ(names.size(), 28u);
  // The box summary returns box_secure, but the detail record leaves it out.
  EXPECT_EQ(std::count(names.begin(), names.end(), "box_secure"), 0);
  // Unlike in the folder and document records, a looked-up name stands among the box's own columns
  // here, so code that reads by index must not assume such texts come last.
  EXPECT_EQ(names[8], "ao_name");
  EXPECT_EQ(names[24], "box_sec");
  EXPECT_EQ(names[25], "box_cont_sect");
  const Strings joined{"boxt_type_descr", "dept_name", "ao_name", "sers_title", "disposal_desc"};
  EXPECT_EQ(Fields(*rs, joined), (Strings{"Standard box", "Central Store", "Box Keeper", "Correspondence",
                                          "Keep ten years"}));
  ExpectDescription(Column(*rs, "disposal_desc")[0], "Keep ten years", 70);

  auto orphan = bus().GetBoxDetailRecord(str(s::kBoxOtherDb), conn());
  // The five nulls match the five names in joined, so the count has to change along with that
  // list.
  EXPECT_EQ(Fields(*orphan, joined), Strings(5, "<null>"));
  EXPECT_EQ(Fields(*bus().GetBoxDetailRecord(str(s::kBoxWithQuote), conn()), {"box_internal_no"}),
            (Strings{"00000011"}));
}

// Parameterized tests run only once they are instantiated; this runs each of them for both engine
// letters, and EngineName supplies the suffix of the test name.
INSTANTIATE_TEST_SUITE_P(BothEngines, ItemRecords, ::testing::Values('S', 'O'), test::EngineName);

}  // namespace
}  // namespace nw
