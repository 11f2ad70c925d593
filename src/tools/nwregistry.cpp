// nwregistry: makes a component directory for NW_APP_PATH.
//
//   nwregistry create DIR --engine S|O [--demo] [--password TEXT]
//
// The database password may also come from NW_DB_PASSWORD; it is written only into the
// owner-readable setup record.
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "calvexinary/error.h"
#include "tools/registry_builder.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() < 2 || args[0] != "create") {
    std::cerr << "usage: nwregistry create DIR --engine S|O [--demo] [--password TEXT]\n";
    return 2;
  }
  nw::tools::RegistryOptions o;
  o.dir = args[1];
  if (const char* p = std::getenv("NW_DB_PASSWORD")) o.password = p;
  for (size_t i = 2; i < args.size(); ++i) {
    if (args[i] == "--engine" && i + 1 < args.size() && args[i + 1].size() == 1) {
      o.engine = args[++i][0];
    } else if (args[i] == "--demo") {
      o.demo = true;
    } else if (args[i] == "--password" && i + 1 < args.size()) {
      o.password = args[++i];
    } else {
      std::cerr << "nwregistry: unknown argument " << args[i] << "\n";
      return 2;
    }
  }
  try {
    nw::tools::CreateRegistry(o);
  } catch (const nw::ComError& e) {
    std::cerr << "nwregistry: " << e.description() << "\n";
    return 1;
  }
  std::cout << "component directory ready: " << o.dir << " (engine " << o.engine << ")\n";
  return 0;
}
