/*
 * Exercises the host-side calls of BusLogic and the free functions beside it on real files in
 * temporary folders, then checks the return value, the error text and the event log together. A
 * call that fails returns false or an empty string and puts its text into an optional Variant;
 * some calls also write that text to the event log, and the tests fix which ones do. The fixture
 * captures the log from before the test body starts, so an entry count covers all calls made so
 * far in that test. Settings are switched through scoped environment variables, which the code
 * under test has to read again on each call.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "automation/convert.h"
#include "calvexinary/buslogic.h"
#include "component/failure.h"
#include "component/globals.h"
#include "component/host_services.h"
#include "data_access/component_folder.h"
#include "platform/host/event_log.h"
#include "platform/host/settings.h"
#include "platform/host/trace.h"
#include "support/temp_dir.h"

namespace nw {
namespace {

using namespace std::string_literals;
using host::EventType;

// Members are built in the order they are declared, and that order matters: system_env_ takes its
// value from system_dir_, so the folder has to exist first. On the way out the order reverses, and
// the variable is released before its folder.
class HostServices : public ::testing::Test {
 protected:
  test::ComponentFolder folder_;
  test::TempDir system_dir_;
  test::ScopedEnv system_env_{"NW_SYSTEM_DIR", system_dir_.str()};
  std::shared_ptr<BusLogic> bus_ = std::make_shared<BusLogic>();
  host::EventLogCapture log_;
};

// The trace and the event log are separate channels: the trace message does not show up among the
// log entries, nor the log message among the trace lines.
TEST_F(HostServices, TraceEventLogAndComponentFolder) {
  host::TraceCapture trace;
  std::string msg = "step one";
  bus_->AddTraceMsg(msg);
  bus_->DebugLogEvent("hello log");
  EXPECT_EQ(trace.lines(), std::vector<std::string>{"step one"});
  ASSERT_EQ(log_.entries().size(), 1u);
  EXPECT_EQ(log_.entries()[0].type, EventType::kInformation);
  EXPECT_EQ(log_.entries()[0].text, "hello log");

  EXPECT_EQ(bus_->AppPath(), folder_.str() + "\\");
  EXPECT_EQ(GetAppPath(), folder_.str() + "\\");
  // The same bus object gave the component folder a moment ago, so the path cannot be cached. The
  // backslash is appended even after a path that already ends in a separator, which turns "/" into
  // "/\".
  test::ScopedEnv app("NW_APP_PATH", "/");
  EXPECT_EQ(bus_->AppPath(), "/\\");
}

TEST_F(HostServices, VersionNoticeAndShortDateOrder) {
  EXPECT_EQ(bus_->GetVersion(), "5.0.0I");
  EXPECT_NE(bus_->GetCopyright().find("Copyright"), std::string::npos);
  // The letter follows from the first field of the pattern alone: day first gives E, month first
  // A, year first J. Separators and the number of digits make no difference, so "d.M.yyyy" and
  // "dd/MM/yyyy" both give E.
  const std::pair<const char*, const char*> orders[] = {
      {"dd/MM/yyyy", "E"}, {"d.M.yyyy", "E"}, {"M/d/yyyy", "A"}, {"MM-dd-yy", "A"}, {"yyyy-MM-dd", "J"}, {"yy/M/d", "J"}};
  for (const auto& [pattern, letter] : orders) {
    test::ScopedEnv fmt("NW_SHORT_DATE_FORMAT", pattern);
    EXPECT_EQ(bus_->GetLocalDateFormat(), letter) << pattern;
  }
}

TEST_F(HostServices, CheckISYSErrorLogsAndClearsTheRecord) {
  ThreadGlobals& g = Globals();
  // The record is a buffer of fixed size whose text ends at the first NUL. What follows that NUL
  // must not reach the log, and the resize brings the buffer to its full size, as the later
  // comparisons expect.
  g.gstrISYSError = "bad query"s + '\0' + "junk after the end";
  g.gstrISYSError.resize(kISYSErrorSize, '\0');
  CheckISYSError();
  EXPECT_EQ(g.gintISYSError, 1);
  EXPECT_EQ(g.gstrISYSError, std::string(kISYSErrorSize, '\0'));
  ASSERT_EQ(log_.entries().size(), 1u);
  // The logged text keeps the full width of the record: "bad query" has 9 characters, so
  // kISYSErrorSize - 9 blanks follow in place of the NUL and the junk.
  EXPECT_EQ(log_.entries()[0].text, "ISYS Error bad query" + std::string(kISYSErrorSize - 9, ' '));

  // A record of NULs and one holding just blanks before the first NUL both mean no error. The flag
  // is still 1 from the call above, so the first pass also shows that it is set back to 0.
  for (std::string record : {std::string(kISYSErrorSize, '\0'), "   "s + std::string(kISYSErrorSize - 3, '\0')}) {
    g.gstrISYSError = record;
    CheckISYSError();
    EXPECT_EQ(g.gintISYSError, 0);
    EXPECT_EQ(g.gstrISYSError, std::string(kISYSErrorSize, '\0'));
  }
  // Still the one entry from the first record: a check that finds no error logs nothing.
  EXPECT_EQ(log_.entries().size(), 1u);
}

TEST_F(HostServices, SetupIniIsSearchedInOrder) {
  const std::string sys = system_dir_.str() + "\\setupNW.ini";
  const std::string own = folder_.str() + "\\setupNW.ini";
  const std::string sub = folder_.str() + "\\vestrolaNW\\setupNW.ini";
  struct Case {
    bool in_system, in_component, in_sub;
    std::string expected;
  };
  // Each case takes away the place that won before, so the expected path is the first one that
  // still holds the file: system folder, component folder, then the subfolder.
  const Case cases[] = {{true, true, true, sys}, {false, true, true, own}, {false, false, true, sub}};
  for (const auto& c : cases) {
    // Files of the previous pass would otherwise win the search. Removing a file that is not there
    // is no error, so the first pass needs no special case.
    std::filesystem::remove(system_dir_.path() / "setupNW.ini");
    std::filesystem::remove(folder_.path("setupNW.ini"));
    std::filesystem::remove(folder_.path("vestrolaNW/setupNW.ini"));
    if (c.in_system) std::ofstream(system_dir_.path() / "setupNW.ini") << "[x]\n";
    if (c.in_component) folder_.WriteFile("setupNW.ini", "[x]\n");
    if (c.in_sub) folder_.WriteFile("vestrolaNW/setupNW.ini", "[x]\n");
    EXPECT_EQ(GetSetupIniPath(), c.expected);
  }
  EXPECT_TRUE(log_.entries().empty());

  // The folder and file are found whatever their letter case, as on Windows, and read.
  std::filesystem::remove_all(folder_.path("vestrolaNW"));
  // The path that comes back keeps the spelling that was searched for, not the one on disk, so the
  // profile read below has to match the letter case again by itself. Its default is "25", so
  // "2525" can come only from the file.
  folder_.WriteFile("VestrolaNW/SETUPNW.INI", "[MailSettings]\nSmtpPort=2525\n");
  EXPECT_EQ(GetSetupIniPath(), sub);
  EXPECT_EQ(host::GetPrivateProfileString("MailSettings", "SmtpPort", "25", 16, GetSetupIniPath()), "2525");
  EXPECT_TRUE(log_.entries().empty());

  std::filesystem::remove_all(folder_.path("VestrolaNW"));
  folder_.WriteFile("VestrolaNW.old/setupNW.ini", "[x]\n");  // another name is no match
  // When no place holds the file, the last candidate is returned all the same and one error entry
  // names it. A caller therefore can't tell a missing file from the returned path.
  EXPECT_EQ(GetSetupIniPath(), sub);
  ASSERT_EQ(log_.entries().size(), 1u);
  EXPECT_EQ(log_.entries()[0].type, EventType::kError);
  EXPECT_EQ(log_.entries()[0].text, "Error - setupNW.ini file not found: " + sub);
}

// The two checks differ on purpose here: fsoFileExists takes the name literally, while
// stdFileExists treats it as a pattern and passes over names that start with a dot.
TEST_F(HostServices, FileExistenceChecks) {
  folder_.WriteFile("docs/a.txt", "a");
  folder_.WriteFile("docs/README", "r");
  folder_.WriteFile("docs/.hidden.log", "h");
  std::filesystem::create_directories(folder_.path("docs/sub.dir"));
  std::string docs = folder_.str() + "\\docs\\";
  struct Case {
    std::string path;
    bool fso, std_exists;
  };
  // "READ*.*" finds README, so "*.*" does not demand a dot in the name. "*.log" finds nothing
  // because the one log file is hidden, and "sub.*" nothing because a folder is not a file.
  // "A.TXT" fails for both, since these checks respect letter case, unlike the search for the
  // setup file.
  const Case cases[] = {
      {docs + "a.txt", true, true},      {docs + "b.txt", false, false},   {docs + "*.txt", false, true},
      {docs + "?.txt", false, true},     {docs + "*.doc", false, false},   {docs + "*.*", false, true},
      {docs + "READ*.*", false, true},   {docs + ".hidden.log", true, false}, {docs + "*.log", false, false},
      {docs + "sub.dir", false, false},  {docs + "sub.*", false, false},   {folder_.str() + "\\nowhere\\*.txt", false, false},
      {docs + "A.TXT", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(bus_->fsoFileExists(c.path), c.fso) << c.path;
    EXPECT_EQ(fsoFileExists(c.path), c.fso) << c.path;
    EXPECT_EQ(bus_->stdFileExists(c.path), c.std_exists) << c.path;
  }
  // A missing file or folder is an ordinary answer, not a failure, so none of the cases above
  // leaves an entry.
  EXPECT_TRUE(log_.entries().empty());
}

TEST_F(HostServices, CopyReplacesButNeverLosesTheDestination) {
  folder_.WriteFile("src.txt", "new content");
  folder_.WriteFile("dst.txt", "old");
  // Both copy functions share one signature, so a pointer to member runs the same checks on each.
  // The destination is written anew in each pass because the previous one changed it.
  for (auto copy : {&BusLogic::fsoFileCopy, &BusLogic::stdFileCopy}) {
    folder_.WriteFile("dst.txt", "old");
    Variant err;
    EXPECT_TRUE(((*bus_).*copy)(folder_.path("src.txt"), folder_.str() + "\\dst.txt", &err));
    EXPECT_EQ(folder_.ReadFile("dst.txt"), "new content");
    EXPECT_TRUE(err.isEmpty());  // untouched on success

    // Onto itself, onto a read-only file and into a missing folder: refused, nothing changes.
    EXPECT_FALSE(((*bus_).*copy)(folder_.path("src.txt"), folder_.path("src.txt"), nullptr));
    EXPECT_EQ(folder_.ReadFile("src.txt"), "new content");
    // The successful copy left the new content here, so the old text is put back before the file
    // is made read-only. The mode is restored after the check, or the next pass could not rewrite
    // the file.
    folder_.WriteFile("dst.txt", "old");
    ::chmod(folder_.path("dst.txt").c_str(), 0444);
    EXPECT_FALSE(((*bus_).*copy)(folder_.path("src.txt"), folder_.path("dst.txt"), &err));
    EXPECT_NE(err.str().find("Permission denied"), std::string::npos) << err.str();
    EXPECT_EQ(folder_.ReadFile("dst.txt"), "old");
    ::chmod(folder_.path("dst.txt").c_str(), 0644);
    EXPECT_FALSE(((*bus_).*copy)(folder_.path("src.txt"), folder_.path("none/dst.txt"), nullptr));
  }
  // The scan comes after successful and refused copies of both functions, so it catches a leftover
  // from either outcome. It looks at the folder itself and not below it.
  for (const auto& e : std::filesystem::directory_iterator(folder_.str()))
    EXPECT_EQ(e.path().filename().string().find(".nwcopy"), std::string::npos);  // no temporary left
}

TEST_F(HostServices, FsoCopyReplacesTheReportStdCopyAppendsToItAndLogs) {
  const std::string src = folder_.path("missing.txt"), dst = folder_.path("d.txt");
  // The Variant starts with text so that replacing and appending can be told apart.
  Variant err("x");
  EXPECT_FALSE(bus_->fsoFileCopy(src, dst, &err));
  EXPECT_EQ(err, Variant("VestrolaNW error: 53 QuorvixNWBO fsoFileCopy File not found"));
  EXPECT_TRUE(log_.entries().empty());  // not logged

  err = Variant("x");
  EXPECT_FALSE(bus_->stdFileCopy(src, dst, &err));
  // The pieces are joined without separators: the caller's "x", the source, the destination, then
  // the error. The whole of it goes to the log too, including what the caller had there before.
  const std::string appended =
      "xSource:" + src + "Dest:" + dst + "VestrolaNW error: 53 QuorvixNWBO stdFileCopy:File not found";
  EXPECT_EQ(err, Variant(appended));
  EXPECT_FALSE(bus_->stdFileCopy(src, dst));  // omitted: the report starts empty, still logged
  ASSERT_EQ(log_.entries().size(), 2u);
  EXPECT_EQ(log_.entries()[0].text, appended);
  // Without a Variant there is no earlier text, so the entry equals the first one less its leading
  // "x".
  EXPECT_EQ(log_.entries()[1].text, appended.substr(1));
  EXPECT_EQ(log_.entries()[1].type, EventType::kError);
}

TEST_F(HostServices, DeleteRefusesReadOnlyFilesWithoutLogging) {
  folder_.WriteFile("gone.txt", "x");
  folder_.WriteFile("kept.txt", "x");
  ::chmod(folder_.path("kept.txt").c_str(), 0444);
  Variant err;
  EXPECT_TRUE(bus_->fsoFileDelete(folder_.path("gone.txt"), &err));
  EXPECT_FALSE(std::filesystem::exists(folder_.path("gone.txt")));
  // On a POSIX system, removing a file needs write permission on its folder, not on the file. The
  // refusal must therefore come from a look at the file's own mode, and plain removal would break
  // this.
  EXPECT_FALSE(bus_->fsoFileDelete(folder_.path("kept.txt"), &err));
  EXPECT_EQ(err, Variant("VestrolaNW error: 70 QuorvixNWBO fsoFileDelete Permission denied"));
  EXPECT_TRUE(std::filesystem::exists(folder_.path("kept.txt")));
  // The same Variant serves all three calls, so each failure has to replace the text of the one
  // before.
  EXPECT_FALSE(bus_->fsoFileDelete(folder_.path("gone.txt"), &err));
  EXPECT_EQ(err, Variant("VestrolaNW error: 53 QuorvixNWBO fsoFileDelete File not found"));
  std::filesystem::create_directories(folder_.path("folder"));
  EXPECT_FALSE(bus_->fsoFileDelete(folder_.path("folder")));
  EXPECT_TRUE(std::filesystem::exists(folder_.path("folder")));
  EXPECT_TRUE(log_.entries().empty());
}

TEST_F(HostServices, AbsolutePathsAndTheFailureConvention) {
  // The drive letter is dropped and backslashes become slashes before the dots are resolved:
  // "/data/../x/./y.txt" becomes "/x/y.txt". Below, a trailing slash is cut off and a relative
  // name is joined to the current folder.
  EXPECT_EQ(bus_->fsoGetPath("C:\\data\\..\\x\\.\\y.txt"), "/x/y.txt");
  EXPECT_EQ(bus_->fsoGetPath(folder_.str() + "/a/"), folder_.str() + "/a");
  EXPECT_EQ(bus_->fsoGetPath("rel"), (std::filesystem::current_path() / "rel").string());

  // A name holding a NUL cannot reach the file system: a failure, with and without strError.
  const std::string bad = "a\0b"s;
  const std::string text = "VestrolaNW error: 52 QuorvixNWBO fsoGetPath Bad file name or number";
  Variant err;
  EXPECT_EQ(bus_->fsoGetPath(bad, &err), "");
  EXPECT_EQ(err, Variant(text));
  EXPECT_EQ(bus_->fsoGetPath(bad), "");
  EXPECT_FALSE(bus_->stdFileExists(bad, &err));
  EXPECT_EQ(err, Variant("VestrolaNW error: 52 QuorvixNWBO stdFileExists:Bad file name or number"));
  // Three failing calls give three entries, the one without strError included: logging does not
  // depend on the caller asking for the text.
  ASSERT_EQ(log_.entries().size(), 3u);
  EXPECT_EQ(log_.entries()[0].text, text);
  EXPECT_EQ(log_.entries()[1].text, text);
  for (const auto& e : log_.entries()) EXPECT_EQ(e.type, EventType::kError);

  // Through the dispatch interface: the optional strError is written back, or left out.
  std::vector<Variant> with{Variant(bad), Variant("")};
  // Invoke writes the text back into the argument vector itself, so the caller reads it from the
  // second element. This call and the one without that element each log once, which takes the
  // count from 3 to 5.
  EXPECT_EQ(bus_->Invoke("fsoGetPath", with), Variant(""));
  EXPECT_EQ(with[1], Variant(text));
  std::vector<Variant> without{Variant(bad)};
  EXPECT_EQ(bus_->Invoke("fsoGetPath", without), Variant(""));
  EXPECT_EQ(log_.entries().size(), 5u);
}

// Caller text with line breaks: a trace call stays one line (its control characters
// escaped), and every error text that quotes it shows them as "?", in strError and the log.
TEST_F(HostServices, CallerTextCannotForgeLines) {
  host::TraceCapture trace;
  std::string msg = "step\r\nFORGED\tline\x01";
  bus_->AddTraceMsg(msg);
  EXPECT_EQ(trace.lines(), std::vector<std::string>{"step\\r\\nFORGED\\tline\\x01"});
  // A trace line is UTF-8 of the code page's text: the code page's characters in 0x80..0x9F
  // as themselves, its unassigned bytes (C1 controls, which 8-bit terminals obey) escaped, and
  // a caller's backslash doubled, so that a literal "\n" is not an escaped line break.
  const std::pair<std::string, std::string> lines[] = {
      {"a\\nb", "a\\\\nb"},
      {"C:\\x\\y.doc", "C:\\\\x\\\\y.doc"},
      {"\x85\x9B[2J", "\xE2\x80\xA6\xE2\x80\xBA[2J"},
      {"\x81\x8D\x8F\x90\x9D\x7F\x1B", "\\x81\\x8D\\x8F\\x90\\x9D\\x7F\\x1B"},
      {"caf\xE9 \x80", "caf\xC3\xA9 \xE2\x82\xAC"},
  };
  for (const auto& [text, line] : lines) {
    std::string message = text;
    bus_->AddTraceMsg(message);
    EXPECT_EQ(trace.lines().back(), line) << text;
  }

  const std::string src = folder_.path("missing\r\nFORGED.txt"), dst = folder_.path("d\n.txt");
  const std::pair<const char*, std::function<std::string()>> reports[] = {
      {"stdFileCopy",
       [&] {
         // The earlier text of the caller ends in a line break as well; the appended report has to
         // come out without it.
         Variant err("prior\n");
         bus_->stdFileCopy(src, dst, &err);
         return CStr(err);
       }},
      {"failure handler",
       [&] {
         Variant err;
         WithFailureHandler(" GetRecordCenter:", &err, []() -> int16_t { throw ComError(5, "P", "near '\r\nFORGED'"); });
         return CStr(err);
       }},
      {"raised", [] { return ComError(5, "P", "near '\r\nFORGED'").description(); }},
  };
  // The third report reads the description straight from a ComError that was never thrown, so the
  // replacement does not depend on the failure handler. It logs nothing, hence two entries for
  // three reports.
  for (const auto& [label, report] : reports) {
    const std::string text = report();
    EXPECT_EQ(text.find_first_of("\r\n\t"), std::string::npos) << label << ": " << text;
    EXPECT_NE(text.find("??FORGED"), std::string::npos) << label << ": " << text;
  }
  ASSERT_EQ(log_.entries().size(), 2u);
  for (const auto& e : log_.entries()) EXPECT_EQ(e.text.find_first_of("\r\n"), std::string::npos) << e.text;
}

// The handler puts a blank between number and source but none around the label, so the label
// brings its own leading blank and closing colon: 13, "Src", " GetRecordCenter:" and "Msg" give
// "13 Src GetRecordCenter:Msg". The last argument is the value returned after a failure.
TEST_F(HostServices, ErrorTextJoinsNumberSourceLabelAndDescription) {
  Variant err;
  int16_t r = WithFailureHandler(" GetRecordCenter:", &err, []() -> int16_t { throw ComError(13, "Src", "Msg"); },
                                 int16_t{0});
  EXPECT_EQ(r, 0);
  EXPECT_EQ(err, Variant("VestrolaNW error: 13 Src GetRecordCenter:Msg"));
  // A null strError suppresses only the write-back; the entry is still logged, with the negative
  // number in signed decimal.
  WithFailureHandler(" GetRecordCenter:", nullptr, []() -> int16_t { throw ComError(-2147217900, "Prov", "bad"); });
  ASSERT_EQ(log_.entries().size(), 2u);
  EXPECT_EQ(log_.entries()[1].text, "VestrolaNW error: -2147217900 Prov GetRecordCenter:bad");
}

}  // namespace
}  // namespace nw
