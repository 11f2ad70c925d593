/*
 * Builds the locales once, on first use, into a temporary folder that a static object keeps until
 * the process ends. ScopedHostLocale then points the environment at that folder and activates one
 * of them, or stays inactive when they could not be made.
 */
#include "support/host_locale.h"

#include <clocale>
#include <filesystem>

#include "support/command.h"

namespace nw::test {

namespace {

struct Made {
  std::unique_ptr<TempDir> dir;
  std::optional<std::string> missing;
};

const Made& Locales() {
  static const Made made = [] {
    Made m;
    m.dir = std::make_unique<TempDir>();
    // The three at once: each takes a second or two.
    std::string cmd;
    for (const std::string& name : HostLocaleNames()) {
      // "tr_TR.ISO-8859-9" splits into the source tr_TR and the character map ISO-8859-9.
      const size_t dot = name.find('.');
      // -c: the sources carry warnings that do not matter here.
      cmd += "localedef -c -i " + name.substr(0, dot) + " -f " + name.substr(dot + 1) + " '" +
             (m.dir->path() / name).string() + "' 2>&1 & ";
    }
    int status = 0;
    // A plain wait ends with 0 whatever the background jobs gave, so success is judged by the
    // files below.
    const std::string said = RunCommand(cmd + "wait", status);
    for (const std::string& name : HostLocaleNames()) {
      std::error_code ec;
      if (!std::filesystem::exists(m.dir->path() / name / "LC_CTYPE", ec)) {
        m.missing = "cannot make the locale " + name + " with localedef (install the locales package): " + said;
        break;
      }
    }
    return m;
  }();
  return made;
}

}  // namespace

const std::vector<std::string>& HostLocaleNames() {
  static const std::vector<std::string> names{"tr_TR.UTF-8", "tr_TR.ISO-8859-9", "de_DE.UTF-8"};
  return names;
}

std::optional<std::string> HostLocalesMissing() { return Locales().missing; }

ScopedHostLocale::ScopedHostLocale(const std::string& name) {
  if (Locales().missing) return;
  locpath_ = std::make_unique<ScopedEnv>("LOCPATH", Locales().dir->str());
  lc_all_ = std::make_unique<ScopedEnv>("LC_ALL", name);
  // The empty name makes setlocale read the environment, so both variables must be set first.
  active_ = std::setlocale(LC_ALL, "") != nullptr;
}

ScopedHostLocale::~ScopedHostLocale() { std::setlocale(LC_ALL, "C"); }

}  // namespace nw::test
