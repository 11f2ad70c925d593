// A registry made by one user and used by another, as a web server's user uses one: each file
// that stands in the way is named in the error, with the system's reason. The tests run as
// root, so the other user is a child run as nobody; where root itself is refused nothing but a
// folder standing in place of a file does.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include <nlohmann/json.hpp>

#include "support/command.h"
#include "support/temp_dir.h"

namespace nw {
namespace {

namespace fs = std::filesystem;

using test::RunCommand;

// Root registers the library and creates one registry, which the steps then share. They open its
// files to the other user bit by bit, so each refusal comes from the next file in the way, until
// the user owns enough to read and write.
TEST(SharedRegistry, ErrorsNameTheFileAndTheReason) {
  test::TempDir top;
  const std::string dir = top.str();
  // The other user must be able to pass through the top folder, or each refusal would come from
  // here and not from the file a step is about.
  ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
  const std::string bin = test::BuildDir() + "/bin/";
  const std::string library = test::BuildDir() + "/lib/libcalvexinary.so";
  const std::string registry = dir + "/registry";
  const std::string app = dir + "/S";
  // A step that begins with its own NW_REGISTRY= still works behind this prefix: env takes
  // assignments from left to right and the last one wins.
  const std::string env = "env NW_REGISTRY=" + registry + " NW_APP_PATH=" + app + " NW_EVENTLOG=" + dir + "/eventlog ";
  // Clearing the supplementary groups matters as much as the ids: a group kept from root could
  // still grant access.
  const std::string nobody = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
  int status = 0;
  // Registration and creation both run as root, so the files they make start out as root's, which
  // the first steps rely on.
  RunCommand(env + bin + "nwcall --register " + library, status);
  ASSERT_EQ(status, 0);
  RunCommand(env + bin + "nwregistry create " + app + " --engine S >/dev/null", status);
  ASSERT_EQ(status, 0);
  fs::create_directories(dir + "/folder");
  fs::create_directories(dir + "/closed");
  // Writing nothing still creates the file, and the stream is closed before the mode is narrowed
  // to its owner.
  std::ofstream(dir + "/private") << "";
  ::chmod((dir + "/private").c_str(), 0600);
  const std::string data = app + "/data";
  // Where a user refused for want of permission reads how a registry is shared.
  const std::string recipe = "see \"Who may use a registry\" in README.md's \"Command-line client\")";
  // JSMITH and the eight empties make nine arguments, so the steps look for the error text in the
  // last, "arg 9".
  const std::string sign_on = nobody + bin +
                              "nwcall QuorvixNWBO.clsZELOLE CheckSignOn empty empty empty empty --then "
                              "GetUserAccessDetails JSMITH empty empty empty empty empty empty empty empty";

  struct Step {
    const char* what;
    // Runs in the test's own process, as root, just before the command. What it changes stays in
    // force for the later steps.
    std::function<void()> before;
    std::string command;  // run with the registry's settings
    std::string says;
    // Steps that leave this out expect a failed call. Those that set 0 cover methods that report
    // the failure in a result or an argument while the call itself succeeds.
    int status = 3;  // nwcall's exit status: 3, the call failed
  };
  // The order matters. The first three steps need the setup records closed, the fourth opens them
  // and closes the database file, and later ones open std.zdb and then quorvix4.sqlite for
  // reading. Moved or removed, a step would change which file refuses first.
  const Step steps[] = {
      {"the registry is its maker's alone", [] {}, nobody + bin + "nwcall QuorvixNWBO.BusLogic GetSpaceRecord S-0001 conn",
       "Cannot read the setup record " + data + "/nwsetup.rec: Permission denied (to share a registry with other users, " +
           recipe},
      {"no engine letter without the record", [] {}, nobody + bin + "nwcall QuorvixNWBO.BusLogic getDBEngine",
       "Cannot read the setup record " + app + "/nwsetup.rec: Permission denied"},
      {"the set-up's failure road", [] {}, nobody + bin + "nwcall QuorvixNWBO.BusLogic GetConnectionString",
       "String \"error\"", 0},
      {"the database file is its maker's alone",
       [&] {
         // Both folders hold a setup record, and the user gets each. The folders stay root's with
         // mode 0755, so the user can enter and read but cannot add a file, which the later -shm
         // steps depend on.
         for (const std::string& folder : {app, data}) {
           ::chmod(folder.c_str(), 0755);
           ::chown((folder + "/nwsetup.rec").c_str(), 65534, 65534);
         }
         ::chmod((data + "/quorvix4.sqlite").c_str(), 0600);
       },
       nobody + bin + "nwcall QuorvixNWBO.BusLogic GetRecords 'select 1' conn i:0",
       "Cannot open the data source 'quorvix4': " + data + "/quorvix4.sqlite: Permission denied (to share a " +
           "registry with other users, " + recipe},
      // The record files' sign-on names the store file and the reason too.
      {"the record-file store is its maker's alone", [] {}, sign_on,
       "arg 9: String \"Error in property GetUserAccessDetails: Cannot open UID file. " + data +
           "/std.zdb: Permission denied (to share a registry with other users, " + recipe,
       0},
      {"a data folder read-only to the user, the store readable", [&] { ::chmod((data + "/std.zdb").c_str(), 0644); },
       sign_on,
       "arg 9: String \"Error in property GetUserAccessDetails: Cannot open UID file. Cannot make " + data +
           "/std.zdb-shm: Permission denied (its folder " + data +
           " is read-only to this user; to share a registry with other users, " + recipe,
       0},
      {"a data folder read-only to the user, with no log files yet",
       [&] { ::chmod((data + "/quorvix4.sqlite").c_str(), 0644); },
       nobody + bin + "nwcall QuorvixNWBO.BusLogic GetRecords 'select 1' conn i:0",
       "Cannot open the data source 'quorvix4': cannot make " + data + "/quorvix4.sqlite-shm: Permission denied (its " +
           "folder " + data + " is read-only to this user; to share a registry with other users, " + recipe},
      {"a registration file the user cannot read", [] {},
       "NW_REGISTRY=" + dir + "/private " + nobody + bin + "nwcall QuorvixNWBO.BusLogic GetVersion",
       "ActiveX component can't create object: Cannot read the registration file " + dir + "/private: Permission denied"},
      {"a folder named as the registration file", [] {},
       "NW_REGISTRY=" + dir + "/folder " + bin + "nwcall QuorvixNWBO.BusLogic GetVersion",
       "Cannot read the registration file " + dir + "/folder: Is a directory"},
      {"registering into a folder", [] {}, "NW_REGISTRY=" + dir + "/folder " + bin + "nwcall --register " + library,
       "DllRegisterServer failed: Cannot write the registration file " + dir + "/folder: Is a directory"},
      {"registering where the user may not write", [] {},
       "NW_REGISTRY=" + dir + "/closed/registry " + nobody + bin + "nwcall --register " + library,
       "DllRegisterServer failed: Cannot write the registration file " + dir + "/closed/registry: Permission denied"},
      {"registering beside a lock file that is a link",
       [&] {
         fs::create_directories(dir + "/linked");
         // The lock file's name is the registration file's plus ".lock". This step runs as root,
         // so the refusal comes from the link and not from missing permission.
         fs::create_symlink(dir + "/victim", dir + "/linked/registry.lock");
       },
       "NW_REGISTRY=" + dir + "/linked/registry " + bin + "nwcall --register " + library,
       "DllRegisterServer failed: Cannot write the registration file " + dir + "/linked/registry: its lock file " +
           "registry.lock is a symbolic link"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.before();
    // The error stream is joined to the output so that the text searched below holds the messages
    // too.
    const std::string out = RunCommand(env + step.command + " 2>&1", status);
    EXPECT_EQ(status, step.status) << out;
    EXPECT_NE(out.find(step.says), std::string::npos) << out;
  }
  // Once the folder and the database are the user's too, it reads and writes, in line.
  ::chown(data.c_str(), 65534, 65534);
  ::chown((data + "/quorvix4.sqlite").c_str(), 65534, 65534);
  // The folder must be the user's as well as the database, since the write makes files beside it.
  // The closing s: is the fourth argument, read back below as args[3].
  const std::string update = nobody + bin +
                             "nwcall --json QuorvixNWBO.BusLogic GetRecords "
                             "'update std_sec set sec_rank = sec_rank + 1 where bookmark = 1' conn i:0 s: 2>&1";
  std::string out = RunCommand(env + update, status);
  EXPECT_EQ(status, 0) << out;
  // With exceptions turned off, unreadable output gives a discarded value, which is_object() then
  // refuses, so the test fails with the output shown.
  const nlohmann::json answer = nlohmann::json::parse(out, nullptr, false);
  // Must stop the test here: indexing a missing key or element of a constant json value is
  // undefined.
  ASSERT_TRUE(answer.is_object() && answer.contains("args") && answer["args"].size() > 3) << out;
  // Exit status 0 alone would not prove success, as the sign-on steps show, so the argument must
  // come back empty too.
  EXPECT_EQ(answer["args"][3]["value"], "") << out;
  struct stat line {};
  ASSERT_EQ(::stat((data + "/quorvix4.sqlite-writers").c_str(), &line), 0);
  // The owner shows that the user's own process made this file during the update; one left by root
  // would have uid 0.
  EXPECT_EQ(line.st_uid, 65534u);
  // The call refused in the second step now gives the engine letter passed to create, because the
  // setup records were handed over on the way.
  out = RunCommand(env + nobody + bin + "nwcall QuorvixNWBO.BusLogic getDBEngine 2>&1", status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("String \"S\""), std::string::npos) << out;
}

}  // namespace
}  // namespace nw
