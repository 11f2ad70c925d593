#pragma once
// Builds a component directory with the sample registry: the folders, the settings file
// and the setup record with the engine letter. Tests build small ones; the demo a bigger one.
#include <string>

namespace nw::tools {

struct RegistryOptions {
  std::string dir;         // the component directory to create (NW_APP_PATH)
  char engine = 'S';       // 'S' SQL Server layout, 'O' Oracle
  std::string password;    // the database password kept in the setup record
};

// Raises ComError when the directory cannot be made.
void CreateRegistry(const RegistryOptions& options);

}  // namespace nw::tools
