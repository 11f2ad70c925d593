// The SQL front ends of both dialects on any text: a statement is translated and prepared on
// the engine, or fails with a provider error; nothing else may come out of it.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "platform/sql/database.h"
#include "platform/sql/error.h"

namespace {

// The translator tests' schema, so that names resolve and the rewrites that read column
// kinds run.
std::unique_ptr<nw::sql::Database> Open(nw::sql::Dialect dialect) {
  auto db = std::make_unique<nw::sql::Database>(":memory:", dialect, nw::sql::Database::OpenMode::kCreate);
  std::ifstream in(NW_SQL_SCHEMA);
  std::stringstream schema;
  schema << in.rdbuf();
  db->ExecuteNative(schema.str());
  return db;
}

}  // namespace

// Input: the first byte picks the dialect ('O' Oracle, anything else SQL Server), the rest
// is the statement.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static auto sqlserver = Open(nw::sql::Dialect::kSqlServer);
  static auto oracle = Open(nw::sql::Dialect::kOracle);
  if (size == 0) return 0;
  nw::sql::Database& db = data[0] == 'O' ? *oracle : *sqlserver;
  const std::string statement(reinterpret_cast<const char*>(data) + 1, size - 1);
  try {
    db.Prepare(statement);  // prepared only: running it could change the schema under later inputs
  } catch (const nw::sql::Error&) {
  }
  return 0;
}
