#pragma once
// What the component makes inside a registry after it was made (stored files and their copies,
// staging and owner files, image-store and secure folders, record stores, a fetched copy and
// the folders made for it) takes the group of the folder it is made in and that folder's bits
// for its owner and group, files without execute bits, whatever the caller's umask: a registry
// made private stays its owner's, one shared with a group stays the group's. Others get no
// more than the folder gives them and the caller's umask allows: a store root made by a plain
// mkdir (0755) lets no one else read what an add stores under umask 077. A file that is
// read-only stays so. A folder with the sticky bit (a scratch folder anyone may write in) hands
// nothing on: what is made in it stays owner-only.
#include <string>
#include <string_view>

namespace nw::host {

// The folder a local path lies in ("." for a bare name).
std::string FolderOf(const std::string& local);

// Gives the file or folder at path (a product path; "\" allowed), just made, the mode and
// group of its folder. Never raises: what this user may not change stays as it is.
void TakeFolderMode(std::string_view path) noexcept;

// The same for the open file or folder fd, made in the folder at the local path folder.
void TakeFolderMode(int fd, const std::string& folder) noexcept;

// The same for the open file or folder fd, made in the open folder folder.
void TakeFolderModeAt(int fd, int folder) noexcept;

// Every entry under the local folder root (not root itself; links are not followed) takes the
// mode and group of the folder it lies in, from the top down. Never raises.
void TakeFolderModes(const std::string& root) noexcept;

// EnsureFolder (files.h), the folder it makes taking its parent's mode and group.
bool EnsureFolderAsParent(std::string_view path);

// Opens the file at the local path with flags (O_RDWR or O_RDONLY, with O_CLOEXEC and
// O_NOFOLLOW added), making it when missing: owner-only, then with its folder's mode and group.
// -1 with errno set when it can be neither opened nor made.
int OpenInFolder(const std::string& path, int flags);

}  // namespace nw::host
