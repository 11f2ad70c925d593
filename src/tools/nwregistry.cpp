// nwregistry: makes a component directory for NW_APP_PATH, or upgrades one made earlier.
//
//   nwregistry create DIR --engine S|O [--demo] [--password TEXT] [--force]
//   nwregistry upgrade DIR   (or: nwregistry keys DIR)
//
// The database password may also come from NW_DB_PASSWORD; it is written only into the
// owner-readable setup record of DIR/data. DIR must be missing or empty unless --force is given.
// A usage error exits 2, a failed build 1.
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "calvexinary/error.h"
#include "tools/registry_builder.h"

namespace {

// Printed to stderr after a usage error, and to stdout ahead of kHelp when help is asked for.
constexpr const char* kUsage =
    "usage: nwregistry create DIR --engine S|O [--demo] [--password TEXT] [--force]\n"
    "       nwregistry upgrade DIR    (also: nwregistry keys DIR)\n";

constexpr const char* kHelp =
    "Makes a component directory (for NW_APP_PATH) holding the sample registry.\n"
    "  --engine S|O      SQL Server or Oracle layout of the registry database (default S)\n"
    "  --demo            tens of thousands of generated documents, thousands of attachments\n"
    "  --password TEXT   the database password kept in the setup record (or NW_DB_PASSWORD)\n"
    "  --force           replace DIR when it is not empty: everything in it is deleted\n"
    "DIR must not exist or be empty unless --force is given. The registry is built beside DIR\n"
    "and moved into place when whole, so DIR never holds half a registry; an empty DIR that\n"
    "cannot be replaced (a mount point, a symbolic link, a folder in a read-only folder) is\n"
    "filled where it stands, and emptied again when the build fails.\n"
    "The registry is its maker's alone whatever the umask: DIR and its folders 0700, files 0600.\n"
    "upgrade (or keys) brings the registry of DIR, made by an earlier version, to its layout's\n"
    "current declarations, keeping every row: each database's pending-adds table, columns\n"
    "declared narrower than now widened (never narrowed), SQL Server char columns under the\n"
    "text collation, the keys; it says what it changed. Run it after an upgrade, with no\n"
    "process using the registry; a second run changes nothing.\n";

// Answers the exit code 2, so main can return the call directly.
int UsageError(const std::string& why) {
  std::cerr << "nwregistry: " << why << "\n" << kUsage;
  return 2;
}

}  // namespace

// Control goes through help, then upgrade, then create; the first two return before any option is
// read. The builder functions report failure by throwing ComError, which is printed here and
// turned into exit code 1.
int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::cout << kUsage << kHelp;
    return 0;
  }
  // Both spellings run the same upgrade; args[0] keeps the one typed, for the error texts below.
  const bool upgrade = !args.empty() && (args[0] == "upgrade" || args[0] == "keys");
  if (upgrade && args.size() == 2) {
    try {
      const std::vector<std::string> changes = nw::tools::UpgradeRegistry(args[1]);
      if (changes.empty()) {
        std::cout << args[1] << " has the current layout: nothing changed\n";
      } else {
        std::cout << "upgraded " << args[1] << ":\n";
        for (const std::string& change : changes) std::cout << "  " << change << "\n";
      }
      return 0;
    } catch (const nw::ComError& e) {
      std::cerr << "nwregistry: " << e.description() << "\n";
      return 1;
    }
  }
  if (args.empty()) {
    std::cerr << kUsage;
    return 2;
  }
  if (args[0] != "create" && !upgrade) return UsageError("unknown command " + args[0]);
  // An upgrade with exactly one DIR has returned above, so one that gets here has none or too
  // many.
  if (args.size() < 2 || upgrade) return UsageError(args[0] + " takes one DIR");
  nw::tools::RegistryOptions o;
  o.dir = args[1];
  // Read before the options, so that --password replaces it. An unset variable gives a null
  // pointer, which a std::string must not be built from.
  if (const char* p = std::getenv("NW_DB_PASSWORD")) o.password = p;
  // Index 0 is the command and 1 is DIR, so options start at 2. An option given twice keeps its
  // last value.
  for (size_t i = 2; i < args.size(); ++i) {
    const bool valued = args[i] == "--engine" || args[i] == "--password";
    // Checked before the ++i below reads the value. With "create d --engine" there are 3 arguments
    // and i is 2, so 2 + 1 == 3 stops here and does not read past the end.
    if (valued && i + 1 == args.size()) return UsageError(args[i] + " needs a value");
    if (args[i] == "--engine") {
      const std::string& engine = args[++i];
      // The whole word is compared, so "s" or "SO" is refused and engine[0] below is the complete
      // value.
      if (engine != "S" && engine != "O") return UsageError("--engine takes S or O, not " + engine);
      o.engine = engine[0];
    } else if (args[i] == "--demo") {
      o.demo = true;
    } else if (args[i] == "--force") {
      o.force = true;
    } else if (args[i] == "--password") {
      o.password = args[++i];
    } else {
      return UsageError("unknown argument " + args[i]);
    }
  }
  try {
    // Reached only when every argument has been accepted, so a mistyped option leaves the disk
    // untouched.
    nw::tools::CreateRegistry(o);
  } catch (const nw::ComError& e) {
    std::cerr << "nwregistry: " << e.description() << "\n";
    return 1;
  }
  // Shows DIR as it was typed; CreateRegistry works on its own absolute form.
  std::cout << "component directory ready: " << o.dir << " (engine " << o.engine << ")\n";
  return 0;
}
