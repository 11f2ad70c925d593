#include "platform/sql/database.h"

#include <cctype>

#include "platform/sql/error.h"
#include "platform/sql/functions.h"
#include "platform/sql/tokenizer.h"

namespace nw::sql {
namespace {

uint64_t Fnv1a(uint64_t h, std::string_view s) {
  for (char c : s) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  return h;
}

}  // namespace

// The declared columns of the database's tables, read on demand and forgotten when the
// schema changes.
class Database::CatalogSchema : public Schema {
 public:
  explicit CatalogSchema(sqlite3* db) : db_(db) {}

  void Clear() { tables_.clear(); }

  bool HasTable(std::string_view table) const override { return Table(table) != nullptr; }

  std::optional<ColumnType> Column(std::string_view table, std::string_view column) const override {
    const auto* columns = Table(table);
    if (!columns) return std::nullopt;
    auto it = columns->types.find(Upper(column));
    if (it == columns->types.end()) return std::nullopt;
    return it->second;
  }

  std::vector<std::string> ColumnNames(std::string_view table) const override {
    const auto* columns = Table(table);
    return columns ? columns->names : std::vector<std::string>{};
  }

 private:
  struct Columns {
    std::unordered_map<std::string, ColumnType> types;  // by upper-cased name
    std::vector<std::string> names;                     // as declared, in order
  };

  const Columns* Table(std::string_view table) const {
    std::string key = Upper(table);
    auto it = tables_.find(key);
    if (it == tables_.end()) {
      Columns columns;
      sqlite3_stmt* stmt = nullptr;
      if (sqlite3_prepare_v2(db_, "SELECT name, type FROM pragma_table_info(?1)", -1, &stmt, nullptr) == SQLITE_OK) {
        std::string name(table);
        sqlite3_bind_text(stmt, 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
          auto col = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
          auto type = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
          if (col) {
            columns.types[Upper(col)] = ParseDeclaredType(type);
            columns.names.emplace_back(col);
          }
        }
      }
      sqlite3_finalize(stmt);
      it = tables_.emplace(key, std::move(columns)).first;
    }
    return it->second.names.empty() ? nullptr : &it->second;
  }

  sqlite3* db_;
  mutable std::unordered_map<std::string, Columns> tables_;
};

Database::Database(const std::string& path, Dialect dialect, OpenMode mode) : dialect_(dialect) {
  int flags = SQLITE_OPEN_READWRITE | (mode == OpenMode::kCreate ? SQLITE_OPEN_CREATE : 0);
  int rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
  if (rc != SQLITE_OK) {
    std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    db_ = nullptr;
    throw Error(ErrorCode::kDataSource, "cannot open the database: " + message);
  }
  // A double-quoted name that matches no column must fail, not turn into a text.
  sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
  sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
  sqlite3_busy_timeout(db_, 5000);
  try {
    RegisterFunctions(db_);
    // SQLite builds an automatic index with its column's own collation even where the
    // comparison names another, and then misses rows: a char value compared as text
    // meeting a key column in a join finds nothing.
    if (dialect == Dialect::kSqlServer &&
        sqlite3_exec(db_, "PRAGMA automatic_index = OFF", nullptr, nullptr, nullptr) != SQLITE_OK) {
      throw Error(ErrorCode::kDataSource, std::string("cannot set up the database: ") + sqlite3_errmsg(db_));
    }
    if (sqlite3_prepare_v2(db_, "PRAGMA schema_version", -1, &schema_version_, nullptr) != SQLITE_OK) {
      throw Error(ErrorCode::kDataSource, std::string("cannot read the database: ") + sqlite3_errmsg(db_));
    }
  } catch (...) {
    sqlite3_finalize(schema_version_);
    sqlite3_close(db_);
    throw;
  }
  schema_ = std::make_unique<CatalogSchema>(db_);
}

Database::~Database() {
  sqlite3_finalize(schema_version_);
  sqlite3_close_v2(db_);
}

void EndTransaction(sqlite3* db) {
  if (sqlite3_get_autocommit(db)) return;
  if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
}

uint64_t Database::SchemaKey() {
  int64_t version = -1;
  int rc = sqlite3_step(schema_version_);
  if (rc == SQLITE_ROW) version = sqlite3_column_int64(schema_version_, 0);
  sqlite3_reset(schema_version_);
  if (rc != SQLITE_ROW) throw Error(ErrorCode::kEngine, sqlite3_errmsg(db_));
  if (version != last_version_) {
    uint64_t h = 1469598103934665603ull;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT type, name, sql FROM sqlite_schema ORDER BY type, name", -1, &stmt, nullptr) ==
        SQLITE_OK) {
      while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int i = 0; i < 3; ++i) {
          auto text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
          h = Fnv1a(h, text ? text : "");
          h = Fnv1a(h, std::string_view("\x1f", 1));
        }
      }
    }
    sqlite3_finalize(stmt);
    schema_key_ = h;
    last_version_ = version;
    schema_->Clear();
  }
  return schema_key_;
}

std::unique_ptr<Query> Database::Prepare(std::string_view statement) {
  // The schema check and the statement share one transaction, so the file is locked once
  // per statement and the schema cannot change between the check and the run.
  const bool own_transaction = sqlite3_get_autocommit(db_) != 0;
  if (own_transaction) ExecuteNative("BEGIN");
  try {
    Compiled compiled = Compile(statement);
    if (own_transaction && compiled.stmt && !sqlite3_stmt_readonly(compiled.stmt)) {
      // A transaction that has read cannot wait for the write lock: SQLite refuses the
      // upgrade at once while another writer holds it. A writer starts over holding the
      // write lock from the first, which waits its turn within the busy timeout, as the
      // servers make a writer wait.
      sqlite3_finalize(compiled.stmt);
      compiled.stmt = nullptr;
      ExecuteNative("ROLLBACK");
      ExecuteNative("BEGIN IMMEDIATE");
      compiled = Compile(statement);
    }
    if (!compiled.stmt) {
      if (own_transaction) EndTransaction(db_);
      return nullptr;
    }
    return std::make_unique<Query>(db_, compiled.stmt, std::move(compiled.translation), own_transaction);
  } catch (...) {
    if (own_transaction) EndTransaction(db_);
    throw;
  }
}

Database::Compiled Database::Compile(std::string_view statement) {
  Compiled out;
  out.translation = TranslationCache::Shared().Get(dialect_, SchemaKey(), statement, *schema_);
  if (out.translation->sql.empty()) return out;
  const std::string& sql = out.translation->sql;
  int rc = sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &out.stmt, nullptr);
  if (rc != SQLITE_OK) {
    std::string message = sqlite3_errmsg(db_);
    sqlite3_finalize(out.stmt);
    throw Error(ErrorCode::kEngine, message);
  }
  return out;
}

void Database::ExecuteNative(const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    std::string message = error ? error : sqlite3_errmsg(db_);
    sqlite3_free(error);
    throw Error(ErrorCode::kEngine, message);
  }
}

Query::Query(sqlite3* db, sqlite3_stmt* stmt, std::shared_ptr<const Translation> translation, bool own_transaction)
    : db_(db), stmt_(stmt), translation_(std::move(translation)), own_transaction_(own_transaction) {}

Query::~Query() {
  sqlite3_finalize(stmt_);
  // Left without Finish (a failure): nothing of it is kept.
  if (own_transaction_ && !sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

void Query::Finish() {
  sqlite3_reset(stmt_);
  if (!own_transaction_ || sqlite3_get_autocommit(db_)) return;
  own_transaction_ = false;
  if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
    std::string message = sqlite3_errmsg(db_);
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw Error(ErrorCode::kEngine, message);
  }
}

bool Query::Step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  throw Error(ErrorCode::kEngine, sqlite3_errmsg(db_));
}

int Query::column_count() const { return sqlite3_column_count(stmt_); }

std::string Query::column_name(int i) const {
  const char* name = sqlite3_column_name(stmt_, i);
  return name ? name : "";
}

ColumnType Query::declared_type(int i) const { return ParseDeclaredType(sqlite3_column_decltype(stmt_, i)); }

ColumnKind Query::computed_kind(int i) const {
  const auto& kinds = translation_->result_kinds;
  return i >= 0 && static_cast<size_t>(i) < kinds.size() ? kinds[static_cast<size_t>(i)] : ColumnKind::kUnknown;
}

}  // namespace nw::sql
