// A component folder whose name holds a letter beyond ASCII (its Linux name is UTF-8): the
// answers name it once, in the product's code page, and the files under it are found.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "attachments/attachments_fixture.h"
#include "automation/encoding.h"
#include "component/host_services.h"

namespace nw {
namespace {

namespace fs = std::filesystem;

class NonAsciiComponentFolder : public ::testing::TestWithParam<char> {
 protected:
  test::SampleRegistry reg_{GetParam(), "", "my reg \xC3\xBC"};  // "my reg ü"
};

TEST_P(NonAsciiComponentFolder, AnswersNameItOnceAndItsFilesAreFound) {
  const std::string text = reg_.dir().substr(0, reg_.dir().size() - 2) + "\xFC";  // ü in Windows-1252
  ASSERT_EQ(Utf8ToCp1252(reg_.dir()), text);
  EXPECT_EQ(reg_.bus().AppPath(), text + "\\");

  // The archive has no FTP store: the stored file comes from its image store under the folder.
  test::WriteAll(fs::path(reg_.dir()) / "images3/00000001/00000001.DOC", "stored");
  const std::string local = (fs::path(reg_.dir()) / "fetched/x.doc").string();
  EXPECT_EQ(reg_.bus().copySecureAttachment("\\00000001\\00000001.DOC", text + "/fetched/x.doc", "ARC"),
            "True," + text + "\\images3\\00000001\\00000001.DOC," + text + "/fetched/x.doc");
  EXPECT_EQ(test::ReadAll(local), "stored");

  // The settings file is found in it (the setup record was, for the fixture's connection).
  EXPECT_EQ(GetSetupIniPath(), text + "\\setupNW.ini");
}

INSTANTIATE_TEST_SUITE_P(Engines, NonAsciiComponentFolder, ::testing::Values('S', 'O'), test::EngineName);

}  // namespace
}  // namespace nw
