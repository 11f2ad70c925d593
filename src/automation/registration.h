#pragma once
// The registration file: which library serves which ProgID and CLSID. Its path is
// NW_REGISTRY, else $XDG_CONFIG_HOME/quorvixnw/registry (~/.config when unset). One line
// per class: ProgID, CLSID and library path separated by tabs.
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

std::string RegistryPath();
std::vector<Registration> ReadRegistrations();
// Adds or replaces the entries (by ProgID); the file is replaced atomically.
void Register(const std::vector<Registration>& entries);
// Removes the entries served by that library.
void UnregisterLibrary(std::string_view library);
std::optional<Registration> FindRegistration(std::string_view progid);

}  // namespace nw
