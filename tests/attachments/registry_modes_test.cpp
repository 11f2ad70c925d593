// Who may read a registry: one made under the usual umask is its maker's alone, and what the
// component stores in it later stays so; one shared with a group by the README's recipe gets
// stored files and folders that are the group's, whatever the umask of the one who stores them.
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

// The entries under dir (dir too) whose mode gives anything to its group or others.
std::vector<std::string> OpenToOthers(const fs::path& dir) {
  std::vector<std::string> open;
  std::vector<fs::path> entries{dir};
  for (fs::recursive_directory_iterator it(dir), end; it != end; ++it) entries.push_back(it->path());
  for (const fs::path& p : entries) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) == 0 && !S_ISLNK(st.st_mode) && (st.st_mode & 077) != 0)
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
  // An add to the main database (its image store turning to a new folder) and one to the
  // second (its secure folder); answers the stored files and the folder they made.
  static std::vector<Stored> StoreTwo(test::SampleRegistry& reg) {
    const fs::path dir = reg.dir();
    test::WriteAll(dir / "images/ids", "00000283");  // the next name opens folder 00000002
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
      stored.push_back(Look(dir, made));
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

TEST_P(RegistryModes, AGroupSharedRegistryStaysTheGroups) {
  const gid_t group = SharingGroup();
  test::SampleRegistry reg(GetParam());
  ShareWithGroup(reg.dir(), group);
  const ScopedUmask mask(077);
  for (const Stored& s : StoreTwo(reg)) {
    EXPECT_EQ(s.group, group) << s.path;
    EXPECT_EQ(s.mode, s.path.ends_with(".XLS") ? 0660u : 02770u) << s.path;
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, RegistryModes, ::testing::Values('S', 'O'), test::EngineName);

}  // namespace
}  // namespace nw
