// The per-thread current location and the host's file operations on relative names.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "calvexinary/error.h"
#include "platform/host/files.h"
#include "platform/host/location.h"
#include "support/temp_dir.h"

namespace nw::host {
namespace {

namespace fs = std::filesystem;

TEST(Location, RelativeNamesFollowTheThreadsLocationOnly) {
  test::TempDir dir;
  fs::create_directories(dir.path() / "sub" / "deeper");
  std::ofstream(dir.path() / "sub" / "file.txt") << "x";
  const std::string cwd = fs::current_path().string();
  const std::string start = CurrentLocation();
  EXPECT_EQ(start, cwd);

  ChangeLocation(dir.str() + "\\sub");
  EXPECT_EQ(CurrentLocation(), (dir.path() / "sub").string());
  EXPECT_TRUE(FileExists("file.txt"));
  EXPECT_TRUE(PathExists("deeper"));
  EXPECT_EQ(AbsolutePathName("deeper\\..\\file.txt"), (dir.path() / "sub" / "file.txt").string());
  EXPECT_EQ(AbsolutePathName(""), (dir.path() / "sub").string());
  EXPECT_EQ(ResolvedLocalPath("D:\\x\\y"), "/x/y");
  // Relative to the location, normalised.
  ChangeLocation("deeper\\..\\deeper");
  EXPECT_EQ(CurrentLocation(), (dir.path() / "sub" / "deeper").string());

  // A folder that does not exist, or a file: 76, and the location stays.
  for (const std::string& bad : {std::string("missing"), dir.str() + "/sub/file.txt", std::string("a\0b", 3)}) {
    try {
      ChangeLocation(bad);
      ADD_FAILURE() << bad;
    } catch (const ComError& e) {
      EXPECT_EQ(e.number(), kErrPathNotFound);
    }
  }
  EXPECT_EQ(CurrentLocation(), (dir.path() / "sub" / "deeper").string());

  // Another thread starts at the process's working directory, which never changed.
  std::string other;
  bool other_sees_file = true;
  std::thread([&] {
    other = CurrentLocation();
    other_sees_file = FileExists("..\\file.txt");
  }).join();
  EXPECT_EQ(other, cwd);
  EXPECT_FALSE(other_sees_file);
  EXPECT_EQ(fs::current_path().string(), cwd);
  ChangeLocation(start);
}

}  // namespace
}  // namespace nw::host
