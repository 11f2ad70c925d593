// moveFtpToImg: the check-in of a version from the upload folder, in both dialects.
#include "attachments/uploads_fixture.h"
#include "platform/host/event_log.h"

namespace nw {
namespace {

namespace fs = std::filesystem;
using test::ReadAll;
using test::Strings;

class CheckIn : public test::UploadTest {
 protected:
  std::string Move(const std::string& att_no, const std::string& vers_no, const std::string& client_path,
                   Variant& error) {
    return bus().moveFtpToImg("ABC_", "00001234", att_no, vers_no, "server", "21", client_path, conn(), &error);
  }
  Strings Version(const std::string& att_no, const std::string& vers_no) const {
    auto rows = Query("SELECT vers_description, substr(vers_date, 1, 10), vers_time, vers_num_components, "
                      "vers_filesize, vers_checkout, vers_checkoutby, vers_checkoutdate, vers_checkoutpath, "
                      "vers_filename FROM ABC_vers WHERE vers_docintno = '00001234' AND vers_att_no = '" + att_no +
                      "' AND vers_no = '" + vers_no + "'");
    if (rows.size() != 1) return {};
    for (auto& v : rows[0]) v = RTrim(v);
    return rows[0];
  }
  std::vector<Strings> Components(const std::string& att_no, const std::string& vers_no) const {
    auto rows = Query("SELECT comp_no, comp_filename, comp_orig_filename, comp_filetype, comp_seq, comp_ISYS_Indexed "
                      "FROM ABC_comp WHERE comp_docintno = '00001234' AND comp_att_no = '" + att_no +
                      "' AND comp_ver_no = '" + vers_no + "'");
    for (auto& row : rows)
      for (auto& v : row) v = RTrim(v);
    return rows;
  }
};

TEST_P(CheckIn, NewVersionCopiesTheComponentAndFreesTheOldOne) {
  Upload("report.txt", "changed report");
  host::EventLogCapture log;
  Variant error;
  EXPECT_EQ(Move("0001", "0003", "C:\\work\\report.txt", error), "00000009") << CStr(error);
  EXPECT_TRUE(error.isEmpty());
  EXPECT_TRUE(log.entries().empty());

  // The day and month of the file's own date, on a day-first host too.
  EXPECT_EQ(Version("0001", "0004"), (Strings{"*** Version 4", "2007-03-09", "143000", "0001", "0000000014", "N", "",
                                              "<null>", "", "REPORT.TXT"}));
  // The stored name keeps the checked-out version's extension.
  EXPECT_EQ(Components("0001", "0004"),
            (std::vector<Strings>{{"0001", "00000001\\00000009.DOC", "C:\\DOCS\\REPORT.DOC", "0001", "0001", "N"}}));
  EXPECT_EQ(ReadAll(Local("images/00000001/00000009.DOC")), "changed report");
  EXPECT_EQ(test::CopiesIn(Local("images/00000001")), Strings{});
  EXPECT_EQ(Counter("images"), "00000009");
  // The old version is free: "N", blank (Oracle keeps one), Null, blank.
  const Strings old = Version("0001", "0003");
  ASSERT_EQ(old.size(), 10u);
  EXPECT_EQ((Strings{old[5], old[6], old[7], old[8]}), (Strings{"N", "", "<null>", ""}));
  EXPECT_EQ(old[0], "*** Version 3");

  // A version of two components copies the first of them.
  Upload("budget.xls", "new budget");
  error = Variant();
  EXPECT_EQ(Move("0002", "0001", "C:\\work\\budget.xls", error), "00000010") << CStr(error);
  EXPECT_EQ(Components("0002", "0003"),
            (std::vector<Strings>{{"0001", "00000001\\00000010.XLS", "C:\\DOCS\\BUDGET.XLS", "0011", "0001", "N"}}));
  EXPECT_EQ(Version("0002", "0003").at(0), "*** Version 3");
}

TEST_P(CheckIn, FailuresKeepTheirLabelAndWriteNothing) {
  host::EventLogCapture log;
  Variant error;
  // A missing upload.
  EXPECT_EQ(Move("0001", "0003", "C:\\work\\report.doc", error), "");
  EXPECT_EQ(CStr(error), "VestrolaNW error:GetAttsCheckedIn0  ");
  ASSERT_FALSE(log.entries().empty());
  EXPECT_EQ(log.entries().back().text, CStr(error));

  // A version without a component.
  Upload("budget.xls");
  error = Variant();
  EXPECT_EQ(Move("0002", "0002", "C:\\work\\budget.xls", error), "");
  EXPECT_EQ(CStr(error).rfind("VestrolaNW error:GetAttsCheckedIn", 0), 0u);
  EXPECT_NE(CStr(error), "VestrolaNW error:GetAttsCheckedIn0  ");

  // A version row that a trigger refuses rolls the component back and keeps the check-out.
  Native("CREATE TRIGGER refuse_vers BEFORE INSERT ON ABC_vers BEGIN SELECT RAISE(ABORT, 'version refused'); END");
  Upload("report.txt");
  error = Variant();
  EXPECT_EQ(Move("0001", "0003", "C:\\work\\report.txt", error), "");
  EXPECT_NE(CStr(error).find("version refused"), std::string::npos) << CStr(error);
  EXPECT_TRUE(Components("0001", "0004").empty());
  EXPECT_EQ(Version("0001", "0003").at(5), "Y");
  EXPECT_EQ(Counter("images"), "00000009");  // the number is spent, and its staged copy gone
  EXPECT_EQ(test::FileNames(Local("images/00000001")).size(), 7u);
  EXPECT_EQ(Count("ABC_vers", "vers_docintno = '00001234'"), "5");
}

INSTANTIATE_TEST_SUITE_P(Engines, CheckIn, ::testing::Values('S', 'O'), test::EngineName);

}  // namespace
}  // namespace nw
