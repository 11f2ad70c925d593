/*
 * Runs the attachment and version lookups against the sample registry on both engines and checks
 * their fields, rows and failures. Most results come in no fixed order and are sorted before they
 * are compared; the version lookup is read as it comes, because its order is part of the answer. A
 * key that finds nothing gives an empty recordset, while a key that cannot be read as a number
 * gives a null result and a text in the error argument. The two kinds of lookup treat keys
 * differently: one converts them to numbers, the other compares them as stored.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "data_access/lookup_fixture.h"

namespace nw {
namespace {

namespace s = tools::sample;
using test::Column;
using test::Rows;
using Strings = std::vector<std::string>;

class AttachmentLookups : public test::LookupTest {
 protected:
  // Rows as sorted texts: these lookups ask for no order.
  static std::vector<Strings> Sorted(ado::Recordset& rs) {
    // Values are trimmed before the rows are sorted, so padding affects neither the order nor the
    // comparison.
    auto rows = Rows(rs);
    for (auto& row : rows)
      for (auto& v : row) v = Trim(v);
    std::sort(rows.begin(), rows.end());
    return rows;
  }
};

TEST_P(AttachmentLookups, AttachmentsOfADocumentWithTheirStoredFiles) {
  auto rs = bus().GetDocAttachment(str(s::kMainTablePrefix), str(s::kDocInternalNo), conn());
  ASSERT_TRUE(rs);
  EXPECT_EQ(Names(*rs), (Strings{"atts_docintno", "atts_no", "atts_description", "atts_num_versions",
                                 "comp_orig_filename", "comp_filename", "comp_att_no", "comp_docintno",
                                 "comp_ver_no"}));
  // One row per stored file of each version: three versions of 0001, two files of 0002's first.
  auto rows = Sorted(*rs);
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0], (Strings{str(s::kDocInternalNo), str(s::kAttachNo), "EMAIL: report on the site plan", "0003",
                              "C:\\DOCS\\REPORT.DOC", str(s::kStoredFileName), "0001", str(s::kDocInternalNo),
                              "0001"}));
  Strings versions;
  // Positions follow the field list above: 1 is atts_no and 8 is comp_ver_no. 0002/0001 comes
  // twice because that version has two stored files.
  for (const auto& r : rows) versions.push_back(r[1] + "/" + r[8]);
  EXPECT_EQ(versions, (Strings{"0001/0001", "0001/0002", "0001/0003", "0002/0001", "0002/0001"}));

  // The keys are numbers written with 8 and 4 digits.
  for (const char* internal : {"1234", " 1234 ", "00001234"})
    EXPECT_EQ(Sorted(*bus().GetDocAttachment(str(s::kMainTablePrefix), internal, conn())), rows) << internal;
  EXPECT_TRUE(Rows(*bus().GetDocAttachment(str(s::kMainTablePrefix), "1236", conn())).empty());
}

TEST_P(AttachmentLookups, OneAttachmentAndOneVersion) {
  for (const char* no : {"2", "0002", "02"}) {
    auto rs = bus().GetSingleDocAttachment(str(s::kMainTablePrefix), "1234", no, conn());
    ASSERT_TRUE(rs) << no;
    EXPECT_EQ(Trimmed(*rs, "comp_orig_filename").size(), 2u) << no;
    auto files = Trimmed(*rs, "comp_filename");
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (Strings{"00000001\\00000004.XLS", "00000001\\00000005.XLS"}));
  }
  EXPECT_TRUE(Rows(*bus().GetSingleDocAttachment(str(s::kMainTablePrefix), "1234", "9", conn())).empty());

  // The version follows the connection in the argument list, unlike the other keys.
  auto one = bus().GetSingleAttachment(str(s::kMainTablePrefix), "1234", "1", conn(), "3");
  ASSERT_TRUE(one);
  EXPECT_EQ(Trimmed(*one, "comp_filename"), (Strings{"00000001\\00000003.DOC"}));
  EXPECT_EQ(Trimmed(*one, "comp_ver_no"), (Strings{str(s::kCheckedOutVersion)}));
  // A version without a stored file.
  EXPECT_TRUE(Rows(*bus().GetSingleAttachment(str(s::kMainTablePrefix), "1234", "2", conn(), "2")).empty());
}

TEST_P(AttachmentLookups, RowsEqualInAllColumnsComeOnce) {
  // A second component of the scan's version naming the same files, and a second version
  // holding the same files.
  const std::string copy =
      "INSERT INTO ABC_comp (bookmark, comp_docintno, comp_att_no, comp_ver_no, comp_no, comp_filename, "
      "comp_orig_filename, comp_filetype) SELECT ";
  const std::string from = ", comp_filename, comp_orig_filename, comp_filetype FROM ABC_comp WHERE bookmark = 6";
  // The copy differs from row 6 in bookmark and comp_no, and neither is among the fields the
  // lookup returns. The two rows are therefore equal in the result and come back as one.
  Native(copy + "100, comp_docintno, comp_att_no, comp_ver_no, '0002'" + from);
  auto once = bus().GetDocAttachment(str(s::kMainTablePrefix), str(s::kDocInBoxInternalNo), conn());
  EXPECT_EQ(Rows(*once).size(), 1u);

  // This copy changes comp_ver_no, which is returned, so it stays a row of its own. The filter on
  // bookmark 6 still picks the original row alone, not the copy made above.
  Native(copy + "101, comp_docintno, comp_att_no, '0002', comp_no" + from);
  auto twice = Sorted(*bus().GetDocAttachment(str(s::kMainTablePrefix), str(s::kDocInBoxInternalNo), conn()));
  ASSERT_EQ(twice.size(), 2u);
  EXPECT_EQ(twice[0].back(), "0001");
  EXPECT_EQ(twice[1].back(), "0002");
  // Levels the one expected difference, the version in the last field, so that comparing the whole
  // rows proves the rest equal.
  twice[1].back() = "0001";
  EXPECT_EQ(twice[0], twice[1]);  // nothing else differs
}

TEST_P(AttachmentLookups, KeysThatAreNoNumbersFail) {
  // Each pair has one key that cannot be converted, either the document or the attachment number.
  // An empty text counts as such a key and is not taken as zero.
  const std::pair<const char*, const char*> keys[] = {{"12a", "1"}, {"1'2", "1"}, {"1234", "x%"}, {"", "1"}};
  for (const auto& [internal, no] : keys) {
    Variant err;
    EXPECT_EQ(bus().GetSingleDocAttachment(str(s::kMainTablePrefix), internal, no, conn(), &err), nullptr);
    EXPECT_NE(CStr(err).find(" GetSingleDocAttachment:Type mismatch"), std::string::npos) << CStr(err);
  }
  Variant err;
  EXPECT_EQ(bus().GetSingleAttachment(str(s::kMainTablePrefix), "1234", "1", conn(), "v1", &err), nullptr);
  EXPECT_NE(CStr(err).find(" GetSingleAttachment:"), std::string::npos);
}

TEST_P(AttachmentLookups, VersionsNewestFirstWithTheirCheckOut) {
  auto rs = bus().GetDocVersionRecord(str(s::kMainTablePrefix), str(s::kDocInternalNo), str(s::kAttachNo), conn());
  ASSERT_TRUE(rs);
  EXPECT_EQ(Names(*rs), (Strings{"vers_docintno", "vers_att_no", "vers_no", "vers_description", "vers_date",
                                 "vers_time", "vers_filesize", "comp_filename", "comp_filetype",
                                 "comp_orig_filename", "vers_checkout", "vers_checkoutby", "vers_checkoutdate"}));
  EXPECT_EQ(Column(*rs, "vers_no"), (Strings{"0003", "0002", "0001"}));
  EXPECT_EQ(Trimmed(*rs, "vers_checkout"), (Strings{"Y", "N", "N"}));
  EXPECT_EQ(Trimmed(*rs, "vers_checkoutby"), (Strings{str(s::kCheckedOutBy), "", ""}));
  // Index 1 is version 0002, which is not checked out and so has a null date. The date of 0003 is
  // checked just for being present.
  EXPECT_EQ(Column(*rs, "vers_checkoutdate")[1], "<null>");
  EXPECT_NE(Column(*rs, "vers_checkoutdate")[0], "<null>");

  // The version without a stored file is left out; the one with two files comes twice.
  auto budget = bus().GetDocVersionRecord(str(s::kMainTablePrefix), str(s::kDocInternalNo), str(s::kAttachNo2), conn());
  EXPECT_EQ(Column(*budget, "vers_no"), (Strings{"0001", "0001"}));
  // Only the stored forms match; a quote stays inside its literal.
  for (const auto& [internal, no] : {std::pair<std::string, std::string>{"1234", "0001"}, {"00001234", "1"},
                                     {"0000'234", "0001"}, {"00001234", "0'01"}}) {
    Variant err;
    auto none = bus().GetDocVersionRecord(str(s::kMainTablePrefix), internal, no, conn(), &err);
    // Here 1234 does not find document 00001234, although GetDocAttachment accepts that spelling.
    // The miss is no error: the recordset exists and is empty.
    ASSERT_TRUE(none) << CStr(err);
    EXPECT_TRUE(Rows(*none).empty()) << internal << " " << no;
  }
}

INSTANTIATE_TEST_SUITE_P(BothEngines, AttachmentLookups, ::testing::Values('S', 'O'), test::EngineName);

}  // namespace
}  // namespace nw
