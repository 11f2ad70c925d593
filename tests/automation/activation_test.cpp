#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "automation/activation.h"
#include "automation/registration.h"
#include "support/temp_dir.h"

namespace nw {
namespace {

std::string Library() { return test::BuildDir() + "/lib/libcalvexinary.so"; }

std::vector<std::string> ReadLines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);)
    if (!l.empty()) lines.push_back(l);
  return lines;
}

std::string SourceFile(const char* name) {
  return test::SourceDir() + "/tests/automation/" + name;
}

class Activation : public ::testing::Test {
 protected:
  test::TempDir dir_;
  test::ScopedEnv registry_{"NW_REGISTRY", dir_.str() + "/registry"};
};

TEST_F(Activation, RegistersAndCreatesBothClassesByProgId) {
  EXPECT_THROW(CreateObject("QuorvixNWBO.BusLogic"), ComError);  // not registered yet
  ASSERT_EQ(RegisterServerLibrary(Library(), false), 0);
  auto reg = FindRegistration("quorvixnwbo.buslogic");
  ASSERT_TRUE(reg);
  EXPECT_EQ(GuidToString(reg->clsid), "{BE2BD51B-73BD-4165-96FD-4E468C0A3A2E}");
  EXPECT_EQ(GuidToString(FindRegistration("QuorvixNWBO.clsZELOLE")->clsid),
            "{806EB22A-D91F-4A44-BDB1-3068E863B4DF}");

  ObjectPtr bus = CreateObject("QuorvixNWBO.BusLogic");
  std::vector<Variant> none;
  EXPECT_EQ(Call(*bus, "getDatabaseType", none), Variant(int16_t{0}));
  std::vector<Variant> five{Variant(int16_t{5})};
  Call(*bus, "setDatabaseType", five);
  EXPECT_EQ(Call(*bus, "getDatabaseType", none), Variant(int16_t{5}));
  try {
    Call(*bus, "NoSuchMethod", none);
    FAIL();
  } catch (const ComError& e) {
    EXPECT_EQ(e.number(), kErrUnknownName);
  }
  EXPECT_EQ(CreateObject("QuorvixNWBO.clsZELOLE")->className(), "clsZELOLE");

  ASSERT_EQ(RegisterServerLibrary(Library(), true), 0);
  EXPECT_FALSE(FindRegistration("QuorvixNWBO.BusLogic"));
}

TEST_F(Activation, InterfacesKeepTheirSlotOrder) {
  ASSERT_EQ(RegisterServerLibrary(Library(), false), 0);
  const std::pair<const char*, const char*> classes[] = {{"QuorvixNWBO.BusLogic", "bus_logic_slots.txt"},
                                                         {"QuorvixNWBO.clsZELOLE", "zelole_slots.txt"}};
  for (const auto& [progid, file] : classes) {
    ObjectPtr obj = CreateObject(progid);
    std::vector<std::string> expected = ReadLines(SourceFile(file));
    std::vector<std::string> actual;
    for (const auto& e : obj->methods().entries()) actual.push_back(e.name);
    EXPECT_EQ(actual, expected) << progid;
    EXPECT_EQ(obj->methods().firstSlot(), 7);
  }
}

std::string RunCommand(const std::string& cmd, int& status) {
  std::string out;
  FILE* p = ::popen(cmd.c_str(), "r");
  std::array<char, 4096> buf;
  while (size_t n = std::fread(buf.data(), 1, buf.size(), p)) out.append(buf.data(), n);
  status = WEXITSTATUS(::pclose(p));
  return out;
}

TEST_F(Activation, NwcallAnswersInJson) {
  std::string nwcall = test::BuildDir() + "/bin/nwcall";
  int status = 0;
  RunCommand(nwcall + " --register " + Library(), status);
  ASSERT_EQ(status, 0);

  auto out = nlohmann::json::parse(RunCommand(nwcall + " --json QuorvixNWBO.BusLogic getDatabaseType", status));
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out["result"], (nlohmann::json{{"type", "Integer"}, {"value", 0}}));
  EXPECT_EQ(out["args"], nlohmann::json::array());

  out = nlohmann::json::parse(RunCommand(nwcall + " --json QuorvixNWBO.BusLogic setDatabaseType i:7", status));
  EXPECT_EQ(out["result"]["type"], "Empty");
  EXPECT_EQ(out["args"][0], (nlohmann::json{{"type", "Integer"}, {"value", 7}}));

  out = nlohmann::json::parse(RunCommand(nwcall + " --json QuorvixNWBO.BusLogic NoSuchMethod", status));
  EXPECT_EQ(status, 3);
  EXPECT_EQ(out["error"]["number"], -2147352570);

  // A member this build does not provide answers 445 through dispatch.
  std::istringstream listing(RunCommand(nwcall + " --list QuorvixNWBO.clsZELOLE", status));
  for (std::string line; std::getline(listing, line);) {
    if (line.find("(not available)") == std::string::npos) continue;
    std::string name = line.substr(line.find('\t') + 1);
    name = name.substr(0, name.find('\t'));
    out = nlohmann::json::parse(RunCommand(nwcall + " --json QuorvixNWBO.clsZELOLE " + name, status));
    EXPECT_EQ(status, 3);
    EXPECT_EQ(out["error"]["number"], 445);
    EXPECT_EQ(out["error"]["description"], "Object doesn't support this action");
    break;
  }

  out = nlohmann::json::parse(RunCommand(nwcall + " --json QuorvixNWBO.BusLogic setDatabaseType s:abc", status));
  EXPECT_EQ(out["error"]["number"], 13);
}

}  // namespace
}  // namespace nw
