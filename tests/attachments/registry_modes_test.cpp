// Who may read a registry: one made under the usual umask is its maker's alone, and what the
// component stores in it later stays so; one shared with a group by the README's recipe gets
// stored files and folders that are the group's, whatever the umask of the one who stores them.
// Store roots outside the registry hand nothing to others that the umask keeps from them, and a
// fetched copy is its destination folder's, never the store's.
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "attachments/uploads_fixture.h"

namespace nw {
namespace {

namespace fs = std::filesystem;

class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(old_); }
  ScopedUmask(const ScopedUmask&) = delete;
  ScopedUmask& operator=(const ScopedUmask&) = delete;

 private:
  mode_t old_;
};

// A group this process may hand files to: root may use any, another user one of its own
// (a supplementary one where it has one, to tell it from the group files get anyway).
gid_t SharingGroup() {
  if (::geteuid() == 0) return 47100;
  std::vector<gid_t> groups(static_cast<size_t>(std::max(::getgroups(0, nullptr), 0)));
  groups.resize(static_cast<size_t>(std::max(::getgroups(static_cast<int>(groups.size()), groups.data()), 0)));
  for (gid_t g : groups)
    if (g != ::getegid()) return g;
  return ::getegid();
}

// The README's recipe: the group's, g+rwX, folders set-group-id; the setup records owner-only.
void ShareWithGroup(const fs::path& dir, gid_t group) {
  std::vector<fs::path> entries{dir};
  for (fs::recursive_directory_iterator it(dir), end; it != end; ++it) entries.push_back(it->path());
  for (const fs::path& p : entries) {
    struct stat st {};
    ASSERT_EQ(::lstat(p.c_str(), &st), 0) << p;
    if (S_ISLNK(st.st_mode)) continue;
    ASSERT_EQ(::lchown(p.c_str(), static_cast<uid_t>(-1), group), 0) << p;
    mode_t mode = st.st_mode & 07777;
    mode |= S_ISDIR(st.st_mode) ? (S_IRWXG | S_ISGID) : (S_IRGRP | S_IWGRP | ((st.st_mode & 0111) ? S_IXGRP : 0));
    ASSERT_EQ(::chmod(p.c_str(), mode), 0) << p;
  }
  for (const fs::path& record : {dir / "nwsetup.rec", dir / "data/nwsetup.rec"})
    ASSERT_EQ(::chmod(record.c_str(), 0600), 0) << record;
}

// The entries under dir (dir too) whose mode gives any of bits (its group's and others' by
// default).
std::vector<std::string> OpenToOthers(const fs::path& dir, mode_t bits = 077) {
  std::vector<std::string> open;
  std::vector<fs::path> entries{dir};
  for (fs::recursive_directory_iterator it(dir), end; it != end; ++it) entries.push_back(it->path());
  for (const fs::path& p : entries) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) == 0 && !S_ISLNK(st.st_mode) && (st.st_mode & bits) != 0)
      open.push_back(p.string());
  }
  return open;
}

struct Stored {
  std::string path;  // under the component folder
  mode_t mode;
  gid_t group;
};

Stored Look(const fs::path& dir, const std::string& relative) {
  struct stat st {};
  EXPECT_EQ(::stat((dir / relative).c_str(), &st), 0) << relative;
  return {relative, st.st_mode & 07777, st.st_gid};
}

class RegistryModes : public ::testing::TestWithParam<char> {
 protected:
  // An add to the main database (its image store, under roots/images, turning to a new folder)
  // and one to the second (its secure folder, roots/secure); answers the stored files and the
  // folder they made, named under roots. The registry's own folders by default.
  static std::vector<Stored> StoreTwo(test::SampleRegistry& reg, fs::path roots = {}) {
    const fs::path dir = reg.dir();
    if (roots.empty()) roots = dir;
    else {
      reg.Native("UPDATE std_db SET db_img_dir = '" + (roots / "images").string() + "' WHERE db_prefix = 'ABC'");
      reg.Native("UPDATE XYZ_conf SET conf_part1 = 'Y" + (roots / "secure").string() + "\\X' WHERE conf_key = 'SFT'");
    }
    test::WriteAll(roots / "images/ids", "00000283");  // the next name opens folder 00000002
    std::vector<Stored> stored;
    for (const char* prefix : {"ABC_", "XYZ_"}) {
      test::WriteAll(dir / "VestrolaNW/Tmp/Plan.rev.xls", "plan");
      Variant error;
      EXPECT_EQ(reg.bus().addAttachment("JSMITH", prefix, "Plan", "C:\\Docs\\Plan.rev.xls", "12", "00001234", "", "",
                                        "", reg.conn(), &error),
                "True")
          << prefix << " " << CStr(error);
    }
    fs::remove(dir / "VestrolaNW/Tmp/Plan.rev.xls");  // the client's own file
    for (const char* made : {"images/00000002", "images/00000002/00000001.XLS", "secure/00000001/00000002.XLS"})
      stored.push_back(Look(roots, made));
    return stored;
  }
};

TEST_P(RegistryModes, APrivateRegistryStaysPrivate) {
  const ScopedUmask mask(022);
  test::SampleRegistry reg(GetParam());
  const fs::path dir = reg.dir();
  EXPECT_EQ(Look(dir, "").mode, 0700u);
  EXPECT_EQ(OpenToOthers(dir), std::vector<std::string>{});
  for (const Stored& s : StoreTwo(reg)) EXPECT_EQ(s.mode & 077, 0u) << s.path;
  EXPECT_EQ(OpenToOthers(dir), std::vector<std::string>{});
}

// Both store roots set to folders outside the registry that a plain mkdir made (0755): their
// group's bits are handed on, others get nothing the umask keeps from them.
TEST_P(RegistryModes, StoreRootsOutsideTheRegistryOpenNothingToOthers) {
  test::SampleRegistry reg(GetParam());
  test::TempDir outside;
  for (const fs::path& p : {outside.path(), outside.path() / "images", outside.path() / "secure"}) {
    fs::create_directories(p);
    ASSERT_EQ(::chmod(p.c_str(), 0755), 0) << p;
  }
  const ScopedUmask mask(077);
  for (const Stored& s : StoreTwo(reg, outside.path()))
    EXPECT_EQ(s.mode, s.path.ends_with(".XLS") ? 0640u : 0750u) << s.path;
  for (const char* made : {"images/00000002", "images/owners", "secure/00000001"})
    EXPECT_EQ(OpenToOthers(outside.path() / made, 007), std::vector<std::string>{}) << made;
}

// A shared registry's stored files are the group's; a copy fetched out of it under umask 077 is
// the caller's file under its destination folder's rule, and so is every folder the fetch makes
// for it: in a private folder no one else's, in a folder shared with the group the group's.
TEST_P(RegistryModes, AGroupSharedRegistryStaysTheGroups) {
  const gid_t group = SharingGroup();
  test::SampleRegistry reg(GetParam());
  ShareWithGroup(reg.dir(), group);
  const ScopedUmask mask(077);
  for (const Stored& s : StoreTwo(reg)) {
    EXPECT_EQ(s.group, group) << s.path;
    EXPECT_EQ(s.mode, s.path.ends_with(".XLS") ? 0660u : 02770u) << s.path;
  }

  test::TempDir out;
  const gid_t own = Look(out.path(), "").group;
  if (own == group) GTEST_SKIP() << "no group to share with but this user's own";
  fs::create_directory(out.path() / "private");  // 0700 under the umask, this user's group
  fs::create_directory(out.path() / "shared");
  ASSERT_EQ(::chown((out.path() / "shared").c_str(), static_cast<uid_t>(-1), group), 0);
  ASSERT_EQ(::chmod((out.path() / "shared").c_str(), 02770), 0);
  struct Case {
    const char* folder;
    mode_t file_mode, folder_mode;
    gid_t group;
  };
  for (const Case& c : {Case{"private", 0600, 0700, own}, Case{"shared", 0660, 02770, group}}) {
    const std::string copy = (out.path() / c.folder / "new/deeper/copy.xls").string();
    EXPECT_EQ(reg.bus().copySecureAttachment("\\00000001\\00000002.XLS", copy, "XYZ").rfind("True,", 0), 0u)
        << c.folder;
    const std::pair<const char*, mode_t> made[] = {
        {"new", c.folder_mode}, {"new/deeper", c.folder_mode}, {"new/deeper/copy.xls", c.file_mode}};
    for (const auto& [path, mode] : made) {
      const Stored s = Look(out.path() / c.folder, path);
      EXPECT_EQ(s.mode, mode) << c.folder << " " << path;
      EXPECT_EQ(s.group, c.group) << c.folder << " " << path;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, RegistryModes, ::testing::Values('S', 'O'), test::EngineName);

}  // namespace
}  // namespace nw
