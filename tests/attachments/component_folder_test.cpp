// A component folder whose name holds letters beyond ASCII (its Linux name is UTF-8): the
// answers name it once, in the product's code page, and the files under it are found, even
// when the code page lacks a letter of it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "attachments/attachments_fixture.h"
#include "component/host_services.h"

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
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, NonAsciiComponentFolder, ::testing::Values('S', 'O'), test::EngineName);

}  // namespace
}  // namespace nw
