#pragma once
// The registration file: which library serves which ProgID and CLSID. Its path is
// NW_REGISTRY, else $XDG_CONFIG_HOME/quorvixnw/registry (~/.config when unset, the home from
// the password database when HOME is unset too). One line per class: ProgID, CLSID and
// library path separated by tabs. It decides which code a process loads, so a file or folder
// that belongs to another user (not root), or that its group or others may write, is refused
// (error 70 naming it), and files beside it are made without following links.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calvexinary/identity.h"

namespace nw {

struct Registration {
  std::string progid;
  Guid clsid;
  std::string library;
};

// Error 76 naming NW_REGISTRY when no home folder is known.
std::string RegistryPath();
// Whether text holds a line break: in a path it would end its line of the file early and begin
// another, so no entry may hold one.
bool HoldsLineBreak(std::string_view text);
// text with its line breaks written as \n and \r, for a message.
std::string ShowLineBreaks(std::string_view text);
// Nothing when there is no file; error 70 naming the file and the reason when it is there but
// cannot be read (a folder, a mode that shuts this user out) or is refused.
std::vector<Registration> ReadRegistrations();
// Why the registration file could not be written now, naming it and the system's reason; ""
// when nothing stands in the way. For a caller that only heard that registering failed.
std::string RegistryWriteProblem();
// Adds or replaces the entries (by ProgID); the file is replaced atomically. Error 52 for an
// entry that holds a line break.
void Register(const std::vector<Registration>& entries);
// Removes the entries served by that library; answers how many.
size_t UnregisterLibrary(std::string_view library);
std::optional<Registration> FindRegistration(std::string_view progid);

}  // namespace nw
