#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "support/temp_dir.h"

namespace nw {
namespace {

using nlohmann::json;

std::string RunCommand(const std::string& cmd, int& status) {
  std::string out;
  FILE* p = ::popen(cmd.c_str(), "r");
  std::array<char, 4096> buf;
  while (size_t n = std::fread(buf.data(), 1, buf.size(), p)) out.append(buf.data(), n);
  status = WEXITSTATUS(::pclose(p));
  return out;
}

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

// A process that finished, by its own end or by releasing its last object, leaves each store
// self-contained: every record in the store files themselves.
TEST(Nwcall, FinishedProcessesLeaveEveryRecordInTheStoreFiles) {
  test::TempDir dir;
  test::ScopedEnv registry("NW_REGISTRY", dir.str() + "/registry");
  const std::string bin = test::BuildDir() + "/bin/";
  int status = 0;
  RunCommand(bin + "nwcall --register " + test::BuildDir() + "/lib/libcalvexinary.so", status);
  ASSERT_EQ(status, 0);
  const std::string root = dir.str() + "/S";
  RunCommand(bin + "nwregistry create " + root + " --engine S >/dev/null", status);
  ASSERT_EQ(status, 0);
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

}  // namespace
}  // namespace nw
