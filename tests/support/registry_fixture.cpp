/*
 * Creates a sample registry on disk and opens a BusLogic and a connection over it, either for one
 * test or shared by engine. Helpers turn recordsets into plain text for comparison, and Native
 * reaches the same file directly through SQLite.
 */
#include "support/registry_fixture.h"

#include <sqlite3.h>

#include <map>

#include "automation/convert.h"
#include "platform/sql/functions.h"
#include "tools/registry_builder.h"

namespace nw::test {

namespace {
std::string Text(const Variant& v) {
  // Keeps a Null apart from an empty text in the compared values.
  if (v.isNull()) return "<null>";
  return FieldText(v);
}
}  // namespace

// The members are initialised in declaration order: the folder, its name, then NW_APP_PATH, which
// is thus set before the registry and the BusLogic are made.
SampleRegistry::SampleRegistry(char engine, const std::string& password, const std::string& folder)
    : engine_(engine),
      dir_str_(folder.empty() ? dir_.str() : (dir_.path() / folder).string()),
      app_path_("NW_APP_PATH", dir_str_) {
  tools::RegistryOptions options;
  options.dir = dir_str_;
  options.engine = engine;
  options.password = password;
  tools::CreateRegistry(options);
  bus_ = std::make_shared<BusLogic>();
  conn_ = std::make_shared<ado::Connection>();
  conn_->Open(bus_->GetConnectionString());
}

ConnectionPtr SampleRegistry::ClosedConnection() {
  auto c = std::make_shared<ado::Connection>();
  c->Open(bus_->GetConnectionString());
  c->Close();
  return c;
}

namespace {
// Each engine's registry is made on first request and lives until the process ends.
SampleRegistry& SharedRegistry(char engine) {
  static std::map<char, std::unique_ptr<SampleRegistry>> registries;
  auto& r = registries[engine];
  if (!r) r = std::make_unique<SampleRegistry>(engine);
  return *r;
}
}  // namespace

// A shared registry leaves NW_APP_PATH set after its construction, so with both engines made it
// names the later one; each test therefore names its own folder again.
SharedEngineTest::SharedEngineTest() : reg_(SharedRegistry(GetParam())), app_path_("NW_APP_PATH", reg_.dir()) {}

std::string EngineName(const ::testing::TestParamInfo<char>& info) {
  return info.param == 'S' ? "SqlServer" : "Oracle";
}

std::vector<std::vector<std::string>> Rows(ado::Recordset& rs) {
  std::vector<std::vector<std::string>> rows;
  // An empty recordset is at both ends at once, and ADO's MoveFirst raises an error on it.
  if (rs.Eof() && rs.Bof()) return rows;
  rs.MoveFirst();
  for (; !rs.Eof(); rs.MoveNext()) {
    std::vector<std::string> row;
    for (int32_t i = 0; i < rs.FieldCount(); ++i) row.push_back(Text(rs.FieldValue(static_cast<size_t>(i))));
    rows.push_back(row);
  }
  // Leaves the recordset on its first row, wherever it stood before the call.
  if (!rows.empty()) rs.MoveFirst();
  return rows;
}

std::vector<std::string> Column(ado::Recordset& rs, const std::string& field) {
  std::vector<std::string> values;
  if (rs.Eof() && rs.Bof()) return values;
  rs.MoveFirst();
  for (; !rs.Eof(); rs.MoveNext()) values.push_back(Text(rs.Collect(Variant(field))));
  if (!values.empty()) rs.MoveFirst();
  return values;
}

}  // namespace nw::test

namespace nw::test {

void SampleRegistry::Native(const std::string& sql) const {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((dir_str_ + "/" + std::string(tools::sample::kDatabaseFile)).c_str(), &db), SQLITE_OK);
  sql::RegisterFunctions(db);  // the collation the SQL Server layout's text columns are declared with
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db) << "\n" << sql;
  sqlite3_close(db);
}

}  // namespace nw::test
