#pragma once
// Test support for the security methods: a sample registry of the parameter's engine, and
// a component folder with no registry in it, where every connection fails.
#include <memory>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "support/registry_fixture.h"

namespace nw::test {

using SecurityTest = EngineTest;

// While alive, the component folder holds no setup and no database.
class UnreachableRegistry {
 public:
  UnreachableRegistry() : app_path_("NW_APP_PATH", dir_.str()) {}

 private:
  TempDir dir_;
  ScopedEnv app_path_;
};


}  // namespace nw::test
