/*
 * Finds out why a database file cannot be opened by repeating the steps that could fail: opening
 * the file, then checking that its side files exist or could be created. The first obstacle found
 * becomes the message.
 */
#include "automation/file_problem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "automation/encoding.h"
#include "automation/errno_text.h"

namespace nw {

std::string SharingRecipe(int err, bool in_parenthesis) {
  if (err != EACCES && err != EPERM) return "";
  const std::string where =
      "to share a registry with other users, see \"Who may use a registry\" in README.md's \"Command-line client\"";
  return in_parenthesis ? "; " + where : " (" + where + ")";
}

std::string DatabaseFileProblem(const std::string& path, int err) {
  // The message is the component's text: the Linux names in it are taken into the code page.
  const std::string shown = Utf8ToCp1252(path);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // Saved at once, because later calls may change errno.
    const int why = errno;
    return shown + ": " + ErrnoText(why) + SharingRecipe(why);
  }
  struct stat file {};
  // Opening a folder for reading succeeds, so it has to be recognised by its type.
  const bool folder = ::fstat(fd, &file) == 0 && S_ISDIR(file.st_mode);
  ::close(fd);
  if (folder) return shown + ": " + ErrnoText(EISDIR);
  for (const char* side : {"-shm", "-wal"}) {
    const std::string made = path + side;
    // AT_EACCESS tests the effective user, as a real open does. A side file that exists needs no
    // new entry in the folder.
    if (::faccessat(AT_FDCWD, made.c_str(), F_OK, AT_EACCESS) == 0) continue;
    const std::string dir = std::filesystem::path(path).parent_path().string();
    // A bare file name has an empty parent path, which means the current folder.
    if (::faccessat(AT_FDCWD, dir.empty() ? "." : dir.c_str(), W_OK, AT_EACCESS) != 0) {
      const int why = errno;
      return "cannot make " + Utf8ToCp1252(made) + ": " + ErrnoText(why) + " (its folder " + Utf8ToCp1252(dir) +
             " is read-only to this user" +
             SharingRecipe(why, true) + ")";
    }
  }
  return err ? shown + ": " + ErrnoText(err) : "";
}

}  // namespace nw
