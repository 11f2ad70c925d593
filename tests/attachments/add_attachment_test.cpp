// addAttachment from the upload folder: the three transfer roads in both dialects, the numbers
// and names it gives, refusals, a failure half-way, a writer killed between its rows,
// concurrent adds and the audit entry.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <thread>

#include "attachments/copy_owner.h"
#include "attachments/counter_file.h"
#include "attachments/row_write_hook.h"
#include "attachments/uploads_fixture.h"
#include "automation/dates.h"
#include "component/statement.h"
#include "platform/ado/errors.h"
#include "platform/ado/statement_log.h"
#include "platform/host/event_log.h"
#include "platform/host/trace.h"
#include "platform/sql/read_stop.h"
#include "platform/transfer/curl_support.h"
#include "platform/transfer/servers.h"
#include "support/child_report.h"
#include "support/earlier_registry.h"
#include "tools/registry_builder.h"

namespace nw {
namespace {

namespace fs = std::filesystem;
namespace s = tools::sample;
using test::ReadAll;
using test::Strings;

using test::kFtpPassword;
using test::kFtpUser;
constexpr char kClientPath[] = "C:\\Docs\\Plan.rev.xls";
constexpr char kErrorLead[] = "VestrolaNW error in addAttachment: ";
// The main image store's first folder as the sample registry fills it.
const Strings kSampleImages = {"00000001.DOC", "00000002.DOC", "00000003.DOC", "00000004.XLS",
                               "00000005.XLS", "00000006.TIF", "00000007.TIF"};

class AddAttachment : public test::UploadTest {
 protected:
  std::string Add(const std::string& prefix, const std::string& client_path, Variant& error,
                  const std::string& doc = "00001234", const std::string& sec = "12",
                  const std::string& description = "Site plan", const std::string& user = "JSMITH") {
    return bus().addAttachment(user, prefix, description, client_path, sec, doc, "server", "21", "", conn(), &error);
  }
  std::string Attachments(const std::string& prefix, const std::string& doc) const {
    return Count(prefix + "atts", "atts_docintno = '" + doc + "'");
  }
  // The main database's FTP store on a loopback server.
  void PointFtpAt(const test::FtpServer& server) { UploadTest::PointFtpAt(server.port()); }
  // An add of the uploaded file by a child process on its own connection, killed (kill -9)
  // when it reaches step.
  void AddKilledAt(const std::string& step) {
    const std::string connection_string = bus().GetConnectionString();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      SetRowWriteHook([step](std::string_view at) {
        if (at == step) ::raise(SIGKILL);
      });
      BusLogic bus;
      auto conn = std::make_shared<ado::Connection>();
      conn->Open(connection_string);
      Variant error;
      bus.addAttachment("JSMITH", "ABC_", "Site plan", kClientPath, "12", "00001234", "", "", "", conn, &error);
      ::_exit(0);  // the hook never let it get here
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << step << " " << status;
  }
};

struct RoadCase {
  const char* label;
  const char* prefix;
  const char* image_dir;
  const char* atts_no;
  const char* stored;       // comp_filename
  const char* counter;      // after the add
  const char* kept_at;      // where the stored file lies, under the component folder ("" for the FTP store)
  int32_t audit_sequence;
  const char* detail;       // the user's AO number
};

// One registry for all three, in this order: the main database's counter and attachment
// numbers go on from the first add to the second.
const RoadCase kRoads[] = {
    {"image store", "ABC_", "images", "0003", "00000001\\00000009.XLS", "00000009", "images/00000001/00000009.XLS",
     101, "AO1"},
    {"FTP store", "ABC_", "images", "0004", "00000001\\00000010.XLS", "00000010", "", 102, "AO1"},
    {"secure folder", "XYZ_", "images2", "0001", "00000001\\00000002.XLS", "00000002",
     "secure/00000001/00000002.XLS", 1, "AO5"},
};

TEST_P(AddAttachment, EachTransferRoadWritesRowsFileCounterPagesAndAuditEntry) {
  test::FtpServer server(kFtpUser, kFtpPassword);
  fs::create_directories(server.root() / "store");
  host::EventLogCapture log;
  for (const RoadCase& c : kRoads) {
    if (!*c.kept_at) PointFtpAt(server);
    const std::string prefix = c.prefix;
    const std::string table = prefix.substr(0, 3);
    const std::string content = std::string("contents of ") + c.label;
    Upload("Plan.rev.xls", content);
    const int pages = std::stoi(One("SELECT doc_ipages FROM " + prefix + "doc WHERE doc_internal_no = '00001234'"));
    host::TraceCapture trace;
    Variant error;
    ASSERT_EQ(Add(prefix, kClientPath, error), "True") << c.label << " " << CStr(error);
    EXPECT_TRUE(error.isEmpty()) << c.label;

    // The rows, read back through the lookups.
    auto versions = bus().GetDocVersionRecord(prefix, "00001234", c.atts_no, conn());
    ASSERT_TRUE(versions);
    auto rows = test::Rows(*versions);
    ASSERT_EQ(rows.size(), 1u) << c.label;
    for (auto& v : rows[0]) v = Trim(v);
    EXPECT_EQ(rows[0], (Strings{"00001234", c.atts_no, "0001", "*** Version 1", rows[0][4], "143000",
                                std::string(10 - std::to_string(content.size()).size(), '0') + std::to_string(content.size()),
                                c.stored, "0011", "C:\\DOCS\\PLAN.REV.XLS", "N", "", "<null>"}))
        << c.label;
    EXPECT_EQ(One("SELECT substr(vers_date, 1, 10) FROM " + prefix + "vers WHERE vers_docintno = '00001234' AND "
                  "vers_att_no = '" + c.atts_no + "'"),
              "2007-03-09")
        << c.label;
    auto single = bus().GetSingleAttachment(prefix, "1234", c.atts_no, conn(), "1");
    ASSERT_TRUE(single);
    EXPECT_EQ(Trim(test::Column(*single, "atts_description").at(0)), "Site plan") << c.label;
    const auto atts = Query("SELECT atts_num_versions, atts_sec, substr(atts_date_created, 1, 10), atts_author, "
                            "atts_disposal, atts_record_category, atts_media_type, atts_format, atts_originating_org "
                            "FROM " + prefix + "atts WHERE atts_docintno = '00001234' AND atts_no = '" + c.atts_no + "'");
    const auto doc = Query("SELECT doc_author, doc_disposal, doc_record_category, doc_media_type, doc_format, "
                           "doc_originating_org FROM " + prefix + "doc WHERE doc_internal_no = '00001234'");
    ASSERT_EQ(atts.size(), 1u);
    ASSERT_EQ(doc.size(), 1u);
    EXPECT_EQ(atts[0][0], "0001");
    EXPECT_EQ(atts[0][1], "000012");
    EXPECT_EQ(atts[0][2], FormatWindowsPattern(Today(), "yyyy-MM-dd"));
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(Trim(atts[0][3 + i]), Trim(doc[0][i])) << c.label << " " << i;

    // Counter and page count one up; the file where its road keeps it.
    EXPECT_EQ(Counter(c.image_dir), c.counter) << c.label;
    EXPECT_EQ(std::stoi(One("SELECT doc_ipages FROM " + prefix + "doc WHERE doc_internal_no = '00001234'")), pages + 1)
        << c.label;
    const std::string local_name = Replace(c.stored, "\\", "/");
    if (*c.kept_at) {
      EXPECT_EQ(ReadAll(Local(c.kept_at)), content) << c.label;
    } else {
      EXPECT_EQ(ReadAll(server.root() / "store" / local_name), content) << c.label;
    }
    // A sent file leaves the image store.
    if (std::string(c.kept_at) != std::string(c.image_dir) + "/" + local_name) {
      EXPECT_FALSE(fs::exists(Local(std::string(c.image_dir) + "/" + local_name))) << c.label;
    }
    // No staging copy stays anywhere.
    for (const fs::path& folder : {Local(std::string(c.image_dir) + "/00000001"), Local("secure/00000001"),
                                   server.root() / "store/00000001"})
      EXPECT_EQ(test::CopiesIn(folder), Strings{}) << c.label << " " << folder;
    EXPECT_EQ(Count(prefix + "pend", "1 = 1"), "0") << c.label;

    // The audit entry: the document's registration, number and part, the user and the AO.
    const std::string entry = AuditEntry(prefix, c.audit_sequence);
    ASSERT_EQ(entry.size(), 94u) << c.label;
    EXPECT_EQ(RTrim(entry.substr(0, 20)), "L.D. Reg# R0000001") << c.label;
    EXPECT_EQ(RTrim(entry.substr(34, 30)), "JSMITH");
    EXPECT_EQ(entry.substr(64, 4), "0001");
    EXPECT_EQ(RTrim(entry.substr(68, 20)), c.detail) << c.label;
    EXPECT_EQ(entry.substr(88, 1) + entry.substr(93, 1), "4R");
    EXPECT_EQ(RTrim(entry.substr(89, 4)), "01");

    for (const char* line : {"AddAttachment: Start", "E: FILE DATE TIME = 09/03/07", "About to add audit trail entry.",
                             "AddAttachment: End"})
      EXPECT_TRUE(trace.contains(line)) << c.label << " " << line;
    EXPECT_TRUE(trace.contains("NEWDOC_IPAGES = " + Format(Variant(pages + 1), "0000"))) << c.label;
    for (const std::string& line : trace.lines()) EXPECT_EQ(line.find(kFtpPassword), std::string::npos) << line;
  }
  for (const host::EventEntry& e : log.entries()) EXPECT_EQ(e.text.find(kFtpPassword), std::string::npos) << e.text;
}

// The statements of an add as each dialect writes them (today's date and the bookmarks aside).
TEST_P(AddAttachment, StatementsOfTheRows) {
  Upload("Plan.rev.xls", "12345");
  ado::StatementLog statements;
  Variant error;
  ASSERT_EQ(Add("ABC_", kClientPath, error), "True") << CStr(error);
  const Strings sent = statements.Take();
  auto has = [&](const std::string& text) { return std::find(sent.begin(), sent.end(), text) != sent.end(); };
  const std::string today = oracle() ? "to_date('" + FormatWindowsPattern(Today(), "dd-MMM-yyyy") + "') "
                                     : "convert(datetime, '" + FormatWindowsPattern(Today(), "yyyy-MM-dd") + "') ";
  const std::string vers_date = oracle() ? "to_date('09-Mar-2007') " : "convert(datetime, '2007-03-09') ";
  if (!oracle()) {
    EXPECT_TRUE(has("select db_img_dir From std_db Where db_prefix = 'ABC' "));
    EXPECT_TRUE(has("select IsNull(max(convert(integer, atts_no)), 0) as newAtts_no From ABC_atts where "
                    "atts_docintno = '00001234' "));
    EXPECT_TRUE(has("insert into ABC_atts (atts_docintno, atts_no, atts_description, atts_num_versions, atts_sec, "
                    "atts_date_created, atts_publication_d, atts_date_received, atts_author, atts_disposal, "
                    "atts_record_category, atts_media_type, atts_format, atts_originating_org) values ('00001234' , "
                    "'0003' , '" + PadRight("Site plan", 64) + "' , '0001' , 0x303030303132 , " + today + ", " +
                    today + ", " + today + ", 'J. Smith' , '7Y        ' , 'RC1       ' , 'PAPER     ' , 'PDF       ' , "
                    "'Head office' )"))
        << ::testing::PrintToString(sent);
    EXPECT_TRUE(has("insert into ABC_vers (vers_docintno, vers_att_no, vers_no, vers_description, vers_date, vers_time, "
                    "vers_num_components, vers_filesize, vers_checkout, vers_checkoutby, vers_checkoutdate, "
                    "vers_checkoutpath, vers_filename) values ('00001234' , '0003' , '0001' , '" +
                    PadRight("*** Version 1", 64) + "' , " + vers_date + ", '143000' , '0001' , '0000000005' , 'N' , '" +
                    std::string(30, ' ') + "' , null, '" + std::string(255, ' ') + "' , '" +
                    PadRight("PLAN.REV.XLS", 255) + "' )"));
    EXPECT_TRUE(has("Insert Into ABC_comp (comp_docintno, comp_att_no, comp_ver_no, comp_no, comp_filename, "
                    "comp_filler1, comp_orig_filename, comp_filler2, comp_filetype, comp_seq, comp_volumelabel, "
                    "comp_volumeflag, comp_ISYS_Indexed) values ('00001234' , '0003' , '0001' , '0001' , '" +
                    PadRight("00000001\\00000009.XLS", 255) + "' , ' ' , '" + PadRight("C:\\DOCS\\PLAN.REV.XLS", 255) +
                    "' , ' ' , '0011' , '0001' , '" + std::string(12, ' ') + "' , ' ' , 'N' )"));
    EXPECT_TRUE(has("select convert(integer, doc_ipages) as doc_ipages From ABC_doc where doc_internal_no = "
                    "0x3030303031323334 "));
    EXPECT_TRUE(has("Update ABC_doc set doc_ipages = '0004'  where doc_internal_no = 0x3030303031323334 "));
  } else {
    EXPECT_TRUE(has("select HEXTOCHAR(RAWTOHEX(db_img_dir)) as db_img_dir From std_db Where db_prefix = "
                    "HEXTORAW('414243') "));
    EXPECT_TRUE(has("select NVL(MAX(HEXTOCHAR(RAWTOHEX(atts_no))), 0) as newAtts_no From ABC_atts where "
                    "atts_docintno = HEXTORAW('3030303031323334') "));
    EXPECT_TRUE(has("select max(bookmark) as curbookmark from ABC_vers"));
    EXPECT_TRUE(has("select max(bookmark) as curbookmark from ABC_comp"));
    const auto starts = [&](const std::string& head) {
      return std::any_of(sent.begin(), sent.end(), [&](const std::string& t) { return t.rfind(head, 0) == 0; });
    };
    EXPECT_TRUE(starts("insert into ABC_atts (bookmark, atts_docintno, atts_no, atts_description, atts_num_versions, "
                       "atts_sec, atts_date_created, atts_publication_d, atts_date_received, atts_author, "
                       "atts_disposal, atts_record_category, atts_media_type, atts_format, atts_originating_org) "
                       "values (atts_seq.nextval, HEXTORAW('3030303031323334') , HEXTORAW('30303033') , "));
    EXPECT_TRUE(starts("insert into ABC_vers (bookmark, vers_docintno, vers_att_no, vers_no, vers_description, "
                       "vers_date, vers_time, vers_num_components, vers_filesize, vers_checkout, vers_checkoutby, "
                       "vers_checkoutdate, vers_checkoutpath, vers_filename) values (9, HEXTORAW('3030303031323334') "));
    EXPECT_TRUE(starts("Insert Into ABC_comp (bookmark, comp_docintno, "));
    EXPECT_TRUE(has("select HEXTOCHAR(RAWTOHEX(doc_ipages)) as doc_ipages From ABC_doc where doc_internal_no = "
                    "HEXTORAW('3030303031323334') "));
    EXPECT_TRUE(has("Update ABC_doc set doc_ipages = HEXTORAW('30303034')  where doc_internal_no = "
                    "HEXTORAW('3030303031323334') "));
  }
}

// Attachment numbers, stored names and the counter after an add, and a description longer
// than its column's width, on one registry.
TEST_P(AddAttachment, NumbersNamesAndALongDescription) {
  struct Case {
    const char* label;
    const char* doc;
    const char* native;  // run first
    const char* atts_no;
    const char* stored;
    const char* counter;
  };
  const Case cases[] = {
      {"first attachment", "00001236", "", "0001", "00000001\\00000009.XLS", "00000009"},
      {"after 0007", "00001234", "UPDATE ABC_atts SET atts_no = '0007' WHERE bookmark = 2", "0008",
       "00000001\\00000010.XLS", "00000010"},
      {"counter 283", "00001235", "", "0002", "00000002\\00000001.XLS", "00000284"},
  };
  for (const Case& c : cases) {
    if (*c.native) Native(c.native);
    if (std::string(c.label) == "counter 283") test::WriteAll(Local("images/ids"), "00000283");
    Upload("Plan.rev.xls");
    // Longer than the column's 64, with a quote and a "%", which Oracle's raw literal keeps.
    const std::string description = std::string(70, 'D') + " 50% of O'Brien's " + c.label;
    Variant error;
    ASSERT_EQ(Add("ABC_", kClientPath, error, c.doc, "34", description), "True") << c.label << CStr(error);
    const auto rows = Query(std::string("SELECT a.atts_description, c.comp_filename FROM ABC_atts a JOIN ABC_comp c ON "
                                        "a.atts_docintno = c.comp_docintno AND a.atts_no = c.comp_att_no WHERE "
                                        "a.atts_docintno = '") + c.doc + "' AND a.atts_no = '" + c.atts_no + "'");
    ASSERT_EQ(rows.size(), 1u) << c.label;
    EXPECT_EQ(rows[0][0], description) << c.label;
    EXPECT_EQ(Trim(rows[0][1]), c.stored) << c.label;
    EXPECT_TRUE(fs::exists(Local("images/" + Replace(c.stored, "\\", "/")))) << c.label;
    EXPECT_EQ(Counter("images"), c.counter) << c.label;
  }
}

// After attachment 9999 the next number, 10000, is wider than its column: the add is refused
// with the server's text and writes nothing, on Oracle too, whose statement reads the highest
// number as text (so "9999" stays the highest and every later add would store "10000" again).
TEST_P(AddAttachment, TheTenThousandthAttachmentIsRefused) {
  Native("UPDATE ABC_atts SET atts_no = '9999' WHERE bookmark = 2");
  const std::string pages = One("SELECT doc_ipages FROM ABC_doc WHERE doc_internal_no = '00001234'");
  for (int add = 0; add < 2; ++add) {
    SCOPED_TRACE(add);
    Upload("Plan.rev.xls");
    Variant error;
    EXPECT_EQ(Add("ABC_", kClientPath, error), "");
    EXPECT_NE(CStr(error).find(oracle() ? "ORA-12899: value too large for column \"ABC_ATTS\".\"ATTS_NO\" (actual: 5, "
                                          "maximum: 4)"
                                        : "String or binary data would be truncated."),
              std::string::npos)
        << CStr(error);
    EXPECT_EQ(Attachments("ABC_", "00001234"), "2");
    EXPECT_EQ(Count("ABC_vers", "vers_docintno = '00001234'"), "5");
    EXPECT_EQ(One("SELECT doc_ipages FROM ABC_doc WHERE doc_internal_no = '00001234'"), pages);
    EXPECT_EQ(test::FileNames(Local("images/00000001")), kSampleImages);
  }
}

// Extensions with what a stored file's name may hold here (a "+", a blank, Windows-1252
// letters): the stored name carries them upper-cased, and the file comes back by that name
// from the image store, the FTP store and the secure folder.
TEST_P(AddAttachment, ExtensionsRoundTripThroughAddAndFetch) {
  test::FtpServer server(kFtpUser, kFtpPassword);
  fs::create_directories(server.root() / "store");
  struct Name {
    std::string upload;
    std::string extension;  // as stored
  };
  const Name names[] = {
      {"NOTES.C++", "C++"},
      {"My notes.my ext", "MY EXT"},
      {"fiche.r\xE9sum\xE9", "R\xC9SUM\xC9"},
      // The longest the stored name's column holds: a copy's temporary name must stay short.
      {"long." + std::string(230, 'x'), std::string(230, 'X')},
  };
  struct Road {
    const char* label;
    const char* prefix;
    int first;  // the counter value of the first add
  };
  const Road roads[] = {{"image store", "ABC_", 9}, {"FTP store", "ABC_", 13}, {"secure folder", "XYZ_", 2}};
  for (const Road& road : roads) {
    if (std::string(road.label) == "FTP store") PointFtpAt(server);
    int n = road.first;
    for (const Name& name : names) {
      const std::string label = std::string(road.label) + " " + name.upload;
      const std::string content = "contents of " + label;
      Upload(name.upload, content);
      Variant error;
      ASSERT_EQ(Add(road.prefix, "C:\\Docs\\" + name.upload, error), "True") << label << " " << CStr(error);
      const std::string file = Format(Variant(int32_t{n++}), "00000000") + "." + name.extension;
      const std::string stored = "00000001\\" + file;
      const auto rows = Query(std::string("SELECT comp_filename, comp_filetype FROM ") + road.prefix +
                              "comp ORDER BY rowid DESC LIMIT 1");
      ASSERT_EQ(rows.size(), 1u) << label;
      EXPECT_EQ(Trim(rows[0][0]), stored) << label;
      EXPECT_EQ(rows[0][1], "0033") << label;  // no known file type
      if (std::string(road.label) == "image store") {
        EXPECT_EQ(ReadAll(Local("images/00000001/" + file)), content) << label;
        continue;
      }
      // A destination name of 250 bytes: a temporary name beside it must stay short.
      const std::string local = Local("fetched/" + std::string(250 - file.size(), '_') + file).string();
      const std::string answer = bus().copySecureAttachment("\\" + stored, local, std::string(road.prefix, 3));
      EXPECT_EQ(answer.rfind("True,", 0), 0u) << label << " " << answer;
      EXPECT_EQ(ReadAll(local), content) << label;
      EXPECT_EQ(test::CopiesIn(Local("fetched")), Strings{}) << label;
    }
  }
  EXPECT_EQ(test::CopiesIn(Local("images/00000001")), Strings{});
  EXPECT_EQ(test::CopiesIn(Local("secure/00000001")), Strings{});
  EXPECT_EQ(test::CopiesIn(server.root() / "store/00000001"), Strings{});
}

// A missing upload, a refused name, extension or key: a clear error, and nothing copied,
// written or counted.
TEST_P(AddAttachment, RefusalsWriteNothing) {
  struct Case {
    const char* label;
    std::string client_path;
    const char* doc;
    const char* sec;
    const char* error;  // after the lead
  };
  const Case cases[] = {
      {"missing upload", "C:\\Docs\\Missing.xls", "00001234", "12", "0   "},
      {"dot dot", "C:\\Docs\\..", "00001234", "12", "52 "},
      {"dot", "C:\\Docs\\.", "00001234", "12", "52 "},
      {"empty name", "C:\\Docs\\  ", "00001234", "12", "52 "},
      {"slashes", "a/../../etc/passwd", "00001234", "12", "0   "},
      {"NUL", std::string("C:\\Docs\\a\0b.xls", 15), "00001234", "12", "52 "},
      {"CR", "C:\\Docs\\a\rb.xls", "00001234", "12", "52 "},
      {"LF", "C:\\Docs\\a\nb.xls", "00001234", "12", "52 "},
      {"colon in the extension", "C:\\Docs\\plan.x:y", "00001234", "12", "52 "},
      {"tab in the extension", "C:\\Docs\\plan.x\ty", "00001234", "12", "52 "},
      {"letters in the document", kClientPath, "12a", "12", "5 "},
      {"nine digits", kClientPath, "123456789", "12", "5 "},
      {"empty document", kClientPath, "", "12", "5 "},
      {"letters in the id", kClientPath, "00001234", "1x", "5 "},
      {"seven digits", kClientPath, "00001234", "1234567", "5 "},
  };
  Upload("Plan.rev.xls");
  for (const Case& c : cases) {
    host::EventLogCapture log;
    Variant error;
    EXPECT_EQ(Add("ABC_", c.client_path, error, c.doc, c.sec), "") << c.label;
    EXPECT_EQ(CStr(error).rfind(std::string(kErrorLead) + c.error, 0), 0u) << c.label << ": " << CStr(error);
    ASSERT_EQ(log.entries().size(), c.error[0] == '0' ? 2u : 1u) << c.label;  // a failed copy logs its own too
    EXPECT_EQ(log.entries().back().text, CStr(error)) << c.label;
    EXPECT_EQ(Attachments("ABC_", "00001234"), "2") << c.label;
    EXPECT_EQ(Counter("images"), "00000008") << c.label;
    EXPECT_EQ(test::FileNames(Local("images/00000001")), kSampleImages) << c.label;
  }
}

// A document without a DOCS record: the rows are written, the audit entry is not.
TEST_P(AddAttachment, DocumentWithoutARecordFileEntry) {
  Upload("Plan.rev.xls");
  host::TraceCapture trace;
  Variant error;
  EXPECT_EQ(Add("ABC_", kClientPath, error, str(s::kDocNoBarcodeInternalNo)), "True") << CStr(error);
  EXPECT_TRUE(error.isEmpty());
  EXPECT_EQ(Attachments("ABC_", str(s::kDocNoBarcodeInternalNo)), "1");
  EXPECT_TRUE(trace.contains("ERROR: Cannot read document profile. vb_io_erc = "));
  EXPECT_EQ(AuditEntry("ABC_", s::kAuditSequenceMain + 1), "");
}

// A blank page count reads as 0 on both engines; a Null one fails the add before anything is
// copied, and nothing stays.
TEST_P(AddAttachment, BlankAndNullPageCounts) {
  Native("UPDATE ABC_doc SET doc_ipages = '    ' WHERE doc_internal_no = '00001234'");
  Upload("Plan.rev.xls");
  Variant error;
  EXPECT_EQ(Add("ABC_", kClientPath, error), "True") << CStr(error);
  EXPECT_EQ(One("SELECT doc_ipages FROM ABC_doc WHERE doc_internal_no = '00001234'"), "0001");

  Native("UPDATE ABC_doc SET doc_ipages = NULL WHERE doc_internal_no = '00001234'");
  error = Variant();
  EXPECT_EQ(Add("ABC_", kClientPath, error), "");
  EXPECT_EQ(CStr(error).rfind(std::string(kErrorLead) + "94 ", 0), 0u) << CStr(error);
  EXPECT_EQ(Attachments("ABC_", "00001234"), "3");
  EXPECT_EQ(Counter("images"), "00000009");
  EXPECT_FALSE(fs::exists(Local("images/00000001/00000010.XLS")));
}

// A failure in the audit step keeps "True" and reports the failure; the entry stays pending
// and the next add writes it, so each attachment gets exactly one.
TEST_P(AddAttachment, AuditStepFailureKeepsTrue) {
  Native("UPDATE std_db SET db_dir = 'data\\nowhere' WHERE db_prefix = 'ABC'");
  Upload("Plan.rev.xls");
  host::EventLogCapture log;
  Variant error;
  EXPECT_EQ(Add("ABC_", kClientPath, error), "True");
  EXPECT_EQ(CStr(error).rfind(std::string(kErrorLead) + "76 ", 0), 0u) << CStr(error);
  ASSERT_FALSE(log.entries().empty());
  EXPECT_EQ(log.entries().back().text, CStr(error));
  EXPECT_EQ(Attachments("ABC_", "00001234"), "3");
  EXPECT_EQ(Count("ABC_pend", "1 = 1"), "1");
  EXPECT_TRUE(fs::exists(Local("images/00000001/00000009.XLS")));  // the file was named all the same
  // The module copy was let go: the next add signs on afresh.
  Native("UPDATE std_db SET db_dir = 'data\\main' WHERE db_prefix = 'ABC'");
  error = Variant();
  EXPECT_EQ(Add("ABC_", kClientPath, error), "True");
  EXPECT_TRUE(error.isEmpty()) << CStr(error);
  EXPECT_EQ(AuditEntry("ABC_", s::kAuditSequenceMain + 1).substr(88, 1), "4");
  EXPECT_EQ(AuditEntry("ABC_", s::kAuditSequenceMain + 2).substr(88, 1), "4");
  EXPECT_EQ(AuditEntry("ABC_", s::kAuditSequenceMain + 3), "");
  EXPECT_EQ(Count("ABC_pend", "1 = 1"), "0");
}

// A registry made by an earlier version (no pending-adds tables, atts_description 64 wide) takes
// no add or check-in, since a crash after its commit could not be finished: each is refused
// naming the upgrade step, nothing staged or written. Once upgraded it stores a 200-character description
// whole, and an add killed after its commit is fetched whole and finished by the next add.
TEST_P(AddAttachment, AnEarlierRegistryTakesAddsOnceUpgraded) {
  test::MakeEarlierRegistry(reg_.dir(), GetParam());
  std::string description;
  while (description.size() < 200) description += "Site plan " + std::to_string(description.size()) + ", ";
  description.resize(200);
  Upload("Plan.rev.xls", "before the upgrade");
  Variant error;
  EXPECT_EQ(Add("ABC_", kClientPath, error, "00001234", "12", description), "");
  EXPECT_NE(CStr(error).find("nwregistry upgrade DIR"), std::string::npos) << CStr(error);
  Upload("report.txt", "a check-in before the upgrade");
  error = Variant();
  EXPECT_EQ(bus().moveFtpToImg("ABC_", "00001234", "0001", "0003", "server", "21", "C:\\work\\report.txt", conn(),
                               &error),
            "");
  EXPECT_NE(CStr(error).find("nwregistry upgrade DIR"), std::string::npos) << CStr(error);
  EXPECT_EQ(Attachments("ABC_", "00001234"), "2");
  EXPECT_EQ(Count("ABC_vers", "vers_docintno = '00001234'"), "5");
  EXPECT_EQ(Counter("images"), "00000008");
  EXPECT_EQ(test::FileNames(Local("images/00000001")), kSampleImages);

  EXPECT_FALSE(tools::UpgradeRegistry(reg_.dir()).empty());
  error = Variant();
  ASSERT_EQ(Add("ABC_", kClientPath, error, "00001234", "12", description), "True") << CStr(error);
  auto single = bus().GetSingleAttachment("ABC_", "1234", "0003", conn(), "1");
  ASSERT_TRUE(single);
  EXPECT_EQ(Trim(test::Column(*single, "atts_description").at(0)), description);

  Upload("Plan.rev.xls", "killed at committed");
  ASSERT_NO_FATAL_FAILURE(AddKilledAt("committed"));
  EXPECT_EQ(Count("ABC_pend", "1 = 1"), "1");
  const std::string local = (Local("fetched") / "killed.xls").string();
  EXPECT_EQ(bus().copySecureAttachment("\\00000001\\00000010.XLS", local, "ABC"),
            "True," + AppDir() + "images\\00000001\\00000010.XLS," + local);
  EXPECT_EQ(ReadAll(local), "killed at committed");

  Upload("Plan.rev.xls", "after the killed add");
  error = Variant();
  ASSERT_EQ(Add("ABC_", kClientPath, error), "True") << CStr(error);
  EXPECT_EQ(Count("ABC_pend", "1 = 1"), "0");
  EXPECT_EQ(ReadAll(Local("images/00000001/00000010.XLS")), "killed at committed");
  EXPECT_EQ(test::CopiesIn(Local("images/00000001")), Strings{});
  for (int32_t n = 1; n <= 3; ++n) EXPECT_EQ(AuditEntry("ABC_", s::kAuditSequenceMain + n).substr(88, 1), "4") << n;
  EXPECT_EQ(AuditEntry("ABC_", s::kAuditSequenceMain + 4), "");
}

// Users without an action-officer number here get an entry with an empty detail.
TEST_P(AddAttachment, AuditOfUsersWithoutAnOfficer) {
  int32_t sequence = 0;
  for (const char* user : {"GUEST", "NOSUCHUSER"}) {
    Upload("Plan.rev.xls");
    host::EventLogCapture log;
    Variant error;
    EXPECT_EQ(Add("XYZ_", kClientPath, error, "00001234", "34", "Plan", user), "True") << user;
    EXPECT_TRUE(error.isEmpty()) << user << ": " << CStr(error);
    const std::string entry = AuditEntry("XYZ_", ++sequence);
    ASSERT_EQ(entry.size(), 94u) << user;
    EXPECT_EQ(RTrim(entry.substr(34, 30)), user);
    EXPECT_EQ(entry.substr(68, 20), std::string(20, ' ')) << user;
    EXPECT_TRUE(log.entries().empty()) << user;
  }
}

// A user id longer than the 30 characters the audit entry and the pending row hold is cut to
// them, with a pending row and without one (inside the caller's transaction).
TEST_P(AddAttachment, UserIdsLongerThanThirtyCharacters) {
  const std::string user = "registry.clerk.of.the.northern.division";
  int32_t sequence = 0;
  for (const bool with_row : {true, false}) {
    if (!with_row) conn()->BeginTrans();
    Upload("Plan.rev.xls");
    Variant error;
    EXPECT_EQ(Add("XYZ_", kClientPath, error, "00001234", "34", "Plan", user), "True") << with_row << CStr(error);
    EXPECT_TRUE(error.isEmpty()) << with_row << ": " << CStr(error);
    if (!with_row) conn()->CommitTrans();
    const std::string entry = AuditEntry("XYZ_", ++sequence);
    ASSERT_EQ(entry.size(), 94u) << with_row;
    EXPECT_EQ(entry.substr(34, 30), UCase(user.substr(0, 30))) << with_row;
  }
}

// The sample registry's counters lie past every stored name its rows and files use.
TEST_P(AddAttachment, SampleCountersArePastEveryName) {
  auto number = [](const std::string& folder, const std::string& file) {
    return (std::stoi(folder) - 1) * 283 + std::stoi(file.substr(0, 8)) - 1;
  };
  const std::pair<const char*, const char*> kStores[] = {{"ABC_", "images"}, {"XYZ_", "images2"}};
  for (const auto& [prefix, image_dir] : kStores) {
    const int counter = std::stoi(Counter(image_dir));
    for (const Strings& row : Query(std::string("SELECT comp_filename FROM ") + prefix + "comp")) {
      const std::string name = Trim(row[0]);
      EXPECT_LT(number(name.substr(0, 8), name.substr(9)), counter) << prefix << " " << name;
    }
    for (const std::string& root : {std::string(image_dir), std::string("secure")}) {
      if (std::string(prefix) == "ABC_" && root == "secure") continue;
      for (const std::string& folder : test::FileNames(Local(root))) {
        if (!fs::is_directory(Local(root + "/" + folder))) continue;
        for (const std::string& file : test::FileNames(Local(root + "/" + folder)))
          EXPECT_LT(number(folder, file), counter) << prefix << " " << root << "/" << folder << "/" << file;
      }
    }
  }
}

// An add never takes a name in use: one a row holds without a file, one whose file a counter
// set back would reach again, one in the secure folder and one on the FTP store, there also
// when the file's extension is another. It moves the counter past them and leaves their files
// as they were.
TEST_P(AddAttachment, NamesInUseArePassedOver) {
  test::FtpServer server(kFtpUser, kFtpPassword);
  fs::create_directories(server.root() / "store/00000001");
  test::WriteAll(server.root() / "store/00000001/00000011.XLS", "on the store, no row");
  test::WriteAll(server.root() / "store/00000001/00000013.DAT", "another extension");
  struct Case {
    const char* label;
    const char* prefix;
    const char* image_dir;
    const char* counter_before;
    const char* client;
    const char* stored;
    const char* counter_after;
  };
  const Case cases[] = {
      {"row without a file", "ABC_", "images", "00000007", "C:\\Mail\\Minutes.msg", "00000001\\00000009.MSG",
       "00000009"},
      {"counter set back", "ABC_", "images", "00000008", kClientPath, "00000001\\00000010.XLS", "00000010"},
      {"secure folder", "XYZ_", "images2", "00000000", "C:\\Docs\\Report.doc", "00000001\\00000002.DOC", "00000002"},
      {"secure folder, another extension", "XYZ_", "images2", "00000000", kClientPath, "00000001\\00000003.XLS",
       "00000003"},
      {"FTP store", "ABC_", "images", "00000010", kClientPath, "00000001\\00000012.XLS", "00000012"},
      {"FTP store, another extension", "ABC_", "images", "00000012", kClientPath, "00000001\\00000014.XLS",
       "00000014"},
  };
  const std::string secure_sample = ReadAll(Local("secure/00000001/00000001.DOC"));
  for (const Case& c : cases) {
    if (std::string(c.label).starts_with("FTP store")) PointFtpAt(server);
    test::WriteAll(Local(std::string(c.image_dir) + "/ids"), c.counter_before);
    const std::string upload = std::string(c.client).substr(std::string(c.client).rfind('\\') + 1);
    Upload(upload, c.label);
    Variant error;
    ASSERT_EQ(Add(c.prefix, c.client, error), "True") << c.label << " " << CStr(error);
    EXPECT_EQ(Trim(One(std::string("SELECT max(comp_filename) FROM ") + c.prefix + "comp")), c.stored) << c.label;
    EXPECT_EQ(Counter(c.image_dir), c.counter_after) << c.label;
  }
  EXPECT_EQ(Count("ABC_comp", "comp_filename LIKE '00000001\\00000008.MSG%'"), "1");
  EXPECT_EQ(ReadAll(Local("images/00000001/00000009.MSG")), "row without a file");
  EXPECT_EQ(ReadAll(Local("images/00000001/00000010.XLS")), "counter set back");
  EXPECT_EQ(ReadAll(Local("secure/00000001/00000001.DOC")), secure_sample);
  EXPECT_EQ(ReadAll(Local("secure/00000001/00000002.DOC")), "secure folder");
  EXPECT_EQ(ReadAll(server.root() / "store/00000001/00000011.XLS"), "on the store, no row");
  EXPECT_EQ(ReadAll(server.root() / "store/00000001/00000012.XLS"), "FTP store");
  EXPECT_EQ(ReadAll(server.root() / "store/00000001/00000013.DAT"), "another extension");
  EXPECT_EQ(ReadAll(server.root() / "store/00000001/00000014.XLS"), "FTP store, another extension");
  EXPECT_EQ(ReadAll(Local("secure/00000001/00000003.XLS")), "secure folder, another extension");
}

// Failures after the checks: the rows roll back and no copy stays, in the image store or on
// the FTP store; only the reserved number is spent. A missing document fails before anything
// is copied.
TEST_P(AddAttachment, FailuresLeaveNoFiles) {
  test::FtpServer server(kFtpUser, kFtpPassword);
  fs::create_directories(server.root() / "store");
  struct Case {
    const char* label;
    bool ftp;
    const char* doc;
    const char* error;    // after the lead
    const char* counter;  // after the add
  };
  const Case cases[] = {
      {"no document", false, "00009999", "", "00000008"},
      {"component refused", false, "00001234", "component refused", "00000009"},
      {"component refused, FTP store", true, "00001234", "component refused", "00000010"},
  };
  Native("CREATE TRIGGER refuse_comp BEFORE INSERT ON ABC_comp BEGIN SELECT RAISE(ABORT, 'component refused'); END");
  const std::string pages = One("SELECT doc_ipages FROM ABC_doc WHERE doc_internal_no = '00001234'");
  for (const Case& c : cases) {
    if (c.ftp) PointFtpAt(server);
    Upload("Plan.rev.xls", c.label);
    Variant error;
    EXPECT_EQ(Add("ABC_", kClientPath, error, c.doc), "") << c.label;
    EXPECT_EQ(CStr(error).rfind(kErrorLead, 0), 0u) << c.label;
    EXPECT_NE(CStr(error).find(c.error), std::string::npos) << c.label << ": " << CStr(error);
    EXPECT_EQ(Attachments("ABC_", "00001234"), "2") << c.label;
    EXPECT_EQ(Count("ABC_vers", "vers_docintno = '00001234'"), "5") << c.label;
    EXPECT_EQ(Count("ABC_pend", "1 = 1"), "0") << c.label;
    EXPECT_EQ(One("SELECT doc_ipages FROM ABC_doc WHERE doc_internal_no = '00001234'"), pages) << c.label;
    EXPECT_EQ(test::FileNames(Local("images/00000001")), kSampleImages) << c.label;
    EXPECT_EQ(test::FileNames(server.root() / "store/00000001"), Strings{}) << c.label;
    EXPECT_EQ(Counter("images"), c.counter) << c.label;
  }

  Native("DROP TRIGGER refuse_comp");
  Upload("Plan.rev.xls", "second");
  Variant error;
  EXPECT_EQ(Add("ABC_", kClientPath, error), "True") << CStr(error);
  EXPECT_EQ(Trim(One("SELECT comp_filename FROM ABC_comp WHERE comp_docintno = '00001234' AND comp_att_no = '0003'")),
            "00000001\\00000011.XLS");
  EXPECT_EQ(ReadAll(server.root() / "store/00000001/00000011.XLS"), "second");
}

// Inside the caller's own transaction the rows join it: the caller's rollback takes them back.
TEST_P(AddAttachment, RowsJoinTheCallersTransaction) {
  Upload("Plan.rev.xls");
  conn()->BeginTrans();
  Variant error;
  EXPECT_EQ(Add("ABC_", kClientPath, error), "True") << CStr(error);
  EXPECT_TRUE(conn()->in_transaction());
  conn()->RollbackTrans();
  EXPECT_EQ(Attachments("ABC_", "00001234"), "2");
  EXPECT_EQ(Count("ABC_comp", "comp_docintno = '00001234'"), "5");
}

// Adds killed (kill -9) after staging, between their rows, after their commit and after their
// audit entry, each followed by an add of this process: every committed attachment has its
// stored file under its name and exactly one audit entry, no stored name lies without a row,
// and only staging copies stay, which a later add sweeps once they are old.
TEST_P(AddAttachment, KilledAddsLeaveNoOrphansAndOneAuditEntryEach) {
  test::FtpServer server(kFtpUser, kFtpPassword);
  fs::create_directories(server.root() / "store");
  PointFtpAt(server);
  struct Case {
    const char* step;
    bool ftp;
    bool committed;
  };
  const Case cases[] = {{"staged", true, false},  {"rows", true, false},  {"committed", true, true},
                        {"audited", true, true},  {"staged", false, false}, {"rows", false, false},
                        {"committed", false, true}, {"audited", false, true}};
  int attachments = 2;
  for (const Case& c : cases) {
    if (!c.ftp) Native("UPDATE std_db SET db_ftp_path = '' WHERE db_prefix = 'ABC'");
    Upload("Plan.rev.xls", std::string("killed at ") + c.step);
    ASSERT_NO_FATAL_FAILURE(AddKilledAt(c.step));
    attachments += c.committed ? 1 : 0;
    EXPECT_EQ(Attachments("ABC_", "00001234"), std::to_string(attachments)) << c.step;
    EXPECT_EQ(Count("ABC_pend", "1 = 1"), c.committed ? "1" : "0") << c.step;

    Upload("Plan.rev.xls", std::string("after ") + c.step);
    Variant error;
    ASSERT_EQ(Add("ABC_", kClientPath, error), "True") << c.step << " " << CStr(error);
    ++attachments;
    EXPECT_EQ(Count("ABC_pend", "1 = 1"), "0") << c.step;
  }

  // Every row's file under its name, with what its add uploaded; every other name a copy.
  const auto rows = Query("SELECT comp_filename FROM ABC_comp WHERE comp_docintno = '00001234' AND comp_att_no > '0002'");
  ASSERT_EQ(rows.size(), static_cast<size_t>(attachments - 2));
  Strings named;
  for (const Strings& row : rows) {
    const std::string name = Trim(row[0]).substr(9);
    named.push_back(name);
    const fs::path on_store = server.root() / "store/00000001" / name;
    const fs::path in_image = Local("images/00000001/" + name);
    EXPECT_TRUE(fs::exists(on_store) != fs::exists(in_image)) << name;
    const std::string content = ReadAll(fs::exists(on_store) ? on_store : in_image);
    EXPECT_TRUE(content.rfind("killed at committed", 0) == 0 || content.rfind("killed at audited", 0) == 0 ||
                content.rfind("after ", 0) == 0)
        << name << content;
  }
  for (const fs::path& folder : {Local("images/00000001"), server.root() / "store/00000001"}) {
    for (const std::string& name : test::FileNames(folder)) {
      const bool sample = std::find(kSampleImages.begin(), kSampleImages.end(), name) != kSampleImages.end();
      const bool copy = name.find(".nwcopy-") != std::string::npos;
      const bool in_rows = std::find(named.begin(), named.end(), name) != named.end();
      EXPECT_TRUE(sample || copy || in_rows) << folder << " " << name;
    }
  }

  // Exactly one "4R" entry per committed attachment.
  int entries = 0;
  for (int32_t sequence = s::kAuditSequenceMain + 1;; ++sequence) {
    const std::string entry = AuditEntry("ABC_", sequence);
    if (entry.empty()) break;
    entries += entry.substr(88, 1) + entry.substr(93, 1) == "4R" ? 1 : 0;
  }
  EXPECT_EQ(entries, attachments - 2);

  // The copies left behind, once old (a clock 11 minutes on), go at the next add; fresh ones stay.
  Native("UPDATE std_db SET db_ftp_path = '/store' WHERE db_prefix = 'ABC'");
  size_t left_behind = 0;
  for (const fs::path& folder : {Local("images/00000001"), server.root() / "store/00000001"})
    left_behind += test::CopiesIn(folder).size();
  EXPECT_GE(left_behind, 4u);
  SetStagingClockShiftForTests(11 * 60);
  test::WriteAll(Local("images/00000001/00000099.XLS.nwcopy-" + std::to_string(StagingClock()) + "-1-1"), "fresh");
  Upload("Plan.rev.xls", "sweeping");
  Variant error;
  const std::string swept = Add("ABC_", kClientPath, error);
  SetStagingClockShiftForTests(0);
  ASSERT_EQ(swept, "True") << CStr(error);
  EXPECT_EQ(test::CopiesIn(server.root() / "store/00000001"), Strings{});
  const Strings left = test::CopiesIn(Local("images/00000001"));
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].rfind("00000099.XLS.nwcopy-", 0), 0u);
}

// Two adds to one document at once: distinct numbers, names and bookmarks.
TEST_P(AddAttachment, ConcurrentAddsGetDistinctNumbers) {
  Upload("Plan.rev.xls");
  const std::string connection_string = bus().GetConnectionString();
  std::string results[2], errors[2];
  auto add = [&](int i) {
    BusLogic bus;
    auto conn = std::make_shared<ado::Connection>();
    conn->Open(connection_string);
    Variant error;
    results[i] = bus.addAttachment("JSMITH", "ABC_", "Plan " + std::to_string(i), kClientPath, "12", "00001234", "",
                                   "", "", conn, &error);
    errors[i] = CStr(error);
  };
  std::thread first(add, 0), second(add, 1);
  first.join();
  second.join();
  for (int i = 0; i < 2; ++i) EXPECT_EQ(results[i], "True") << errors[i];
  const auto rows = Query("SELECT a.atts_no, c.comp_filename, a.bookmark, c.bookmark FROM ABC_atts a JOIN ABC_comp c "
                          "ON a.atts_docintno = c.comp_docintno AND a.atts_no = c.comp_att_no WHERE "
                          "a.atts_docintno = '00001234' AND a.atts_no IN ('0003', '0004') ORDER BY a.atts_no");
  ASSERT_EQ(rows.size(), 2u);
  for (size_t column = 0; column < 4; ++column) EXPECT_NE(rows[0][column], rows[1][column]) << column;
  EXPECT_EQ(Count("ABC_vers", "vers_docintno = '00001234' AND vers_att_no IN ('0003', '0004')"), "2");
  EXPECT_EQ(Counter("images"), "00000010");
  EXPECT_EQ(AuditEntry("ABC_", s::kAuditSequenceMain + 2).substr(88, 1), "4");
  EXPECT_EQ(AuditEntry("ABC_", s::kAuditSequenceMain + 3), "");
}

// A send that a server drops or stalls after a MiB of 3 MB still answers "True", and the fetch
// then serves the whole file from the image store; a fetch the server ends short is refused
// by the version's size and leaves the local file as it was. The destination's missing
// folders are made, however deep.
TEST_P(AddAttachment, FetchesServeWholeFilesOnly) {
  transfer::detail::SetStallSecondsForTests(1);
  std::string big(3000000, 'b');
  for (size_t i = 0; i < big.size(); i += 991) big[i] = static_cast<char>(i);
  const std::pair<const char*, bool> kServers[] = {{"drop", true}, {"stall", true}, {"short", false}};
  int n = 8;
  for (const auto& [cut, from_image_store] : kServers) {
    test::FtpServer server(kFtpUser, kFtpPassword, cut);
    fs::create_directories(server.root() / "store");
    PointFtpAt(server);
    Upload("Plan.rev.xls", big);
    Variant error;
    ASSERT_EQ(Add("ABC_", kClientPath, error), "True") << cut << " " << CStr(error);
    const std::string file = Format(Variant(++n), "00000000") + ".XLS";
    const std::string stored = "\\00000001\\" + file;
    EXPECT_EQ(test::FileNames(server.root() / "store/00000001"), from_image_store ? Strings{} : Strings{file}) << cut;

    const std::string local = (Local(std::string("fetched/") + cut + "/deep") / "x.xls").string();
    if (!from_image_store) test::WriteAll(local, "mine");
    const std::string answer = bus().copySecureAttachment(stored, local, "ABC");
    if (from_image_store) {
      EXPECT_EQ(answer, "True," + AppDir() + "images\\00000001\\" + file + "," + local) << cut;
      EXPECT_EQ(ReadAll(local), big) << cut;
    } else {
      EXPECT_EQ(answer, "False,/store" + stored + "," + local) << cut;
      EXPECT_EQ(ReadAll(local), "mine") << cut;
    }
    EXPECT_EQ(test::CopiesIn(Local(std::string("fetched/") + cut + "/deep")), Strings{}) << cut;
  }
  transfer::detail::SetStallSecondsForTests(0);

  // A cut-off copy that a server hands over as whole (left by an older send) is refused by the
  // version's size; the image store's whole copy is served in its place when there is one.
  test::FtpServer server(kFtpUser, kFtpPassword);
  PointFtpAt(server);
  test::WriteAll(server.root() / "store/00000001/00000011.XLS", big.substr(0, 1022464));
  const std::string local = (Local("fetched") / "cut.xls").string();
  EXPECT_EQ(bus().copySecureAttachment("\\00000001\\00000011.XLS", local, "ABC"),
            "False,/store\\00000001\\00000011.XLS," + local);
  EXPECT_FALSE(fs::exists(local));
  test::WriteAll(Local("images/00000001/00000011.XLS"), big);
  EXPECT_EQ(bus().copySecureAttachment("\\00000001\\00000011.XLS", local, "ABC"),
            "True," + AppDir() + "images\\00000001\\00000011.XLS," + local);
  EXPECT_EQ(ReadAll(local), big);

  // A size of 0, as other clients write for one they do not know, is unknown as a blank one
  // is: the file only the store holds is still served.
  fs::remove(Local("images/00000001/00000011.XLS"));
  test::WriteAll(server.root() / "store/00000001/00000011.XLS", big);
  const sql::Dialect d = oracle() ? sql::Dialect::kOracle : sql::Dialect::kSqlServer;
  for (const char* size : {"0000000000", "          "}) {
    conn()->Execute("update ABC_vers set vers_filesize = " + StringLiteral(d, size), nullptr, -1);
    fs::remove(local);
    EXPECT_EQ(bus().copySecureAttachment("\\00000001\\00000011.XLS", local, "ABC"),
              "True,/store\\00000001\\00000011.XLS," + local)
        << "[" << size << "]";
    EXPECT_EQ(ReadAll(local), big);
  }
}

// On a server without SIZE (500 or 502) a sent copy counts as its transfer reports it, which
// the trace says once: the file ends on the store under its stored name. A transfer the
// server drops there fails with its own reason, and the file stays in the image store.
TEST_P(AddAttachment, ServersWithoutSize) {
  int n = 8;
  for (const char* reply : {"size500", "size502"}) {
    test::FtpServer server(kFtpUser, kFtpPassword, reply);
    fs::create_directories(server.root() / "store");
    PointFtpAt(server);
    Upload("Plan.rev.xls", reply);
    host::TraceCapture trace;
    host::EventLogCapture log;
    Variant error;
    ASSERT_EQ(Add("ABC_", kClientPath, error), "True") << reply << " " << CStr(error);
    const std::string file = Format(Variant(++n), "00000000") + ".XLS";
    EXPECT_EQ(test::FileNames(server.root() / "store/00000001"), Strings{file}) << reply;
    EXPECT_EQ(ReadAll(server.root() / "store/00000001" / file), reply);
    EXPECT_FALSE(fs::exists(Local("images/00000001/" + file))) << reply;
    for (const host::EventEntry& e : log.entries()) ADD_FAILURE() << reply << ": " << e.text;
    const std::vector<std::string> lines = trace.lines();
    const auto said = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
      return line.find("gives no file sizes (SIZE): a sent copy is measured by its folder's listing") != std::string::npos;
    });
    EXPECT_EQ(said, 1) << reply;
  }

  test::FtpServer server(kFtpUser, kFtpPassword, "size502,drop");
  fs::create_directories(server.root() / "store");
  PointFtpAt(server);
  const std::string big(3000000, 'b');
  Upload("Plan.rev.xls", big);
  host::EventLogCapture log;
  Variant error;
  ASSERT_EQ(Add("ABC_", kClientPath, error), "True") << CStr(error);
  const std::string file = Format(Variant(++n), "00000000") + ".XLS";
  EXPECT_EQ(ReadAll(Local("images/00000001/" + file)), big);
  EXPECT_EQ(test::FileNames(server.root() / "store/00000001"), Strings{});
  ASSERT_EQ(log.entries().size(), 1u);
  EXPECT_EQ(log.entries()[0].type, host::EventType::kWarning);
  EXPECT_NE(log.entries()[0].text.find("Stored file not sent: "), std::string::npos) << log.entries()[0].text;
  EXPECT_NE(log.entries()[0].text.find(": FTP put of "), std::string::npos) << log.entries()[0].text;
}

// A server that lists late and reads uploads at 100 KiB/s answers a send seconds after its last
// byte left: the add waits for that answer up to the stall limit, whatever the listing left of
// the call's budget, and the file reaches the store whole.
TEST_P(AddAttachment, AThrottledUploadAfterASlowListingReachesTheStore) {
  transfer::detail::SetStallSecondsForTests(3);
  test::FtpServer server(kFtpUser, kFtpPassword, "throttle:102400,late:NLST:2");
  fs::create_directories(server.root() / "store/00000001");
  PointFtpAt(server);
  std::string big(400000, 'u');
  for (size_t i = 0; i < big.size(); i += 997) big[i] = static_cast<char>(i);
  Upload("Plan.rev.xls", big);
  host::EventLogCapture log;
  Variant error;
  ASSERT_EQ(Add("ABC_", kClientPath, error), "True") << CStr(error);
  transfer::detail::SetStallSecondsForTests(0);
  EXPECT_TRUE(ReadAll(server.root() / "store/00000001/00000009.XLS") == big);
  EXPECT_FALSE(fs::exists(Local("images/00000001/00000009.XLS")));
  EXPECT_EQ(test::CopiesIn(Local("images/00000001")), Strings{});
  for (const host::EventEntry& e : log.entries()) ADD_FAILURE() << e.text;
}

// A server that keeps 65,536 bytes of a 300,000-byte upload and answers 226: the send fails, the
// image store keeps the whole file, nothing stays on the store, and the fetch serves the whole
// file; a whole upload counts as sent. The size comes from SIZE, else from the folder's listing:
// MLSD, or LIST where MLSD is refused, in the forms servers give. A LIST line whose size cannot
// be read names the copy without a size: both copies stay, and the fetch serves the whole one.
TEST_P(AddAttachment, ListingFormsKeepAGoodUploadAndCatchACutOne) {
  std::string big(300000, 't');
  for (size_t i = 0; i < big.size(); i += 499) big[i] = static_cast<char>(i);
  struct Case {
    const char* server;
    bool cut;
    bool measured;
  };
  const Case cases[] = {{"", true, true},
                        {"size502", true, true},
                        {"size500", true, true},
                        {"size502,list:nogroup", false, true},
                        {"size502,list:nogroup", true, true},
                        {"size502,list:iso", false, true},
                        {"size502,list:iso", true, true},
                        {"size502,list:tab", false, true},
                        {"size502,list:tab", true, true},
                        {"size502,list:dos", false, true},
                        {"size502,list:dos", true, true},
                        {"size502,list:odd", false, false},
                        {"size502,list:odd", true, false}};
  int n = 8;
  for (const Case& c : cases) {
    const std::string label = std::string(c.server) + (c.cut ? " cut" : " whole");
    const std::string cut = c.cut ? (*c.server ? ",truncate:65536" : "truncate:65536") : "";
    test::FtpServer server(kFtpUser, kFtpPassword, c.server + cut);
    fs::create_directories(server.root() / "store");
    PointFtpAt(server);
    Upload("Plan.rev.xls", big);
    host::EventLogCapture log;
    Variant error;
    ASSERT_EQ(Add("ABC_", kClientPath, error), "True") << label << " " << CStr(error);
    const std::string file = Format(Variant(++n), "00000000") + ".XLS";
    const bool on_store = !c.cut || !c.measured;
    const bool in_image = c.cut || !c.measured;
    EXPECT_EQ(test::FileNames(server.root() / "store/00000001"), on_store ? Strings{file} : Strings{}) << label;
    EXPECT_EQ(fs::exists(Local("images/00000001/" + file)), in_image) << label;
    EXPECT_EQ(test::CopiesIn(Local("images/00000001")), Strings{}) << label;
    if (in_image) {
      EXPECT_TRUE(ReadAll(Local("images/00000001/" + file)) == big) << label;
    }
    if (c.cut && c.measured) {
      ASSERT_EQ(log.entries().size(), 1u) << label;
      EXPECT_NE(log.entries()[0].text.find("the server holds 65536 bytes of 300000"), std::string::npos)
          << log.entries()[0].text;
    } else {
      for (const host::EventEntry& e : log.entries()) ADD_FAILURE() << label << ": " << e.text;
    }
    const std::string local = (Local("fetched") / file).string();
    const std::string served = c.cut ? AppDir() + "images\\00000001\\" + file : "/store\\00000001\\" + file;
    EXPECT_EQ(bus().copySecureAttachment("\\00000001\\" + file, local, "ABC"), "True," + served + "," + local)
        << label;
    EXPECT_TRUE(ReadAll(local) == big) << label;
  }
}

// An add whose cut upload the server could not measure, killed once its rows are committed: the
// next add, finishing it, asks the store as the sender did and keeps the image store's whole
// copy too, so the file is fetched whole.
TEST_P(AddAttachment, AFinisherKeepsTheWholeCopyOfAnUnmeasuredSend) {
  std::string big(300000, 'u');
  for (size_t i = 0; i < big.size(); i += 499) big[i] = static_cast<char>(i);
  test::FtpServer server(kFtpUser, kFtpPassword, "size502,list:odd,truncate:65536");
  fs::create_directories(server.root() / "store");
  PointFtpAt(server);
  Upload("Plan.rev.xls", big);
  ASSERT_NO_FATAL_FAILURE(AddKilledAt("committed"));
  ASSERT_EQ(Count("ABC_pend", "1 = 1"), "1");

  Upload("Plan.rev.xls", "after");
  Variant error;
  ASSERT_EQ(Add("ABC_", kClientPath, error), "True") << CStr(error);
  EXPECT_EQ(Count("ABC_pend", "1 = 1"), "0");
  const std::string file = "00000009.XLS";
  EXPECT_TRUE(ReadAll(Local("images/00000001/" + file)) == big);
  const std::string local = (Local("fetched") / file).string();
  EXPECT_EQ(bus().copySecureAttachment("\\00000001\\" + file, local, "ABC"),
            "True," + AppDir() + "images\\00000001\\" + file + "," + local);
  EXPECT_TRUE(ReadAll(local) == big);
}

// A server that refuses NLST (500, 502, 550 or 450), and a file of another database's, of the
// upload's size, at the next number on the store they share: the add says the store was not
// listed, takes that number all the same and answers "True"; the other file stays, and the
// fetch gives the added bytes, which the image store keeps.
TEST_P(AddAttachment, ARefusedListingNeverServesAnotherFile) {
  int n = 8;
  for (const char* code : {"500", "502", "550", "450"}) {
    test::FtpServer server(kFtpUser, kFtpPassword, std::string("refuse:NLST:") + code);
    const std::string file = Format(Variant(++n), "00000000") + ".XLS";
    test::WriteAll(server.root() / "store/00000001" / file, "another's bytes");
    PointFtpAt(server);
    Upload("Plan.rev.xls", "the added ones!");
    host::EventLogCapture log;
    Variant error;
    ASSERT_EQ(Add("ABC_", kClientPath, error), "True") << code << " " << CStr(error);
    EXPECT_TRUE(log.contains("FTP store not listed: ")) << code;
    EXPECT_EQ(ReadAll(server.root() / "store/00000001" / file), "another's bytes") << code;
    const std::string local = (Local("fetched") / file).string();
    EXPECT_EQ(bus().copySecureAttachment("\\00000001\\" + file, local, "ABC"),
              "True," + AppDir() + "images\\00000001\\" + file + "," + local)
        << code;
    EXPECT_EQ(ReadAll(local), "the added ones!") << code;
  }
}

// A server that never answers SIZE: the add keeps the file in the image store, and the sent copy
// the store could not remove then stays owned, so a sweep removes it once it is old.
TEST_P(AddAttachment, ASizeSilentAddLeavesNoUnownedCopy) {
  transfer::detail::SetStallSecondsForTests(1);
  test::FtpServer server(kFtpUser, kFtpPassword, "deaf:SIZE");
  fs::create_directories(server.root() / "store");
  PointFtpAt(server);
  const fs::path store = server.root() / "store/00000001";
  const auto expect_owned = [&] {
    for (const std::string& copy : test::CopiesIn(store))
      EXPECT_TRUE(fs::exists(Local("images/owners/" + StagingSuffixOf(copy).substr(1)))) << copy;
  };
  Upload("Plan.rev.xls", "size unanswered");
  Variant error;
  ASSERT_EQ(Add("ABC_", kClientPath, error), "True") << CStr(error);
  EXPECT_EQ(ReadAll(Local("images/00000001/00000009.XLS")), "size unanswered");
  const Strings left = test::CopiesIn(store);
  ASSERT_EQ(left.size(), 1u);
  expect_owned();

  SetStagingClockShiftForTests(11 * 60);
  ASSERT_EQ(Add("ABC_", kClientPath, error), "True") << CStr(error);
  SetStagingClockShiftForTests(0);
  transfer::detail::SetStallSecondsForTests(0);
  const Strings now = test::CopiesIn(store);
  EXPECT_EQ(std::count(now.begin(), now.end(), left[0]), 0) << "not swept";
  EXPECT_EQ(now.size(), 1u);  // the second add's, owned in turn
  expect_owned();
}

// A server that never greets, and one that greets and never answers: the add waits on it
// once, within the call's FTP budget (the stall limit, shortened here; before, each of six
// steps waited its own), answers "True" and keeps the file in the image store; the listing's
// warning and the send's, which gives the first failure as its reason.
TEST_P(AddAttachment, ASilentServerCostsOneBudget) {
  constexpr int kBudget = 2;
  transfer::detail::SetStallSecondsForTests(kBudget);
  int n = 8;
  for (const char* cut : {"mute", "deaf"}) {
    test::FtpServer server(kFtpUser, kFtpPassword, cut);
    PointFtpAt(server);
    Upload("Plan.rev.xls", cut);
    host::EventLogCapture log;
    Variant error;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(Add("ABC_", kClientPath, error), "True") << cut << " " << CStr(error);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    EXPECT_GT(took.count(), kBudget - 0.5) << cut;
    EXPECT_LT(took.count(), kBudget + 4.0) << cut;  // six steps of kBudget each would take 12 s
    EXPECT_TRUE(error.isEmpty()) << cut << " " << CStr(error);
    EXPECT_EQ(ReadAll(Local("images/00000001/" + Format(Variant(++n), "00000000") + ".XLS")), cut);
    // The unanswered listing, then the send that was not tried for it.
    ASSERT_EQ(log.entries().size(), 2u) << cut;
    const std::string listing = log.entries()[0].text;
    EXPECT_NE(listing.find("FTP store not listed: "), std::string::npos) << listing;
    EXPECT_NE(listing.find("Timeout was reached"), std::string::npos) << listing;
    const std::string warning = log.entries()[1].text;
    EXPECT_EQ(log.entries()[1].type, host::EventType::kWarning);
    EXPECT_NE(warning.find("not tried: the server failed before in this call (FTP list of \"/store/00000001\" on "),
              std::string::npos)
        << warning;
    EXPECT_NE(warning.find("Timeout was reached"), std::string::npos) << warning;
  }
  transfer::detail::SetStallSecondsForTests(0);
}

// The main database made secure, its FTP store a port where nothing answers: an add that took
// the secure setting for off would send there, fail and keep the file in the image store.
class SecureRoad : public AddAttachment {
 protected:
  void SetUp() override {
    Native("UPDATE std_db SET db_ftp_server = '127.0.0.1', db_ftp_port = '1', db_ftp_path = '/store' "
           "WHERE db_prefix = 'ABC'");
    Native("UPDATE ABC_conf SET conf_part1 = 'Ysecure\\X' WHERE conf_key = 'SFT'");
    Upload("Plan.rev.xls", "secret plan");
    Upload("report.doc", "secret report");
  }
  // Nothing stored, counted or committed anywhere; the uploads are still there.
  void ExpectNothingStored(const std::string& label) {
    EXPECT_EQ(Attachments("ABC_", "00001234"), "2") << label;
    EXPECT_EQ(Count("ABC_vers", "vers_docintno = '00001234'"), "5") << label;
    EXPECT_EQ(Count("ABC_pend", "1 = 1"), "0") << label;
    EXPECT_EQ(Counter("images"), "00000008") << label;
    EXPECT_EQ(test::FileNames(Local("images/00000001")), kSampleImages) << label;
    EXPECT_EQ(test::CopiesIn(Local("secure/00000001")), Strings{}) << label;
    EXPECT_FALSE(fs::exists(Local("secure/00000001/00000009.XLS"))) << label;
    EXPECT_TRUE(fs::exists(Local("VestrolaNW/Tmp/Plan.rev.xls"))) << label;
    EXPECT_TRUE(fs::exists(Local("VestrolaNW/Tmp/report.doc"))) << label;
  }
};

// A secure setting that cannot be read is not "off": the add, the check-in and the fetch fail
// with their usual error texts, before anything is stored or committed. Without an FTP path
// nothing is sent whatever the setting: there the add stores its file in the image store.
TEST_P(SecureRoad, AnUnreadableSettingFailsClosed) {
  Native("ALTER TABLE ABC_conf RENAME TO ABC_conf_gone");
  struct Case {
    const char* member;
    std::function<std::string(Variant&)> call;
    const char* lead;  // of its error text, in the event log
  };
  const Case cases[] = {
      {"addAttachment", [&](Variant& e) { return Add("ABC_", kClientPath, e); }, kErrorLead},
      {"moveFtpToImg",
       [&](Variant& e) {
         return bus().moveFtpToImg("ABC_", "00001234", "0001", "0003", "", "", "C:\\work\\report.doc", conn(), &e);
       },
       "VestrolaNW error:GetAttsCheckedIn"},
      {"copySecureAttachment",
       [&](Variant&) {
         return bus().copySecureAttachment("\\00000001\\00000001.DOC", Local("fetched/x.doc").string(), "ABC");
       },
       " copySecureAttachment:"},
  };
  for (const Case& c : cases) {
    host::EventLogCapture log;
    Variant error;
    EXPECT_EQ(c.call(error), "") << c.member;
    ASSERT_EQ(log.entries().size(), 2u) << c.member;
    EXPECT_NE(log.entries()[0].text.find(" GetLocalFTPSecuritysettings:"), std::string::npos) << c.member;
    EXPECT_NE(log.entries()[1].text.find(c.lead), std::string::npos) << c.member;
    if (!error.isEmpty()) {
      EXPECT_EQ(log.entries()[1].text, CStr(error)) << c.member;
    }
    ExpectNothingStored(c.member);
  }
  EXPECT_FALSE(fs::exists(Local("fetched")));

  Native("UPDATE std_db SET db_ftp_path = '' WHERE db_prefix = 'ABC'");
  host::EventLogCapture log;
  Variant error;
  EXPECT_EQ(Add("ABC_", kClientPath, error), "True") << CStr(error);
  EXPECT_EQ(ReadAll(Local("images/00000001/00000009.XLS")), "secret plan");
  EXPECT_EQ(Attachments("ABC_", "00001234"), "3");
  ASSERT_EQ(log.entries().size(), 1u);  // the unread setting, as ever
  EXPECT_NE(log.entries()[0].text.find(" GetLocalFTPSecuritysettings:"), std::string::npos);
}

// A stop (NwStopReads, as SIGTERM or SIGINT makes nwcall call it) raised while the add reads
// the secure setting ends the call there: nothing is stored anywhere, nothing committed.
TEST_P(SecureRoad, AStopAtTheSettingsReadEndsTheAdd) {
  const std::string connection_string = bus().GetConnectionString();
  const std::string text = test::ReportOfChild([&] {
    SetRowWriteHook([](std::string_view at) {
      if (at == "secure setting") sql::StopReads();
    });
    BusLogic bus;
    auto conn = std::make_shared<ado::Connection>();
    conn->Open(connection_string);
    std::vector<Variant> args = {Variant("JSMITH"), Variant("ABC_"),     Variant("Site plan"), Variant(kClientPath),
                                 Variant("12"),     Variant("00001234"), Variant("server"),    Variant("21"),
                                 Variant(""),       Variant(ObjectPtr(conn)), Variant()};
    try {
      const std::string answer = CStr(bus.Invoke("addAttachment", args));
      return answer + "|" + CStr(args[10]);  // the error argument once the call has filled it
    } catch (const ComError& e) {
      return "raised " + e.description();
    }
  });
  // The provider's cancel, not an open that failed for it.
  EXPECT_EQ(text.rfind(std::string("|") + kErrorLead + std::to_string(ado::kErrCanceled) + " ", 0), 0u) << text;
  EXPECT_NE(text.find("Operation canceled"), std::string::npos) << text;
  EXPECT_EQ(text.find("Cannot open the data source"), std::string::npos) << text;
  ExpectNothingStored("stopped");
}

INSTANTIATE_TEST_SUITE_P(Engines, SecureRoad, ::testing::Values('S', 'O'), test::EngineName);

INSTANTIATE_TEST_SUITE_P(Engines, AddAttachment, ::testing::Values('S', 'O'), test::EngineName);

}  // namespace
}  // namespace nw

namespace nw {
namespace {

// Neither the database password nor the FTP password reaches a trace line, an event-log entry
// or an error text, whether the add, the send or the check-in succeeds or fails.
TEST(UploadSecrets, NoPasswordInAnyText) {
  constexpr char kDbPassword[] = "Db-Pa55-secret";
  for (char engine : {'S', 'O'}) {
    test::SampleRegistry reg(engine, kDbPassword);
    // An FTP store that refuses the connection: the failed send is reported.
    reg.Native(std::string("UPDATE std_db SET db_ftp_server = '127.0.0.1', db_ftp_port = '1', db_ftp_path = '/store', "
                           "db_ftp_username = 'nwftp', db_ftp_userpasswd = '") + kFtpPassword + "' WHERE db_prefix = 'ABC'");
    test::WriteAll(std::filesystem::path(reg.dir()) / "VestrolaNW/Tmp/Plan.rev.xls", "plan");
    test::WriteAll(std::filesystem::path(reg.dir()) / "VestrolaNW/Tmp/report.doc", "report");
    host::TraceCapture trace;
    host::EventLogCapture log;
    Variant errors[4];
    EXPECT_EQ(reg.bus().addAttachment("JSMITH", "ABC_", "Plan", kClientPath, "12", "00001234", "", "", "", reg.conn(),
                                      &errors[0]),
              "True");
    reg.bus().addAttachment("JSMITH", "ABC_", "Plan", "C:\\missing.xls", "12", "00001234", "", "", "", reg.conn(),
                            &errors[1]);
    EXPECT_EQ(reg.bus().moveFtpToImg("ABC_", "00001234", "0001", "0003", "", "", "C:\\work\\report.doc", reg.conn(),
                                     &errors[2]),
              "00000010");
    reg.bus().moveFtpToImg("ABC_", "00001234", "0001", "0009", "", "", "C:\\work\\report.doc", reg.conn(), &errors[3]);
    EXPECT_TRUE(trace.contains("Stored file not sent: ")) << engine;
    std::vector<std::string> texts = trace.lines();
    for (const host::EventEntry& e : log.entries()) texts.push_back(e.text);
    for (const Variant& e : errors) texts.push_back(CStr(e));
    EXPECT_GT(log.entries().size(), 2u);
    for (const std::string& text : texts) {
      EXPECT_EQ(text.find(kDbPassword), std::string::npos) << engine << ": " << text;
      EXPECT_EQ(text.find(kFtpPassword), std::string::npos) << engine << ": " << text;
    }
  }
}

}  // namespace
}  // namespace nw
