#pragma once
// File operations in the platform's terms, on product paths ("\" allowed). Failures raise
// the classic errors: 53 file not found, 76 path not found, 70 permission denied, 61 disk
// full, 52 bad file name. A file whose owner may not write it counts as read-only, and a name
// that starts with "." counts as hidden. Relative paths are taken from the thread's current
// location (location.h), never from the process's working directory.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "calvexinary/variant.h"

namespace nw::host {

// The one rule for "hidden": a dot-file.
bool IsHiddenName(std::string_view file_name);

// Whether path names an existing file (not a folder); no wildcards.
bool FileExists(std::string_view path);

// Whether path names an existing entry of any kind, folders included.
bool PathExists(std::string_view path);

// Whether any normal file (not hidden, not a folder or special file) matches pattern, whose
// last part may hold the wildcards "*" and "?" (a trailing ".*" also matches names without
// an extension, as the platform's listing does).
bool AnyNormalFileMatches(std::string_view pattern);

// What every temporary name of a copy holds after the name it stands for: CopyFile's own
// ("NAME.nwcopy-XXXXXX") and a stored file's staging names ("NAME.nwcopy-SECONDS-PID-N").
inline constexpr std::string_view kCopyMarker = ".nwcopy-";

// The error a failed write reports: 61 (Disk full) when err (an errno value) says the disk or
// the quota is full, else 70.
int32_t WriteErrorNumber(int err);

// Raises the error of a failed file or folder operation (err, an errno value): 67 when
// descriptors ran out, 76 for a missing path, 52 for a name too long, else WriteErrorNumber.
[[noreturn]] void RaiseForErrno(int err);

// Copies source over destination, replacing an existing file unless it is read-only. The
// destination is written under a temporary name and renamed, so a failed copy leaves the
// old file as it was. The copy keeps the source's last-write time, and its mode bits less the
// caller's umask.
void CopyFile(std::string_view source, std::string_view destination);

// The length in bytes of an existing file; 53 when there is no such file.
int64_t FileLen(std::string_view path);

// The last-write time of an existing file in local time, to the second; 53 when there is no
// such file.
Date FileDateTime(std::string_view path);

// The length and last-write time of an existing file, as FileLen and FileDateTime answer them,
// from one look at it; 53 when there is no such file.
struct FileFacts {
  int64_t length;
  Date written;
};
FileFacts FileLenAndDateTime(std::string_view path);

// Whether two files hold the same bytes; false when either cannot be read.
bool SameBytes(std::string_view first, std::string_view second);

// Creates the last folder of path unless a folder of that name exists already; its parent
// must exist (76). A file of that name is 58. True when it made the folder.
bool EnsureFolder(std::string_view path);

// Renames from to to, replacing a file to (as CopyFile does); 53 for a missing from, else as
// RaiseForErrno says (52 for a name too long, 61 for a full disk, 70 when refused).
void RenameFile(std::string_view from, std::string_view to);

// Raises 52 when the last part of path is longer than its folder's file system takes: what a
// rename to it would answer once the file is written.
void CheckNameFits(std::string_view path);

// Gives the file from the name to as well, never replacing anything, then drops the name
// from: false, with from left in place, when to exists already. Raises as RenameFile does.
bool MoveFileNoReplace(std::string_view from, std::string_view to);

// Deletes a file without forcing: a read-only file is refused (70).
void DeleteFile(std::string_view path);

// The absolute, normalised form of path (which need not exist), as a local path.
std::string AbsolutePathName(std::string_view path);

}  // namespace nw::host
