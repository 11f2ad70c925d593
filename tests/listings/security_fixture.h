#pragma once
// Test support for the security methods: a sample registry of the parameter's engine, and
// a component folder with no registry in it, where every connection fails.
#include <memory>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "support/registry_fixture.h"

namespace nw::test {

class SecurityTest : public ::testing::TestWithParam<char> {
 protected:
  SampleRegistry reg_{GetParam()};
  BusLogic& bus() { return reg_.bus(); }
  const ConnectionPtr& conn() { return reg_.conn(); }
  bool oracle() const { return reg_.oracle(); }
  static std::string str(std::string_view v) { return std::string(v); }
};

// While alive, the component folder holds no setup and no database.
class UnreachableRegistry {
 public:
  UnreachableRegistry() : app_path_("NW_APP_PATH", dir_.str()) {}

 private:
  TempDir dir_;
  ScopedEnv app_path_;
};

std::string EngineName(const ::testing::TestParamInfo<char>& info);

}  // namespace nw::test
