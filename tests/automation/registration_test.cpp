// The registration file decides which library a process loads: it is read only where no other
// user can change it. The tests run as root, so another user's files are files given to uid
// 65533 or 65534, and another user's run is a child run as nobody.
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "automation/activation.h"
#include "automation/registration.h"
#include "support/command.h"
#include "support/temp_dir.h"

namespace nw {
namespace {

namespace fs = std::filesystem;

std::string ServerLibrary() { return test::BuildDir() + "/lib/libcalvexinary.so"; }

std::string FileText(const std::string& path) {
  std::string text;
  std::getline(std::ifstream(path), text, '\0');
  return text;
}

// With HOME unset the file is under the home the password database gives, never in /tmp,
// where any user can make /tmp/quorvixnw first: that user's registry, naming their library,
// and their links where a writer makes its lock and temporary files, are left alone.
TEST(RegistrationFile, WithoutHomeNothingOfAnotherUsersIsReadOrFollowed) {
  const std::string shared = "/tmp/quorvixnw";
  fs::remove_all(shared);
  ASSERT_TRUE(fs::create_directory(shared));
  const std::string victim = shared + "-made-through-a-link";
  fs::remove(victim);
  std::ofstream(shared + "/registry") << "QuorvixNWBO.BusLogic\t{BE2BD51B-73BD-4165-96FD-4E468C0A3A2E}\t" << shared
                                      << "/theirs.so\n";
  fs::create_symlink(victim, shared + "/registry.lock");
  for (const std::string& path : {shared, shared + "/registry"}) ASSERT_EQ(::lchown(path.c_str(), 65533, 65533), 0);
  ASSERT_EQ(::chmod(shared.c_str(), 0755), 0);

  const std::string nwcall = "env -i " + test::BuildDir() + "/bin/nwcall ";
  const std::string nobody = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
  const std::string root_home = ::getpwuid(0)->pw_dir;
  struct Case {
    const char* who;
    std::string command;
    std::string says;
  };
  const Case cases[] = {
      {"root", nwcall + "QuorvixNWBO.BusLogic NoSuchRegistration", root_home + "/.config/quorvixnw/registry"},
      {"nobody", nobody + nwcall + "QuorvixNWBO.BusLogic GetVersion",
       "QuorvixNWBO.BusLogic is not registered in /nonexistent/.config/quorvixnw/registry"},
      {"nobody registering", nobody + nwcall + "--register " + ServerLibrary(),
       "Cannot write the registration file /nonexistent/.config/quorvixnw/registry: Permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.who);
    int status = 0;
    const std::string out = test::RunCommand(c.command + " 2>&1", status);
    EXPECT_NE(status, 0) << out;
    EXPECT_EQ(out.find(shared), std::string::npos) << out;
    if (std::string(c.who) != "root") {
      EXPECT_NE(out.find(c.says), std::string::npos) << out;
    }
    EXPECT_FALSE(fs::exists(fs::symlink_status(victim)));
  }
  fs::remove_all(shared);
}

class RegistrationFileModes : public ::testing::Test {
 protected:
  test::TempDir dir_;
  const std::string folder_ = dir_.str() + "/config";
  const std::string registry_ = folder_ + "/registry";
  test::ScopedEnv env_{"NW_REGISTRY", registry_};
};

// A registration file or folder that another user owns, or that its group or others may write,
// is refused by name, for reading and writing alike, and left as it was.
TEST_F(RegistrationFileModes, AFileOthersMayWriteIsRefusedByName) {
  ASSERT_EQ(RegisterServerLibrary(ServerLibrary(), false), 0);
  for (const std::string& made : {folder_, registry_}) {
    struct stat st {};
    ASSERT_EQ(::stat(made.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 022, 0u) << made;
  }
  const std::string before = FileText(registry_);

  struct Case {
    const char* what;
    std::function<void()> make, mend;
    std::string says;
  };
  const Case cases[] = {
      {"a file its group may write", [&] { ::chmod(registry_.c_str(), 0664); }, [&] { ::chmod(registry_.c_str(), 0644); },
       "Refused the registration file " + registry_ + ": it may be written by its group or others (chmod go-w " +
           registry_ + "); it decides which library a process loads"},
      {"a file others may write", [&] { ::chmod(registry_.c_str(), 0606); }, [&] { ::chmod(registry_.c_str(), 0644); },
       "Refused the registration file " + registry_ + ": it may be written"},
      {"a file of another user's", [&] { ::chown(registry_.c_str(), 65534, 65534); },
       [&] { ::chown(registry_.c_str(), 0, 0); },
       "Refused the registration file " + registry_ + ": it belongs to user 65534, not to this user or root"},
      {"a folder its group may write", [&] { ::chmod(folder_.c_str(), 0775); }, [&] { ::chmod(folder_.c_str(), 0755); },
       "Refused the registration file " + registry_ + ": its folder " + folder_ +
           " may be written by its group or others (chmod go-w " + folder_ + ")"},
      {"a folder of another user's", [&] { ::chown(folder_.c_str(), 65534, 65534); },
       [&] { ::chown(folder_.c_str(), 0, 0); },
       "Refused the registration file " + registry_ + ": its folder " + folder_ + " belongs to user 65534"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.make();
    try {
      CreateObject("QuorvixNWBO.BusLogic");
      ADD_FAILURE() << "created";
    } catch (const ComError& e) {
      EXPECT_EQ(e.number(), kErrCantCreateObject);
      EXPECT_NE(e.description().find(c.says), std::string::npos) << e.description();
    }
    try {
      Register({{"QuorvixNWBO.Other", kClsidBusLogic, "/x.so"}});
      ADD_FAILURE() << "registered";
    } catch (const ComError& e) {
      EXPECT_EQ(e.number(), kErrPermissionDenied);
      EXPECT_NE(e.description().find(c.says), std::string::npos) << e.description();
    }
    EXPECT_EQ(FileText(registry_), before);
    c.mend();
  }
  EXPECT_EQ(CreateObject("QuorvixNWBO.BusLogic")->className(), "BusLogic");
}

// A registered library any user may replace is not loaded: the file, or a folder without the
// sticky bit that any user may write. Its group's bits are the owner's choice (umask 002).
TEST_F(RegistrationFileModes, ALibraryAnyUserMayReplaceIsNotLoaded) {
  const std::string lib_dir = dir_.str() + "/lib";
  const std::string lib = lib_dir + "/libcalvexinary.so";
  fs::create_directory(lib_dir);
  fs::copy_file(ServerLibrary(), lib);
  ASSERT_EQ(RegisterServerLibrary(lib, false), 0);
  struct Case {
    const char* what;
    const std::string& path;
    mode_t mode;
    const char* says;  // nullptr: loaded
  };
  const Case cases[] = {
      {"a file any user may write", lib, 0757, "any user may write it (chmod o-w "},
      {"a folder any user may write", lib_dir, 0777, "any user may replace it in its folder "},
      {"a sticky folder any user may write", lib_dir, 01777, nullptr},
      {"a folder its group may write", lib_dir, 0775, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ::chmod(c.path.c_str(), c.mode);
    if (c.says) {
      try {
        CreateObject("QuorvixNWBO.BusLogic");
        ADD_FAILURE() << "created";
      } catch (const ComError& e) {
        EXPECT_EQ(e.number(), kErrCantCreateObject);
        EXPECT_NE(e.description().find("the registered library " + lib + " is not loaded: "), std::string::npos)
            << e.description();
        EXPECT_NE(e.description().find(c.says), std::string::npos) << e.description();
      }
    } else {
      EXPECT_EQ(CreateObject("QuorvixNWBO.BusLogic")->className(), "BusLogic");
    }
    ::chmod(c.path.c_str(), 0755);
  }
}

// The lock and temporary files are made without following a link left where they go.
TEST_F(RegistrationFileModes, WritersFollowNoLink) {
  fs::create_directory(folder_);
  const std::string kept = dir_.str() + "/kept";
  std::ofstream(kept) << "kept\n";
  const std::string tmp = registry_ + ".tmp" + std::to_string(::getpid()) + "-0";
  fs::create_symlink(kept, tmp);
  ASSERT_EQ(RegisterServerLibrary(ServerLibrary(), false), 0);
  EXPECT_EQ(FileText(kept), "kept\n");
  EXPECT_TRUE(fs::is_symlink(tmp));
  EXPECT_NE(FileText(registry_).find(ServerLibrary()), std::string::npos);

  fs::remove(registry_ + ".lock");
  const std::string elsewhere = dir_.str() + "/elsewhere";
  fs::create_symlink(elsewhere, registry_ + ".lock");
  try {
    Register({{"QuorvixNWBO.Other", kClsidBusLogic, "/x.so"}});
    ADD_FAILURE() << "registered";
  } catch (const ComError& e) {
    EXPECT_EQ(e.description(), "Cannot write the registration file " + registry_ + ": its lock file registry.lock " +
                                   "is a symbolic link");
  }
  EXPECT_FALSE(fs::exists(fs::symlink_status(elsewhere)));
}

}  // namespace
}  // namespace nw
