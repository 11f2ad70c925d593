#pragma once
// What stands in the way of a file the system refused, said so that the user knows which file
// to mend and how: the file, the system's reason, and for a refusal for want of permission
// where the README tells how a registry is shared with other users.
#include <string>

namespace nw {

// For a message about a file the system refused for want of permission (EACCES, EPERM): where
// the README's recipe is, as " (to share ...)", or as "; to share ..." to go inside the
// message's last parenthesis. "" for any other reason (a read-only file system, a full disk).
std::string SharingRecipe(int err, bool in_parenthesis = false);

// Which file of the SQLite database at the Linux path stands in the way of opening it, with the
// system's reason: the database file itself, or the log and shared-memory files (-shm, -wal)
// that its folder must let this user make; named in the code page, as the component's messages
// are. "" when no file is at fault (the file holds no database); "path: err's reason" when err
// is not 0 and nothing else is found.
std::string DatabaseFileProblem(const std::string& path, int err = 0);

}  // namespace nw
