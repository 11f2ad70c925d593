// The host's file facts and the file steps of a stored file: moves that never replace, whole
// paths of folders, and the sweep of stale copies.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>

#include "automation/activation.h"
#include "automation/dates.h"
#include "automation/temporary_name.h"
#include "calvexinary/error.h"
#include "platform/host/files.h"
#include "platform/host/made_folders.h"
#include "platform/host/paths.h"
#include "platform/host/settings.h"
#include "support/descriptors.h"
#include "support/temp_dir.h"
#include "support/error_number.h"

namespace nw::host {
namespace {

using test::ErrorNumberOf;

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

// A process out of file descriptors is told so (error 67), not that a file is missing or
// empty: the settings file, a copy, and the registration file of activation.
TEST(Files, OpensWithoutDescriptorsSaySo) {
  test::TempDir dir;
  std::ofstream(dir.path() / "setup.ini") << "[ISYSSettings]\nISYSIndexDirectory=D:\\isys\n";
  std::ofstream(dir.path() / "registry") << "A.B\t{00000000-0000-0000-0000-000000000001}\t/nowhere.so\n";
  test::ScopedEnv registry("NW_REGISTRY", dir.str() + "/registry");
  const std::string ini = dir.str() + "\\setup.ini";
  const std::pair<const char*, std::function<void()>> opens[] = {
      {"settings", [&] { GetPrivateProfileString("ISYSSettings", "ISYSIndexDirectory", "none", 128, ini); }},
      {"copy", [&] { CopyFile(ini, dir.str() + "\\copy.ini"); }},
      {"activation", [] { CreateObject("A.B"); }},
  };
  EXPECT_EQ(GetPrivateProfileString("ISYSSettings", "ISYSIndexDirectory", "none", 128, ini), "D:\\isys");
  for (const auto& [label, open] : opens) {
    int32_t number = 0;
    std::string description;
    {
      test::NoFreeDescriptors none;
      try {
        open();
      } catch (const ComError& e) {
        number = e.number();
        description = e.description();
      }
    }
    EXPECT_EQ(number, kErrTooManyFiles) << label;
    EXPECT_EQ(description, "Too many files: the process has run out of file descriptors") << label;
  }
}

std::string Read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A name given without replacing: the second mover of a name is refused and keeps its file.
TEST(Files, MoveWithoutReplacingAndWholePathsOfFolders) {
  test::TempDir dir;
  std::ofstream(dir.path() / "first.tmp") << "first";
  std::ofstream(dir.path() / "second.tmp") << "second";
  EXPECT_TRUE(MoveFileNoReplace(dir.str() + "\\first.tmp", dir.str() + "\\NAME.DOC"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "first.tmp"));
  EXPECT_FALSE(MoveFileNoReplace(dir.str() + "\\second.tmp", dir.str() + "\\NAME.DOC"));
  EXPECT_EQ(Read(dir.path() / "NAME.DOC"), "first");
  EXPECT_EQ(Read(dir.path() / "second.tmp"), "second");
  try {
    MoveFileNoReplace(dir.str() + "\\missing.tmp", dir.str() + "\\OTHER.DOC");
    ADD_FAILURE();
  } catch (const ComError& e) {
    EXPECT_EQ(e.number(), kErrFileNotFound);
  }

  EXPECT_EQ(MadeFolders(dir.str() + "\\a\\b/c").size(), 3u);
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "a/b/c"));
  EXPECT_EQ(MadeFolders(dir.str() + "\\a\\b").size(), 0u);  // there already
  try {
    MadeFolders(dir.str() + "\\NAME.DOC\\below");
    ADD_FAILURE();
  } catch (const ComError& e) {
    EXPECT_EQ(e.number(), kErrFileAlreadyExists);
  }
}

// A rename or a move that fails says why, as the other file steps do: a name too long is 52,
// not a refusal (70); and a name too long is known before anything is written under it.
TEST(Files, FailedRenamesAndMovesSayWhy) {
  test::TempDir dir;
  std::ofstream(dir.path() / "from.tmp") << "from";
  std::filesystem::create_directory(dir.path() / "folder");
  const std::string from = dir.str() + "\\from.tmp";
  const std::string too_long = dir.str() + "\\" + std::string(kNameLimit + 1, 'n');
  struct Case {
    std::string from, to;
    int32_t number;
  };
  const Case cases[] = {
      {from, too_long, kErrBadFileNameOrNumber},
      {dir.str() + "\\missing.tmp", dir.str() + "\\to.tmp", kErrFileNotFound},
      {from, dir.str() + "\\from.tmp\\below", kErrPathNotFound},  // a file is no folder
      {from, dir.str() + "\\folder", kErrPermissionDenied},
  };
  for (const Case& c : cases) {
    for (const bool move : {false, true}) {
      SCOPED_TRACE(c.to + (move ? " (move)" : " (rename)"));
      const int32_t number = ErrorNumberOf([&] {
        if (move) MoveFileNoReplace(c.from, c.to);
        else RenameFile(c.from, c.to);
      });
      // link() onto a folder finds the name taken: a move answers false, which is no error.
      EXPECT_EQ(number, move && c.to.ends_with("folder") ? 0 : c.number);
    }
  }
  EXPECT_EQ(Read(dir.path() / "from.tmp"), "from");
  EXPECT_EQ(ErrorNumberOf([&] { CheckNameFits(too_long); }), kErrBadFileNameOrNumber);
  EXPECT_EQ(ErrorNumberOf([&] { CheckNameFits(too_long.substr(0, too_long.size() - 1)); }), 0);
}

// A copy onto a name near the limit of a folder entry: its temporary name stays within it, and
// only the copy is left.
TEST(Files, CopyOntoALongNameAndTemporaryNames) {
  test::TempDir dir;
  std::ofstream(dir.path() / "source.doc") << "contents";
  for (const size_t length : {size_t{241}, size_t{250}, kNameLimit}) {
    const std::string name(length, 'n');
    CopyFile(dir.str() + "\\source.doc", dir.str() + "\\" + name);
    EXPECT_EQ(Read(dir.path() / name), "contents") << length;
    std::filesystem::remove(dir.path() / name);
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);
}

// A copy keeps the source's mode bits as far as the caller's umask allows, as cp does: nothing
// it makes is open to more than the umask lets it, and a set-user-id bit is not copied.
TEST(Files, CopyKeepsTheSourcesBitsLessTheUmask) {
  struct Case {
    mode_t source, umask, copy;
  };
  test::TempDir dir;
  for (const Case& c : {Case{0664, 077, 0600}, Case{0444, 022, 0444}, Case{04755, 0, 0755}}) {
    const std::filesystem::path source = dir.path() / "source.doc", copy = dir.path() / "copy.doc";
    std::filesystem::remove(copy);
    std::ofstream(source) << "contents";
    ASSERT_EQ(::chmod(source.c_str(), c.source), 0);
    const mode_t old = ::umask(c.umask);
    CopyFile(source.string(), copy.string());
    ::umask(old);
    struct stat st {};
    ASSERT_EQ(::stat(copy.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.copy) << std::oct << c.source << " under " << c.umask;
    std::filesystem::remove(source);
  }
}

// What a fetch made for a file is removed by the handles it was made under: a made folder
// swapped for a link to another user's keeps the other's, and one moved away is still found.
TEST(Files, MadeFoldersRemoveOnlyWhatTheyMade) {
  test::TempDir dir;
  const std::filesystem::path top = dir.path();
  MadeFolders made(dir.str() + "/new/deeper");
  ASSERT_EQ(made.size(), 2u);
  std::filesystem::rename(top / "new", top / "moved");
  std::filesystem::create_directories(top / "victim/deeper");
  std::filesystem::create_directory_symlink(top / "victim", top / "new");
  made.RemoveEmpty();
  EXPECT_TRUE(std::filesystem::is_directory(top / "victim/deeper"));
  EXPECT_TRUE(std::filesystem::is_symlink(top / "new"));
  EXPECT_FALSE(std::filesystem::exists(top / "moved/deeper"));
  EXPECT_TRUE(std::filesystem::is_directory(top / "moved"));  // no longer where it was made

  // A folder someone filled meanwhile stays.
  MadeFolders filled(dir.str() + "/a/b");
  std::ofstream(top / "a/b/theirs") << "theirs";
  filled.RemoveEmpty();
  EXPECT_TRUE(std::filesystem::exists(top / "a/b/theirs"));
}

}  // namespace
}  // namespace nw::host
