// A component folder whose name holds letters beyond ASCII (its Linux name is UTF-8, or bytes
// that are not): the answers name it once, in the product's code page, and the files under it
// are found, even when the code page lacks a letter of it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "attachments/attachments_fixture.h"
#include "calvexinary/zelole.h"
#include "component/host_services.h"
#include "tools/sample_registry.h"

namespace nw {
namespace {

namespace fs = std::filesystem;

struct FolderCase {
  const char* linux_name;  // UTF-8
  const char* text;        // as the answers give it
};

const FolderCase kFolders[] = {
    {"my reg \xC3\xBC", "my reg \xFC"},  // ü
    {"reg \xC4\x9F", "reg ?"},           // ğ, which Windows-1252 lacks
    // Names that are no UTF-8: each invalid sequence a "?", never another path or lost letters.
    {"a\xC0\xAF" "b", "a??b"},                 // an overlong "/"
    {"donn\xE9" "es-comp", "donn?es-comp"},  // a Latin-1 byte
};

class NonAsciiComponentFolder : public ::testing::TestWithParam<char> {};

TEST_P(NonAsciiComponentFolder, AnswersNameItOnceAndItsFilesAreFound) {
  for (const FolderCase& c : kFolders) {
    test::SampleRegistry reg(GetParam(), "", c.linux_name);
    const std::string dir = reg.dir();
    const std::string text = dir.substr(0, dir.size() - std::string(c.linux_name).size()) + c.text;
    EXPECT_EQ(reg.bus().AppPath(), text + "\\") << c.text;

    // The archive has no FTP store: the stored file comes from its image store in the folder.
    test::WriteAll(fs::path(dir) / "images3/00000001/00000001.DOC", "stored");
    EXPECT_EQ(reg.bus().copySecureAttachment("\\00000001\\00000001.DOC", text + "/fetched/x.doc", "ARC"),
              "True," + text + "\\images3\\00000001\\00000001.DOC," + text + "/fetched/x.doc")
        << c.text;
    EXPECT_EQ(test::ReadAll(fs::path(dir) / "fetched/x.doc"), "stored") << c.text;

    // The settings file is found in it (the setup record was, for the fixture's connection).
    EXPECT_EQ(GetSetupIniPath(), text + "\\setupNW.ini") << c.text;

    // The record files in it are reached: the sign-on's user lookup and a database directory.
    clsZELOLE z;
    Variant none, handle, success, message;
    z.CheckSignOn(none, handle, success, message);
    EXPECT_EQ(success, Variant(true)) << c.text;
    Variant user{std::string(tools::sample::kUserWithIds)}, password, codes, names, levels, count, ao;
    z.GetUserAccessDetails(user, password, codes, names, levels, count, ao, success, message);
    EXPECT_EQ(success, Variant(true)) << c.text << ": " << CStr(message);
    Variant folder{std::string(tools::sample::kMainDbDir)}, prefix{std::string(tools::sample::kMainPrefix)}, ok, why;
    z.SetDirectory(folder, prefix, ok, why);
    EXPECT_EQ(ok, Variant(true)) << c.text << ": " << CStr(why);
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, NonAsciiComponentFolder, ::testing::Values('S', 'O'), test::EngineName);

}  // namespace
}  // namespace nw
