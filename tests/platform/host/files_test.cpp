// The host's file facts: length and last-write time in the platform's terms.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <utility>

#include "automation/dates.h"
#include "calvexinary/error.h"
#include "platform/host/files.h"
#include "platform/host/paths.h"
#include "support/temp_dir.h"

namespace nw::host {
namespace {

// One look gives what the two separate reads give; a folder or a missing file is 53 to all three.
TEST(Files, LengthAndTimeFromOneLookMatchTheSeparateReads) {
  test::TempDir dir;
  const std::string file = dir.str() + "\\staged.bin";
  std::ofstream(dir.path() / "staged.bin") << "twelve bytes";
  const struct timespec times[2] = {{0, UTIME_OMIT}, {1700000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (dir.path() / "staged.bin").c_str(), times, 0), 0);

  const FileFacts facts = FileLenAndDateTime(file);
  EXPECT_EQ(facts.length, 12);
  EXPECT_EQ(facts.length, FileLen(file));
  EXPECT_EQ(facts.written.serial, FileDateTime(file).serial);
  EXPECT_EQ(facts.written.serial, LocalDate(1700000000).serial);

  for (const std::string& bad : {dir.str() + "\\missing.bin", dir.str()}) {
    SCOPED_TRACE(bad);
    for (auto read : {+[](const std::string& p) { FileLenAndDateTime(p); }, +[](const std::string& p) { FileLen(p); },
                      +[](const std::string& p) { FileDateTime(p); }}) {
      try {
        read(bad);
        ADD_FAILURE();
      } catch (const ComError& e) {
        EXPECT_EQ(e.number(), kErrFileNotFound);
      }
    }
  }
}

// Each part that names nothing as given is found whatever its letter case; from the first part
// that matches nothing on, the path stays as given.
TEST(Files, LocalPathAnyCaseFindsEachPartAsTheFolderHoldsIt) {
  test::TempDir dir;
  std::filesystem::create_directories(dir.path() / "Vestrola/Mail");
  std::ofstream(dir.path() / "Vestrola/Mail/setupNW.ini") << "[x]\n";
  const std::string root = dir.path().string();
  const std::pair<std::string, std::string> cases[] = {
      {dir.str() + "\\Vestrola\\Mail\\setupNW.ini", root + "/Vestrola/Mail/setupNW.ini"},
      {dir.str() + "\\vestrola\\MAIL\\SETUPNW.INI", root + "/Vestrola/Mail/setupNW.ini"},
      {dir.str() + "\\vestrola\\Post\\setupnw.ini", root + "/Vestrola/Post/setupnw.ini"},
      {dir.str() + "\\vestrol\\mail", root + "/vestrol/mail"},
  };
  for (const auto& [given, found] : cases) EXPECT_EQ(LocalPathAnyCase(given), found) << given;
}

}  // namespace
}  // namespace nw::host
