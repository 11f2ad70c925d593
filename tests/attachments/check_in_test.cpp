// moveFtpToImg: the check-in of a version from the upload folder, in both dialects.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "attachments/row_write_hook.h"
#include "attachments/uploads_fixture.h"
#include "platform/host/event_log.h"
#include "platform/transfer/servers.h"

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

// A check-in killed once its rows are committed, before its file takes the stored name: the
// version is fetched from the copy its pending row names, which stays where it is, and the next
// check-in's finisher still names it.
TEST_P(CheckIn, ACommittedVersionIsFetchedBeforeItIsNamed) {
  test::FtpServer server(test::kFtpUser, test::kFtpPassword);
  fs::create_directories(server.root() / "store");
  PointFtpAt(server.port());
  const std::string connection_string = bus().GetConnectionString();
  struct Road {
    const char* label;
    const char* ftp_path;
    const char* att_no;
    const char* vers_no;
    const char* next_vers_no;  // the version the new one checks in
    const char* file;
    const char* answered;  // where the answer says the file is, under the component folder or the FTP path
  };
  const Road roads[] = {
      {"FTP store", "/store", "0001", "0003", "0004", "00000009.DOC", "/store\\00000001\\00000009.DOC"},
      {"image store", "", "0002", "0001", "0003", "00000011.XLS", "images\\00000001\\00000011.XLS"}};
  for (const Road& road : roads) {
    Native(std::string("UPDATE std_db SET db_ftp_path = '") + road.ftp_path + "' WHERE db_prefix = 'ABC'");
    const std::string content = std::string("checked in on the ") + road.label;
    Upload("report.txt", content);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      SetRowWriteHook([](std::string_view at) {
        if (at == "committed") ::raise(SIGKILL);
      });
      BusLogic bus;
      auto conn = std::make_shared<ado::Connection>();
      conn->Open(connection_string);
      Variant error;
      bus.moveFtpToImg("ABC_", "00001234", road.att_no, road.vers_no, "", "", "C:\\work\\report.txt", conn, &error);
      ::_exit(0);  // the hook never let it get here
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << road.label << " " << status;
    ASSERT_EQ(Count("ABC_pend", "1 = 1"), "1") << road.label;

    const std::string local = Local(std::string("fetched/") + road.file).string();
    const std::string answered = road.ftp_path[0] ? road.answered : AppDir() + road.answered;
    EXPECT_EQ(bus().copySecureAttachment(std::string("\\00000001\\") + road.file, local, "ABC"),
              "True," + answered + "," + local)
        << road.label;
    EXPECT_EQ(ReadAll(local), content) << road.label;
    EXPECT_EQ(test::CopiesIn(Local("images/00000001")).size(), 1u) << road.label;  // left for the finisher

    // The next check-in finishes the killed one first.
    Upload("budget.xls", "the next check-in");
    Variant error;
    EXPECT_NE(Move(road.att_no, road.next_vers_no, "C:\\work\\budget.xls", error), "") << road.label << " " << CStr(error);
    EXPECT_EQ(Count("ABC_pend", "1 = 1"), "0") << road.label;
    const fs::path named = road.ftp_path[0] ? server.root() / "store/00000001" / road.file
                                            : Local(std::string("images/00000001/") + road.file);
    EXPECT_EQ(ReadAll(named), content) << road.label;
    EXPECT_EQ(test::CopiesIn(Local("images/00000001")), Strings{}) << road.label;
    EXPECT_EQ(test::CopiesIn(server.root() / "store/00000001"), Strings{}) << road.label;
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, CheckIn, ::testing::Values('S', 'O'), test::EngineName);

}  // namespace
}  // namespace nw
