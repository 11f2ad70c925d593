#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "support/command.h"
#include "support/temp_dir.h"

namespace nw {
namespace {

using nlohmann::json;

using test::RunCommand;

json String(const std::string& s) { return {{"type", "String"}, {"value", s}}; }

TEST(Nwcall, HelpersAnswerOnRegistriesOfBothEngines) {
  test::TempDir dir;
  test::ScopedEnv registry("NW_REGISTRY", dir.str() + "/registry");
  test::ScopedEnv eventlog("NW_EVENTLOG", dir.str() + "/eventlog.jsonl");
  const std::string bin = test::BuildDir() + "/bin/";
  int status = 0;
  RunCommand(bin + "nwcall --register " + test::BuildDir() + "/lib/libcalvexinary.so", status);
  ASSERT_EQ(status, 0);

  struct Engine {
    const char* letter;
    const char* binary;
    const char* provider;
  };
  for (const Engine& e : {Engine{"S", "0x41422020 ", "MSDASQL.1"}, Engine{"O", "HEXTORAW('41422020') ", "MSDAORA.1"}}) {
    SCOPED_TRACE(e.letter);
    std::string root = dir.str() + "/" + e.letter;
    RunCommand(bin + "nwregistry create " + root + " --engine " + e.letter + " >/dev/null", status);
    ASSERT_EQ(status, 0);
    test::ScopedEnv app("NW_APP_PATH", root);
    auto call = [&](const std::string& args) {
      return json::parse(RunCommand(bin + "nwcall --json QuorvixNWBO.BusLogic " + args, status));
    };

    json out = call("ADOBinary AB i:4");
    EXPECT_EQ(out["result"], String(e.binary));
    EXPECT_EQ(out["args"][0], String("AB  "));
    EXPECT_EQ(call("GetConnectionString")["result"]["value"].get<std::string>().find(
                  std::string("Provider=") + e.provider + ";Persist Security Info=False;User ID=quorvix;Password="),
              0u);
    EXPECT_EQ(call("GetVersion")["result"], String("5.0.0I"));
    EXPECT_EQ(call("Base64decode " + call("Base64encode s:round-trip")["result"]["value"].get<std::string>())["result"],
              String("round-trip"));
  }

  // A failing file utility: strError written back and the event log holds the same text.
  json out = json::parse(RunCommand(bin + "nwcall --json QuorvixNWBO.BusLogic stdFileCopy " + dir.str() + "/none " +
                                 dir.str() + "/copy s:",
                             status));
  EXPECT_EQ(out["result"], (json{{"type", "Boolean"}, {"value", false}}));
  std::string text = out["args"][2]["value"];
  EXPECT_NE(text.find("stdFileCopy:File not found"), std::string::npos) << text;
  std::ifstream log(dir.str() + "/eventlog.jsonl");
  std::string line, last;
  while (std::getline(log, line)) last = line;
  EXPECT_EQ(json::parse(last)["text"], text);
  EXPECT_EQ(json::parse(last)["type"], 1);
}

// A copy onto a full disk says so (61, Disk full), not that it was refused (70), and leaves
// nothing there. The full disk is a small file system mounted in a namespace of the test's own,
// where the system allows one.
TEST(Nwcall, ACopyOntoAFullDiskSaysDiskFull) {
  int status = 0;
  RunCommand("unshare -rm true 2>/dev/null", status);
  if (status != 0) GTEST_SKIP() << "no mount namespace for the test";
  test::TempDir dir;
  test::ScopedEnv registry("NW_REGISTRY", dir.str() + "/registry");
  test::ScopedEnv eventlog("NW_EVENTLOG", dir.str() + "/eventlog.jsonl");
  const std::string bin = test::BuildDir() + "/bin/";
  RunCommand(bin + "nwcall --register " + test::BuildDir() + "/lib/libcalvexinary.so", status);
  ASSERT_EQ(status, 0);
  std::ofstream(dir.str() + "/big") << std::string(300000, 'x');
  std::filesystem::create_directory(dir.str() + "/full");
  const std::string out = RunCommand("unshare -rm sh -c 'mount -t tmpfs -o size=64k none " + dir.str() + "/full && " +
                                         bin + "nwcall --json QuorvixNWBO.BusLogic stdFileCopy " + dir.str() + "/big " +
                                         dir.str() + "/full/copy s: && ls -A " + dir.str() + "/full'",
                                     status);
  ASSERT_EQ(status, 0) << out;
  const json answer = json::parse(out.substr(0, out.find('\n')));
  EXPECT_EQ(answer["result"], (json{{"type", "Boolean"}, {"value", false}}));
  EXPECT_TRUE(answer["args"][2]["value"].get<std::string>().ends_with("error: 61 QuorvixNWBO stdFileCopy:Disk full"))
      << out;
  EXPECT_EQ(out.substr(out.find('\n') + 1), "");  // no copy, no temporary left
}

// Write-ahead logs under root that still hold data: a folder copied without them, or one
// that lost them, would lose those records.
std::vector<std::string> FilledLogs(const std::string& root) {
  std::vector<std::string> logs;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    const std::string name = e.path().filename().string();
    const bool log = name.ends_with("-wal") || name.ends_with("-journal");
    if (log && e.is_regular_file() && e.file_size() > 0) logs.push_back(e.path().string());
  }
  return logs;
}

// The library registered under dir and a sample registry of engine S at dir/S; false when
// either failed.
bool RegisteredSample(const test::TempDir& dir, const std::string& bin) {
  int status = 0;
  RunCommand(bin + "nwcall --register " + test::BuildDir() + "/lib/libcalvexinary.so", status);
  if (status != 0) return false;
  RunCommand(bin + "nwregistry create " + dir.str() + "/S --engine S >/dev/null", status);
  return status == 0;
}

// What nwcall prints says what happened and only that: DEL and the C1 controls escaped in both
// forms, a recordset named in a type mismatch by its size, a library gone from disk unregistered
// by its path, and a create refused in a folder the user may not write naming that folder.
TEST(Nwcall, OutputAndMessagesSayOnlyWhatHappened) {
  namespace fs = std::filesystem;
  test::TempDir dir;
  ASSERT_EQ(::chmod(dir.str().c_str(), 0755), 0);
  test::ScopedEnv registry("NW_REGISTRY", dir.str() + "/registry");
  test::ScopedEnv app("NW_APP_PATH", dir.str() + "/S");
  const std::string bin = test::BuildDir() + "/bin/";
  ASSERT_TRUE(RegisteredSample(dir, bin));
  int status = 0;

  // Text and JSON: bytes 7F, 81 and 9D (DEL, and two letters the code page lacks, U+0081 and
  // U+009D) are written as escapes, never as the bytes a terminal obeys.
  for (const std::string form : {"", "--json "}) {
    SCOPED_TRACE(form);
    const std::string out = RunCommand(bin + "nwcall " + form + "QuorvixNWBO.BusLogic HexToStr 7F41819D", status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(out.find("\\u007fA\\u0081\\u009d"), std::string::npos) << out;
    EXPECT_EQ(out.find_first_of("\x7f\xc2"), std::string::npos) << out;
    if (!form.empty()) {
      EXPECT_EQ(json::parse(out)["result"], String("\x7f" "A\xc2\x81\xc2\x9d"));
    }
  }

  // A recordset given where an Integer goes is named by its type and rows, not printed whole.
  std::string out = RunCommand(bin + "nwcall QuorvixNWBO.BusLogic GetRecords 'select * from std_sec' conn i:0 --then " +
                                   "ADOBinary AB ref:1.0 2>&1 >/dev/null",
                               status);
  EXPECT_EQ(status, 3);
  EXPECT_NE(out.find("nwcall: argument 2 of ADOBinary (call 2 of 2) takes an Integer (i:N), not Recordset, "),
            std::string::npos)
      << out;
  EXPECT_LT(std::count(out.begin(), out.end(), '\n'), 3) << out;

  // A library deleted after it was registered: its lines go; a path nothing names is error 53.
  const std::string copy = dir.str() + "/copy.so";
  fs::copy_file(test::BuildDir() + "/lib/libcalvexinary.so", copy);
  RunCommand(bin + "nwcall --register " + copy, status);
  ASSERT_EQ(status, 0);
  fs::remove(copy);
  RunCommand(bin + "nwcall --unregister " + copy, status);
  EXPECT_EQ(status, 0);
  std::string entries;
  std::getline(std::ifstream(dir.str() + "/registry"), entries, '\0');
  EXPECT_EQ(entries.find(copy), std::string::npos) << entries;
  out = RunCommand(bin + "nwcall --unregister " + copy + " 2>&1", status);
  EXPECT_EQ(status, 3);
  EXPECT_EQ(out.rfind("error 53 (register): Cannot load the library: " + copy, 0), 0u) << out;

  // Root may write anywhere: the user refused is nobody, in a folder of root's.
  fs::create_directory(dir.str() + "/closed");
  out = RunCommand("setpriv --reuid=65534 --regid=65534 --clear-groups " + bin + "nwregistry create " + dir.str() +
                       "/closed/new --engine S 2>&1",
                   status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(out, "nwregistry: Cannot create " + dir.str() + "/closed/new in " + dir.str() +
                     "/closed: Permission denied; give a DIR in a folder this user may write, or have an empty DIR "
                     "made there for this user (an empty DIR is filled where it stands)\n");
}

// A process that finished, by its own end or by releasing its last object, leaves each store
// self-contained: every record in the store files themselves.
TEST(Nwcall, FinishedProcessesLeaveEveryRecordInTheStoreFiles) {
  test::TempDir dir;
  test::ScopedEnv registry("NW_REGISTRY", dir.str() + "/registry");
  const std::string bin = test::BuildDir() + "/bin/";
  int status = 0;
  ASSERT_TRUE(RegisteredSample(dir, bin));
  const std::string root = dir.str() + "/S";
  EXPECT_EQ(FilledLogs(root), std::vector<std::string>{});
  test::ScopedEnv app("NW_APP_PATH", root);
  // A record-file write (a password change) and a provider write.
  std::string out = RunCommand(bin +
                                   "nwcall QuorvixNWBO.clsZELOLE CheckSignOn empty empty empty empty --then "
                                   "NWChangePassword JSMITH Secret1 Changed2 Changed2 empty",
                               status);
  EXPECT_NE(out.find("call: NWChangePassword\nresult: Boolean True"), std::string::npos) << out;
  EXPECT_EQ(FilledLogs(root), std::vector<std::string>{});
  RunCommand(bin + "nwcall QuorvixNWBO.BusLogic GetRecords \"update std_space set space_floor = '9'\" conn i:0", status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(FilledLogs(root), std::vector<std::string>{});
}

// Lines of JSON, one per call.
std::vector<json> JsonLines(const std::string& out) {
  std::vector<json> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
  return lines;
}

// Starts a program (args[0]) with its standard output on a pipe, whose reading end goes to
// out, and its standard error in err_file when one is named; the child's pid, -1 on failure.
pid_t Start(std::vector<std::string> args, int& out, const std::string& err_file = "") {
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) return -1;
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(pipe_ends[1], 1);
    ::close(pipe_ends[0]);
    ::close(pipe_ends[1]);
    if (!err_file.empty() && std::freopen(err_file.c_str(), "w", stderr) == nullptr) ::_exit(127);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(pipe_ends[1]);
  out = pipe_ends[0];
  if (child < 0) ::close(out);
  return child;
}

// The output of a child that Start began, which is sent signal once `lines` lines of it have
// been read (SIGPIPE: the reading stops there and its end is closed).
std::string OutputSignalledAfter(pid_t child, int out, size_t lines, int signal) {
  std::string text;
  char buf[4096];
  bool signalled = false;
  for (ssize_t n; (n = ::read(out, buf, sizeof buf)) > 0;) {
    text.append(buf, static_cast<size_t>(n));
    if (!signalled && static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) >= lines) {
      signalled = true;
      if (signal == SIGPIPE) break;
      ::kill(child, signal);
    }
  }
  ::close(out);
  return text;
}

// SIGTERM, SIGINT, SIGHUP or SIGQUIT in the middle of a chain, or a reader that goes away:
// the call under way ends, no other starts, and the process closes what it opened before it
// ends with 128 plus the signal (SIGPIPE for the reader), so the password changed by an
// earlier call is in the store files, none left in a write-ahead log.
TEST(Nwcall, AStopSignalEndsTheChainWithEveryRecordInTheStoreFiles) {
  test::TempDir dir;
  test::ScopedEnv registry("NW_REGISTRY", dir.str() + "/registry");
  const std::string bin = test::BuildDir() + "/bin/";
  ASSERT_TRUE(RegisteredSample(dir, bin));
  const std::string root = dir.str() + "/S";
  test::ScopedEnv app("NW_APP_PATH", root);
  struct Case {
    int signal;  // SIGPIPE: the reader closes its end
    const char* from;
    const char* to;
  };
  for (const Case& c : {Case{SIGTERM, "Secret1", "Changed2"}, Case{SIGINT, "Changed2", "Changed3"},
                        Case{SIGHUP, "Changed3", "Changed4"}, Case{SIGQUIT, "Changed4", "Changed5"},
                        Case{SIGPIPE, "Changed5", "Changed6"}}) {
    SCOPED_TRACE(c.signal);
    // Many calls after the change: their output fills the pipe, so the chain is still running
    // when the signal comes.
    constexpr int kCalls = 3000;
    std::vector<std::string> args = {bin + "nwcall", "--json", "QuorvixNWBO.clsZELOLE", "CheckSignOn", "empty",
                                     "empty", "empty", "empty", "--then", "NWChangePassword", "JSMITH", c.from,
                                     c.to, c.to, "empty"};
    for (int i = 0; i < kCalls; ++i) args.insert(args.end(), {"--then", "getDBEngine"});
    int out = -1;
    const pid_t child = Start(args, out);
    ASSERT_GE(child, 0);
    std::string text = OutputSignalledAfter(child, out, 2, c.signal);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 128 + c.signal);
    text.erase(text.rfind('\n') + 1);  // a line the closed reader did not take whole
    const std::vector<json> lines = JsonLines(text);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_LT(lines.size(), static_cast<size_t>(kCalls + 2)) << "the chain ran to its end";
    EXPECT_EQ(lines[1]["result"], (json{{"type", "Boolean"}, {"value", true}}));
    EXPECT_EQ(FilledLogs(root), std::vector<std::string>{});
  }
  // The last change was kept: the password it set is the one asked for now.
  int status = 0;
  std::string out = RunCommand(bin + "nwcall QuorvixNWBO.clsZELOLE CheckSignOn empty empty empty empty --then "
                                     "NWChangePassword JSMITH Changed6 Changed7 Changed7 empty",
                               status);
  EXPECT_NE(out.find("call: NWChangePassword\nresult: Boolean True"), std::string::npos) << out;
}

// nwcall run with its standard output and standard error kept apart, signalled `after` it
// started (and `then` run once it was), its status and the time it took from the signal to its end.
struct Ended {
  int status = -1;  // the exit status; -1 when a signal ended it
  std::string out, err;
  double seconds_after_signal = 0;
};
Ended RunSignalled(std::vector<std::string> args, int signal, std::chrono::milliseconds after,
                   const std::function<void()>& then = [] {}) {
  Ended e;
  test::TempDir dir;
  const std::string err_file = dir.str() + "/stderr";
  int out = -1;
  const pid_t child = Start(std::move(args), out, err_file);
  if (child < 0) return e;
  std::this_thread::sleep_for(after);
  ::kill(child, signal);
  const auto signalled = std::chrono::steady_clock::now();
  then();
  char buf[4096];
  for (ssize_t n; (n = ::read(out, buf, sizeof buf)) > 0;) e.out.append(buf, static_cast<size_t>(n));
  ::close(out);
  int status = 0;
  ::waitpid(child, &status, 0);
  e.seconds_after_signal = std::chrono::duration<double>(std::chrono::steady_clock::now() - signalled).count();
  e.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::getline(std::ifstream(err_file), e.err, '\0');
  return e;
}

// The first SIGINT or SIGTERM cancels a statement that is only reading: the call answers the
// provider's "Operation canceled" at once and nwcall says where it stopped. A write sent the
// same signal while it waits for the database and then runs finishes: it commits and answers.
TEST(Nwcall, AStopSignalCancelsAReadAndLetsAWriteCommit) {
  test::TempDir dir;
  test::ScopedEnv registry("NW_REGISTRY", dir.str() + "/registry");
  test::ScopedEnv eventlog("NW_EVENTLOG", dir.str() + "/eventlog.jsonl");
  const std::string bin = test::BuildDir() + "/bin/";
  ASSERT_TRUE(RegisteredSample(dir, bin));
  test::ScopedEnv app("NW_APP_PATH", dir.str() + "/S");
  // Every document with every other, six times over: far more than minutes of reading.
  const std::string docs = "ABC_doc a, ABC_doc b, ABC_doc c, ABC_doc d, ABC_doc e, ABC_doc f";
  for (int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    const Ended read = RunSignalled({bin + "nwcall", "--json", "QuorvixNWBO.BusLogic", "GetRecords",
                                     "select count(*) from " + docs, "conn", "i:0", "s:", "--then", "GetVersion"},
                                    signal, std::chrono::milliseconds(1000));
    EXPECT_EQ(read.status, 128 + signal) << read.err;
    EXPECT_LT(read.seconds_after_signal, 5.0);
    const json answer = json::parse(read.out);
    EXPECT_EQ(answer["result"], (json{{"type", "Object"}, {"class", "Nothing"}}));
    EXPECT_NE(answer["args"][3]["value"].get<std::string>().find("-2147217842"), std::string::npos) << read.out;
    EXPECT_NE(answer["args"][3]["value"].get<std::string>().find("GetRecords:Operation canceled"), std::string::npos)
        << read.out;
    EXPECT_NE(read.err.find("nwcall: stopped by " + std::string(signal == SIGINT ? "SIGINT" : "SIGTERM") +
                            " after call 1 of 2 (GetRecords), whose read under way was canceled; 1 call(s) not made\n"),
              std::string::npos)
        << read.err;
  }

  // The write waits behind a writer that holds the database past the signal, then reads
  // thousands of rows to decide what it writes.
  sqlite3* holder = nullptr;
  ASSERT_EQ(sqlite3_open((dir.str() + "/S/data/quorvix4.sqlite").c_str(), &holder), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  const Ended write = RunSignalled(
      {bin + "nwcall", "--json", "QuorvixNWBO.BusLogic", "GetRecords",
       "update std_space set space_floor = '7' where (select count(*) from ABC_doc a, ABC_doc b, ABC_doc c) > 0", "conn",
       "i:0", "s:"},
      SIGINT, std::chrono::milliseconds(1000), [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr);
      });
  sqlite3_close(holder);
  EXPECT_EQ(write.status, 128 + SIGINT) << write.err;
  const json answer = json::parse(write.out);
  EXPECT_EQ(answer["args"][3], String("")) << write.out;
  int status = 0;
  const json floors = json::parse(RunCommand(
      bin + "nwcall --json QuorvixNWBO.BusLogic GetRecords \"select distinct space_floor from std_space\" conn i:0",
      status));
  EXPECT_EQ(floors["result"]["rows"], (json{{String("7   ")}})) << floors;  // CHAR(4)
}

// A chain that leaves its transaction open, stopped by a signal or at its end, says on standard
// error that it was rolled back, and its update is not kept. Reads inside the transaction run
// to their end, so a stop cancels none and says none was canceled.
TEST(Nwcall, AChainSaysItsOpenTransactionWasRolledBack) {
  test::TempDir dir;
  test::ScopedEnv registry("NW_REGISTRY", dir.str() + "/registry");
  test::ScopedEnv eventlog("NW_EVENTLOG", dir.str() + "/eventlog.jsonl");
  const std::string bin = test::BuildDir() + "/bin/";
  ASSERT_TRUE(RegisteredSample(dir, bin));
  int status = 0;
  RunCommand(bin + "nwregistry create " + dir.str() + "/O --engine O >/dev/null", status);
  ASSERT_EQ(status, 0);
  const std::string rolled_back = "nwcall: the open transaction was rolled back\n";
  const std::string floors = "select distinct space_floor from std_space";
  for (const char* engine : {"S", "O"}) {
    SCOPED_TRACE(engine);
    test::ScopedEnv app("NW_APP_PATH", dir.str() + "/" + engine);
    const std::string connection = json::parse(RunCommand(
        bin + "nwcall --json QuorvixNWBO.BusLogic GetConnectionString", status))["result"]["value"];
    auto floor = [&] {
      return json::parse(RunCommand(bin + "nwcall --json QuorvixNWBO.BusLogic GetRecords \"" + floors + "\" conn i:0",
                                    status))["result"]["rows"];
    };
    const json kept = floor();
    auto chain = [&](const std::string& value, int reads, bool commit) {
      std::vector<std::string> args = {bin + "nwcall", "--json", "ADODB.Connection", "Open", "s:" + connection,
                                       "--then", "BeginTrans", "--then", "Execute",
                                       "s:update std_space set space_floor = '" + value + "'"};
      for (int i = 0; i < reads; ++i) {
        args.insert(args.end(), {"--then", "Execute", "s:select count(*) from ABC_doc a, ABC_doc b, std_space"});
      }
      if (commit) args.insert(args.end(), {"--then", "CommitTrans"});
      return args;
    };

    // Stopped during the reads that follow the update: the read under way ends, no other starts.
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
      SCOPED_TRACE(signal);
      test::TempDir run;
      int out = -1;
      const pid_t child = Start(chain("8", 5000, true), out, run.str() + "/stderr");
      ASSERT_GE(child, 0);
      const std::string text = OutputSignalledAfter(child, out, 4, signal);
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
      EXPECT_EQ(WEXITSTATUS(status), 128 + signal);
      const std::vector<json> lines = JsonLines(text);
      ASSERT_GE(lines.size(), 4u);
      EXPECT_LT(lines.size(), 5003u) << "the chain ran to its end";
      for (size_t i = 3; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i]["result"]["type"], "Recordset") << lines[i].dump().substr(0, 200);
      }
      std::string err;
      std::getline(std::ifstream(run.str() + "/stderr"), err, '\0');
      EXPECT_NE(err.find(" after call " + std::to_string(lines.size()) + " of 5004 (Execute); "), std::string::npos)
          << err;
      EXPECT_EQ(err.find("canceled"), std::string::npos) << err;
      EXPECT_TRUE(err.ends_with(rolled_back)) << err;
      EXPECT_EQ(floor(), kept);
    }

    // A chain that ends with its transaction open; one that commits says nothing of it.
    const struct {
      bool commit;
      std::string err;
      bool changed;
    } ends[] = {{false, rolled_back, false}, {true, "", true}};
    for (const auto& c : ends) {
      SCOPED_TRACE(c.commit);
      const std::string args = [&] {
        std::string line;
        for (const std::string& a : chain("9", 1, c.commit)) line += "'" + a + "' ";
        return line;
      }();
      const std::string err_file = dir.str() + "/stderr";
      RunCommand(args + "2>" + err_file + " >/dev/null", status);
      EXPECT_EQ(status, 0);
      std::string err;
      std::getline(std::ifstream(err_file), err, '\0');
      EXPECT_EQ(err, c.err);
      EXPECT_EQ(floor() != kept, c.changed) << floor();
    }
  }
}

// ref:K.N: a later call takes what an earlier one left; a reference that names no earlier call
// or an argument it does not have stops the run before any call.
TEST(Nwcall, ReferencesHandOnWhatAnEarlierCallLeft) {
  test::TempDir dir;
  test::ScopedEnv registry("NW_REGISTRY", dir.str() + "/registry");
  const std::string bin = test::BuildDir() + "/bin/";
  int status = 0;
  ASSERT_TRUE(RegisteredSample(dir, bin));
  test::ScopedEnv app("NW_APP_PATH", dir.str() + "/S");

  // Argument 1 of call 1 as padded by it, the length of the previous call, and a result.
  std::vector<json> lines = JsonLines(RunCommand(bin +
                                                     "nwcall --json QuorvixNWBO.BusLogic ADOBinary AB i:4 --then "
                                                     "ADOBinary ref:1.1 ref:-1.2 --then Base64encode ref:-2.0",
                                                 status));
  ASSERT_EQ(status, 0);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1]["args"][0], String("AB  "));
  EXPECT_EQ(lines[1]["args"][1], (json{{"type", "Integer"}, {"value", 4}}));
  EXPECT_EQ(lines[1]["result"], String("0x41422020 "));
  EXPECT_EQ(lines[2]["args"][0], String("0x41422020 "));

  // A document search paged to its end in one run: 00001234 and 00001235, then 00001244 after
  // the stale 00001238.
  const std::string criteria =
      R"('arr:["*ALL","*ALL","*ALL"," "," "," "," "," "," "," "," "," "," "," "," "," "," ",0,0]')";
  lines = JsonLines(RunCommand(
      bin + "nwcall --json QuorvixNWBO.clsZELOLE CheckSignOn empty empty empty empty"
            " --then SetDirectory 'data\\main' ABC empty empty"
            " --then GetDocTextEstimate TAX QUOTED OR '' '' OR i:0 i:0 empty empty empty"
            " --then GetDocSearchResults i:2 empty MAINREG " + criteria +
            " empty empty empty empty empty empty empty empty"
            " --then DOC_Fill_Up ref:4.9 i:2 empty MAINREG ref:4.4 ref:4.10 empty empty empty empty empty empty empty"
            " --then CheckSignOff ref:1.2 empty empty",
      status));
  ASSERT_EQ(status, 0);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[3]["args"][8]["type"], "Long");
  EXPECT_EQ(lines[4]["args"][0], (json{{"type", "Long"}, {"value", 0}}));  // the cursor at the end
  EXPECT_EQ(lines[4]["args"][9], lines[3]["args"][8]);  // vntPrevPage
  EXPECT_EQ(lines[4]["args"][10], (json{{"type", "Integer"}, {"value", -1}}));
  EXPECT_EQ(lines[4]["args"][6], (json{{"type", "Integer"}, {"value", 1}}));  // rows
  EXPECT_EQ(lines[4]["args"][7], (json{{"type", "Integer"}, {"value", 1}}));  // the stale one
  EXPECT_EQ(lines[4]["args"][11], (json{{"type", "Boolean"}, {"value", true}}));
  EXPECT_EQ(lines[5]["args"][1], (json{{"type", "Boolean"}, {"value", true}}));

  for (const char* bad : {"ref:2.1", "ref:3.1", "ref:-2.1", "ref:0.1", "ref:1.3", "ref:1", "ref:x.1", "ref:1.-1"}) {
    SCOPED_TRACE(bad);
    std::string out = RunCommand(bin + "nwcall --json QuorvixNWBO.BusLogic ADOBinary AB i:4 --then ADOBinary " +
                                     bad + " i:2 2>/dev/null",
                                 status);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(out, "");  // not even the first call ran
  }
}

// A password is stored as typed or refused: an argument holding a character the code page lacks
// is a usage error before any call, naming the argument and the character; the account keeps
// its password.
TEST(Nwcall, RefusesAnArgumentTheCodePageCannotHold) {
  test::TempDir dir;
  test::ScopedEnv registry("NW_REGISTRY", dir.str() + "/registry");
  test::ScopedEnv eventlog("NW_EVENTLOG", dir.str() + "/eventlog.jsonl");
  const std::string bin = test::BuildDir() + "/bin/";
  int status = 0;
  RunCommand(bin + "nwcall --register " + test::BuildDir() + "/lib/libcalvexinary.so", status);
  ASSERT_EQ(status, 0);
  const std::string letters = "\xC4\x80\xC4\x82\xC4\x84\xC4\x86\xC4\x88\xC4\x8A\xC4\x8C";  // ĀĂĄĆĈĊČ
  for (const char* engine : {"S", "O"}) {
    SCOPED_TRACE(engine);
    const std::string root = dir.str() + "/" + engine;
    RunCommand(bin + "nwregistry create " + root + " --engine " + engine + " >/dev/null", status);
    ASSERT_EQ(status, 0);
    test::ScopedEnv app("NW_APP_PATH", root);
    const std::string change = bin + "nwcall QuorvixNWBO.clsZELOLE NWChangePassword GUEST Guest1 ";
    std::string out = RunCommand(change + "'" + letters + "' '" + letters + "' empty 2>&1", status);
    EXPECT_EQ(status, 2) << out;
    EXPECT_EQ(out.rfind("nwcall: argument 3 of NWChangePassword: U+0100 (\xC4\x80) is not in the Windows-1252 code "
                        "page",
                        0),
              0u)
        << out;
    EXPECT_EQ(out.find("result:"), std::string::npos) << out;
    out = RunCommand(change + "Changed2 Changed2 empty 2>&1", status);
    EXPECT_NE(out.find("result: Boolean True"), std::string::npos) << out;
  }
}

// What a failing call says names its cause: the setting left out, the library that did not load,
// the argument that does not read; a usage error exits 2, an error of the component 3. A library
// registered by a relative path is found from any folder.
TEST(Nwcall, ErrorsNameTheirCause) {
  namespace fs = std::filesystem;
  test::TempDir dir;
  const std::string registry = dir.str() + "/registry";
  const std::string bin = test::BuildDir() + "/bin/";
  int status = 0;
  RunCommand("cd " + test::BuildDir() + " && NW_REGISTRY=" + registry + " bin/nwcall --register lib/libcalvexinary.so",
             status);
  ASSERT_EQ(status, 0);
  std::string entries;
  std::getline(std::ifstream(registry), entries, '\0');
  const std::string library = fs::absolute(test::BuildDir() + "/lib/libcalvexinary.so").lexically_normal().string();
  EXPECT_NE(entries.find('\t' + library + '\n'), std::string::npos) << entries;
  // The same entries with the library gone.
  std::string moved = entries;
  for (size_t at; (at = moved.find(library)) != std::string::npos;) moved.replace(at, library.size(), dir.str() + "/gone.so");
  std::ofstream(dir.str() + "/moved") << moved;
  std::ofstream(dir.str() + "/map.ini") << "[DataSources]\nquorvix4=gone.sqlite\n";
  const std::string library_dir = fs::path(library).parent_path().string();
  RunCommand("NW_REGISTRY=" + registry + " " + bin + "nwregistry create " + dir.str() + "/S --engine S >/dev/null", status);
  ASSERT_EQ(status, 0);

  struct Case {
    const char* unset;  // a setting left out
    std::string set;    // one set otherwise
    std::string call;
    int status;
    std::string says;
  };
  const Case cases[] = {
      {"", "", "GetVersion", 0, "String \"5.0.0I\""},
      {"NW_REGISTRY", "", "GetVersion", 3,
       "error 429 (CreateObject): ActiveX component can't create object: QuorvixNWBO.BusLogic is not registered in " +
           dir.str() + "/.config/quorvixnw/registry, which does not exist (NW_REGISTRY is not set)"},
      {"", "NW_REGISTRY=" + dir.str() + "/registyr", "GetVersion", 3,
       "QuorvixNWBO.BusLogic is not registered in " + dir.str() +
           "/registyr, which does not exist\nnwcall: register the component first"},
      // A file that is there but names no such ProgID is not said to be missing.
      {"", "NW_REGISTRY=" + dir.str() + "/map.ini", "GetVersion", 3,
       "QuorvixNWBO.BusLogic is not registered in " + dir.str() + "/map.ini\nnwcall: register the component first"},
      {"", "NW_REGISTRY=" + dir.str() + "/moved", "GetVersion", 3,
       "error 429 (CreateObject): ActiveX component can't create object: cannot load the registered library " +
           dir.str() + "/gone.so ("},
      // Without NW_APP_PATH no setup record chose a provider: none is named.
      {"NW_APP_PATH", "", "GetRecords 'select 1' conn i:0", 3,
       "error -2147467259 (ADODB.Connection): Cannot open the data source 'quorvix4': " + library_dir +
           " is no component directory: it has no data folder (NW_APP_PATH is not set: the component directory is "
           "the library's folder; make one with nwregistry create DIR and set NW_APP_PATH=DIR)"},
      {"", "NW_APP_PATH=" + dir.str() + "/none", "GetRecords 'select 1' conn i:0", 3,
       "Cannot open the data source 'quorvix4': the component directory " + dir.str() + "/none does not exist"},
      {"", "NW_APP_PATH=" + dir.str(), "GetRecords 'select 1' conn i:0", 3,
       "Cannot open the data source 'quorvix4': " + dir.str() + " is no component directory: it has no data folder"},
      {"", "NW_DATASOURCES=" + dir.str() + "/typo.ini", "GetRecords 'select 1' conn i:0", 3,
       "Cannot open the data source 'quorvix4': NW_DATASOURCES names " + dir.str() + "/typo.ini, which does not exist"},
      {"", "NW_DATASOURCES=" + dir.str() + "/map.ini", "GetRecords 'select 1' conn i:0", 3,
       "Cannot open the data source 'quorvix4': the file " + dir.str() + "/gone.sqlite that " + dir.str() +
           "/map.ini maps it to does not exist"},
      // A relative NW_APP_PATH answers absolute paths.
      {"", "NW_APP_PATH=S", "AppPath", 0, "result: String \"" + dir.str() + "/S\\\""},
      {"", "", "NoSuchMethod", 3,
       "error -2147352570 (BusLogic): Unknown name.\nnwcall: BusLogic has no member NoSuchMethod (nwcall --list "
       "QuorvixNWBO.BusLogic lists them)\n"},
      {"", "", "GetVersion i:1", 3,
       "error 450: Wrong number of arguments or invalid property assignment\nnwcall: GetVersion takes 0 "
       "arguments (1 given)\n"},
      {"", "", "Base64encode", 3, "error 449: Argument not optional\nnwcall: Base64encode takes 1 argument (0 given)\n"},
      // A type mismatch in the conversion of an argument names the argument, in a chain the call.
      {"", "", "GetVersion --then GetSpaceRecord x i:1 --then GetVersion", 3,
       "error 13: Type mismatch\nnwcall: argument 2 of GetSpaceRecord (call 2 of 3) takes an object (conn, or ref: "
       "to one), not Integer 1\n"},
      {"", "", "GetVersion --then ADOBinary AB s:x", 3,
       "nwcall: argument 2 of ADOBinary (call 2 of 2) takes an Integer (i:N), not String \"x\"\n"},
      {"", "", "GetVersion --then GetSpaceRecord x", 3,
       "nwcall: GetSpaceRecord (call 2 of 2) takes 3 arguments, 1 of them optional (1 given)"},
      {"NW_REGISTRY", "", "GetVersion", 3, "\nnwcall: register the component first: nwcall --register LIBRARY"},
      {"", "NW_APP_PATH=" + dir.str() + "/map.ini", "GetRecords 'select 1' conn i:0", 3,
       "Cannot open the data source 'quorvix4': the component directory " + dir.str() +
           "/map.ini is a file, not a folder"},
      {"", "", "generateCheckInFileName a b c d e f g h i j", 3,
       "nwcall: generateCheckInFileName takes 9 arguments, 1 of them optional (10 given)\n"},
      // Text output shows control characters as --json writes them.
      {"", "", "HexToStr 00410042", 0, "result: String \"\\u0000A\\u0000B\"\n"},
      {"", "", "ADOBinary AB i:abc", 2, "nwcall: argument 2 of ADOBinary: Not a whole number in range: abc\nusage:"},
      {"", "", "ADOBinary AB l:99999999999", 2, "Not a whole number in range: 99999999999\nusage:"},
      {"", "", "ADODate2 date:2003-13", 2, "argument 1 of ADODate2: date: takes YYYY-MM-DD[THH:MM:SS]\nusage:"},
      {"", "", "ADODate2 date:2003-13-45", 2,
       "argument 1 of ADODate2: date: takes YYYY-MM-DD[THH:MM:SS], a day of the years 100 to 9999: 2003-13-45\n"},
      {"", "", "GetVersion --then Base64encode b:maybe", 2, "argument 1 of Base64encode: b: takes true or false\nusage:"},
      {"", "", "StrToHex 'arr:[1,'", 2, "arr: needs a JSON list\nusage:"},
      {"", "", "StrToHex d:x", 2, "Not a number: x\nusage:"},
      // Invalid UTF-8 is read strictly: an overlong NUL or line break is no character but a "?".
      {"", "", "StrToHex \"$(printf 'A\\300\\200B\\300\\212C')\"", 0, "result: String \"0x413F3F423F3F43 \""},
      // A character the code page lacks, also from a list's escape, would reach the call as "?".
      {"", "", "StrToHex 'arr:[\"\\u0100\"]'", 2,
       "nwcall: argument 1 of StrToHex: U+0100 (\xC4\x80) is not in the Windows-1252 code page"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.unset) + " " + c.set + " " + c.call);
    std::string settings = "HOME=" + dir.str() + " NW_EVENTLOG=" + dir.str() + "/eventlog";
    for (const auto& [name, value] : {std::pair<std::string, std::string>{"NW_REGISTRY", registry},
                                      {"NW_APP_PATH", dir.str() + "/S"}})
      if (name != c.unset) settings += " " + name + "=" + value;
    std::string out = RunCommand("cd " + dir.str() + " && env -u XDG_CONFIG_HOME -u NW_REGISTRY -u NW_APP_PATH " +
                                     settings + " " + c.set + " " + bin + "nwcall QuorvixNWBO.BusLogic " + c.call + " 2>&1",
                                 status);
    EXPECT_EQ(status, c.status) << out;
    EXPECT_NE(out.find(c.says), std::string::npos) << out;
  }

  // A bare library name is taken from the working folder, not from the loader's search path.
  const std::string bare = dir.str() + "/bare";
  RunCommand("cd " + test::BuildDir() + "/lib && NW_REGISTRY=" + bare + " " + bin + "nwcall --register libcalvexinary.so",
             status);
  ASSERT_EQ(status, 0);
  std::getline(std::ifstream(bare), entries, '\0');
  EXPECT_NE(entries.find('\t' + library + '\n'), std::string::npos) << entries;

  // A path with a line break would forge lines of the registration file: refused, nothing written.
  std::string out = RunCommand("NW_REGISTRY=" + bare + " " + bin + "nwcall --register \"$(printf '" + dir.str() +
                                   "/a\\nQuorvixNWBO.X\\t{00000000-0000-0000-0000-000000000000}\\t/x.so')\" 2>&1",
                               status);
  EXPECT_EQ(status, 3);
  EXPECT_EQ(out.rfind("error 52 (register): Cannot register " + dir.str() + "/a\\nQuorvixNWBO.X", 0), 0u) << out;
  EXPECT_NE(out.find("/x.so: a line break cannot stand in the registration file\n"), std::string::npos) << out;
  std::string after;
  std::getline(std::ifstream(bare), after, '\0');
  EXPECT_EQ(after, entries);

  // --help answers on standard output, naming the settings and the exit statuses.
  std::string help = RunCommand(bin + "nwcall --help 2>/dev/null", status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(help.rfind("usage: nwcall", 0), 0u) << help;
  for (const char* named : {"NW_REGISTRY", "NW_APP_PATH", "exit: 0 done; 2 a usage error"})
    EXPECT_NE(help.find(named), std::string::npos) << named;

  // A command line of the wrong shape names the word it stumbled on.
  struct Usage {
    std::string line;
    std::string says;
  };
  for (const Usage& u : {Usage{"nwcall --jsn QuorvixNWBO.BusLogic GetVersion", "nwcall: unknown option --jsn\nusage:"},
                         Usage{"nwcall --list", "nwcall: --list takes one PROGID\nusage:"},
                         Usage{"nwcall QuorvixNWBO.BusLogic", "nwcall: a METHOD is needed after QuorvixNWBO.BusLogic"},
                         Usage{"nwregistry make x", "nwregistry: unknown command make\nusage:"},
                         Usage{"nwregistry keys", "nwregistry: keys takes one DIR\nusage:"}}) {
    const std::string out = RunCommand(bin + u.line + " 2>&1", status);
    EXPECT_EQ(status, 2) << u.line;
    EXPECT_NE(out.find(u.says), std::string::npos) << out;
  }

  // keys on a folder that cannot be the registry it asks for says what it is instead.
  fs::create_directories(dir.str() + "/empty");
  for (const Usage& u : {Usage{"none", "nwregistry: " + dir.str() + "/none does not exist\n"},
                         Usage{"map.ini", "nwregistry: " + dir.str() + "/map.ini is not a directory\n"},
                         Usage{"empty", "nwregistry: " + dir.str() + "/empty holds no setup record\n"}}) {
    const std::string out = RunCommand(bin + "nwregistry keys " + dir.str() + "/" + u.line + " 2>&1", status);
    EXPECT_EQ(status, 1) << u.line;
    EXPECT_EQ(out, u.says);
  }
}

}  // namespace
}  // namespace nw
