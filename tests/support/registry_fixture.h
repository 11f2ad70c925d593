#pragma once
// Test support: a sample registry of one engine in a temporary component folder (named by
// NW_APP_PATH while the fixture lives), a BusLogic object and a connection opened on the
// component's connection string, as a page would hold them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "calvexinary/buslogic.h"
#include "component/sql_frame.h"
#include "support/temp_dir.h"
#include "tools/sample_registry.h"

namespace nw::test {

class SampleRegistry {
 public:
  // engine 'S' (SQL Server layout and dialect) or 'O' (Oracle); password: the database
  // password of the setup record; folder: the component folder's name inside the temporary
  // directory (UTF-8, as Linux names are), or the temporary directory itself.
  explicit SampleRegistry(char engine, const std::string& password = "", const std::string& folder = "");
  SampleRegistry(const SampleRegistry&) = delete;
  SampleRegistry& operator=(const SampleRegistry&) = delete;

  char engine() const { return engine_; }
  bool oracle() const { return engine_ == 'O'; }
  const std::string& dir() const { return dir_str_; }
  BusLogic& bus() { return *bus_; }
  const std::shared_ptr<BusLogic>& bus_ptr() { return bus_; }
  // An open connection on the component's connection string.
  const ConnectionPtr& conn() { return conn_; }
  // A connection that has been opened and closed again.
  ConnectionPtr ClosedConnection();
  // Runs SQLite text straight on the registry file, for rows the seed does not hold.
  void Native(const std::string& sql) const;

 private:
  char engine_;
  TempDir dir_;
  std::string dir_str_;
  ScopedEnv app_path_;
  std::shared_ptr<BusLogic> bus_;
  ConnectionPtr conn_;
};

// A suite run once per engine: TEST_P(Suite, ...) with a fresh sample registry per test;
// instantiate with ::testing::Values('S', 'O') and EngineName.
class EngineTest : public ::testing::TestWithParam<char> {
 protected:
  SampleRegistry reg_{GetParam()};
  BusLogic& bus() { return reg_.bus(); }
  const ConnectionPtr& conn() { return reg_.conn(); }
  bool oracle() const { return reg_.oracle(); }
  static std::string str(std::string_view v) { return std::string(v); }
};

// The same over one sample registry per engine that every such test of the binary shares,
// for suites that only read: NW_APP_PATH names it while each test runs.
class SharedEngineTest : public ::testing::TestWithParam<char> {
 protected:
  SharedEngineTest();
  SampleRegistry& reg_;
  BusLogic& bus() { return reg_.bus(); }
  const ConnectionPtr& conn() { return reg_.conn(); }
  bool oracle() const { return reg_.oracle(); }
  static std::string str(std::string_view v) { return std::string(v); }

 private:
  ScopedEnv app_path_;
};

std::string EngineName(const ::testing::TestParamInfo<char>& info);

// The rows of a recordset from its first row, each field as text (Null as "<null>"),
// without moving its position for good.
std::vector<std::vector<std::string>> Rows(ado::Recordset& rs);
// The named field of every row, as text.
std::vector<std::string> Column(ado::Recordset& rs, const std::string& field);

}  // namespace nw::test
