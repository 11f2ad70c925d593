#pragma once
// Test support: the locales hosts run the component under, made for the test with localedef
// into a temporary folder (LOCPATH) and taken the way a host takes one: the environment names
// it and setlocale(LC_ALL, "") activates it.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace nw::test {

// A Turkish locale in both encodings ("i" has no ASCII capital there) and a decimal-comma one.
const std::vector<std::string>& HostLocaleNames();

// Why the locales could not be made (localedef or its sources missing); nullopt when they were.
// Made once per process, on first use.
std::optional<std::string> HostLocalesMissing();

// While it lives, the process runs under one of HostLocaleNames(); the "C" locale after.
class ScopedHostLocale {
 public:
  explicit ScopedHostLocale(const std::string& name);
  ~ScopedHostLocale();
  ScopedHostLocale(const ScopedHostLocale&) = delete;
  ScopedHostLocale& operator=(const ScopedHostLocale&) = delete;
  // False when setlocale refused the locale.
  bool active() const { return active_; }

 private:
  bool active_ = false;
  std::unique_ptr<ScopedEnv> locpath_, lc_all_;
};

}  // namespace nw::test
