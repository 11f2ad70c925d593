#include "platform/sql/database.h"

#include <fcntl.h>
#include <unistd.h>

#include <sys/stat.h>

#include <atomic>
#include <cctype>
#include <filesystem>
#include <random>
#include <thread>

#include "automation/descriptors.h"
#include "automation/file_problem.h"
#include "automation/errno_text.h"
#include "platform/sql/dialect_rules.h"
#include "platform/sql/error.h"
#include "platform/sql/functions.h"
#include "platform/sql/side_file.h"
#include "platform/sql/read_stop.h"
#include "platform/sql/tokenizer.h"

namespace nw::sql {
namespace {

namespace fs = std::filesystem;

// A read stopped by the stop flag: the call it belongs to writes nothing more.
[[noreturn]] void Canceled() {
  NoteCanceled();
  throw Error(ErrorCode::kCanceled, "Operation canceled");
}

// A failure to open or set up the database: one for want of a file descriptor is told apart,
// since the file is there and opens once descriptors are free again. Its message names the
// file in the code page.
[[noreturn]] void ThrowOpenFailure(int err, const std::string& path, const std::string& what) {
  if (OutOfDescriptors(err)) throw Error(ErrorCode::kNoDescriptors, DescriptorShortage(err));
  const std::string problem = DatabaseFileProblem(path, err);
  throw Error(ErrorCode::kDataSource, problem.empty() ? what : problem + " (" + what + ")");
}

// A set-up step of an open that failed: a stop cancels it as it cancels a read.
[[noreturn]] void OpenFailed(sqlite3* db, const std::string& path, const std::string& what) {
  if (sqlite3_errcode(db) == SQLITE_INTERRUPT) Canceled();
  ThrowOpenFailure(sqlite3_system_errno(db), path, what);
}

// The failures of a reader that needs room for the WAL's shared-memory file and finds none.
bool NoRoomToShare(int rc) {
  return rc == SQLITE_FULL || rc == SQLITE_IOERR_SHMSIZE || rc == SQLITE_IOERR_SHMOPEN || rc == SQLITE_IOERR_SHMMAP;
}

uint64_t Fnv1a(uint64_t h, std::string_view s) {
  for (char c : s) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  return h;
}

// Databases closed inside a transaction, which closing rolled back.
std::atomic<uint64_t> g_rolled_back_on_close{0};

}  // namespace

uint64_t TransactionsRolledBackOnClose() noexcept { return g_rolled_back_on_close.load(std::memory_order_relaxed); }

// A connection holding a write transaction (BeginTrans in an earlier call) writes: it runs on.
int Database::StopIfReading(void* db) noexcept {
  if (!ReadsStopped() || sqlite3_txn_state(static_cast<sqlite3*>(db), nullptr) == SQLITE_TXN_WRITE) return 0;
  return StopThisRead() ? 1 : 0;
}

int Database::WaitForLock(void* state, int attempts) noexcept {
  auto& wait = *static_cast<Wait*>(state);
  // A writer whose turn the queue gave meets a lock only while one who takes no ticket holds
  // it (another tool); readers meet one only in SQLite's brief recoveries. They poll at one
  // pace, 4 to 12 ms at random, after one quick retry, within the wait already under way.
  if ((attempts == 0 && !wait.writing) || !wait.current) wait.current.emplace(wait.limit);
  if (wait.current->Expired()) return 0;
  thread_local std::minstd_rand jitter(std::random_device{}());
  wait.current->Pause(attempts == 0 ? std::chrono::microseconds(1000)
                                    : std::chrono::microseconds(4000 + jitter() % 8000));
  return 1;
}

void Database::BeginWriting() {
  // A call whose read a stop cancelled ends there, whatever a step made of the failure.
  if (CallCanceled()) throw Error(ErrorCode::kCanceled, "Operation canceled");
  NoteWrite();
  wait_.current.emplace(wait_.limit);
  wait_.writing = true;
  struct EndWait {
    Wait& wait;
    ~EndWait() {
      wait.writing = false;
      wait.current.reset();
    }
  } end{wait_};
  if (!queue_.WaitTurn(*wait_.current)) throw Error(ErrorCode::kTimeout, "Timeout expired");
  Execute(begin_immediate_);  // a failure gives the turn up
}

void Database::LeaveQueueIfDone() noexcept {
  if (sqlite3_get_autocommit(db_)) queue_.Leave();
}

void Database::BeginImmediate() {
  if (InTransaction()) {
    Execute(begin_immediate_);  // fails as it would, without taking a second ticket
    return;
  }
  BeginWriting();
}

void Database::Fail(int rc, const std::string& message) {
  // The engine may have ended the transaction over the failure.
  LeaveQueueIfDone();
  if ((rc & 0xff) == SQLITE_BUSY) throw Error(ErrorCode::kTimeout, "Timeout expired");
  if (rc == SQLITE_INTERRUPT) Canceled();
  // A statement deeper or longer than SQLite's parser, expression trees or compound selects
  // take: the server's own words.
  if (message == "parser stack overflow" || message.starts_with("Expression tree is too large") ||
      message == "too many terms in compound SELECT") {
    RulesOf(dialect_).TooDeep();
  }
  throw Error(ErrorCode::kEngine, message);
}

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
      if (sqlite3_prepare_v2(db_, "SELECT name, type FROM pragma_table_info(?1, ?2)", -1, &stmt, nullptr) ==
          SQLITE_OK) {
        // A dotted name is the table of a database ("main.std_ao").
        const size_t dot = table.rfind('.');
        const std::string_view name = dot == std::string_view::npos ? table : table.substr(dot + 1);
        sqlite3_bind_text(stmt, 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
        if (dot != std::string_view::npos)
          sqlite3_bind_text(stmt, 2, table.data(), static_cast<int>(dot), SQLITE_TRANSIENT);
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

Database::Database(const std::string& path, Dialect dialect, OpenMode mode) : dialect_(dialect), queue_(path) {
  // One thread at a time: SQLite's own locking of every call on the connection is not needed.
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (mode == OpenMode::kCreate ? SQLITE_OPEN_CREATE : 0);
  int rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
  if (rc != SQLITE_OK) {
    const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
    const int err = db_ ? sqlite3_system_errno(db_) : 0;
    sqlite3_close(db_);
    db_ = nullptr;
    ThrowOpenFailure(err, path, message);
  }
  // A double-quoted name that matches no column must fail, not turn into a text.
  sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
  sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
  sqlite3_busy_handler(db_, &Database::WaitForLock, &wait_);
  sqlite3_progress_handler(db_, kStopCheckSteps, &Database::StopIfReading, db_);
  try {
    // Readers then never wait for a writer, and a writer waits only for the one before it.
    // Changing the mode needs the database to itself: it waits its turn like a statement.
    char* error = nullptr;
    if (sqlite3_exec(db_, "PRAGMA journal_mode = WAL", nullptr, nullptr, &error) != SQLITE_OK) {
      std::string message = error ? error : sqlite3_errmsg(db_);
      sqlite3_free(error);
      if (mode == OpenMode::kCreate || !NoRoomToShare(sqlite3_extended_errcode(db_)) || !ReopenForReading(path)) {
        OpenFailed(db_, path, message);
      }
    }
    RegisterFunctions(db_);
    // SQLite builds an automatic index with its column's own collation even where the
    // comparison names another, and then misses rows: a char value compared as text
    // meeting a key column in a join finds nothing. Without statistics the planner also
    // counts on automatic indexes over small tables and walks a large one whole in the
    // order an ORDER BY asks, rather than look it up by its key: off on both engines.
    if (sqlite3_exec(db_, "PRAGMA automatic_index = OFF", nullptr, nullptr, nullptr) != SQLITE_OK) {
      OpenFailed(db_, path, sqlite3_errmsg(db_));
    }
    const std::pair<const char*, sqlite3_stmt**> fixed[] = {{"PRAGMA schema_version", &schema_version_},
                                                            {"BEGIN", &begin_},
                                                            {"BEGIN IMMEDIATE", &begin_immediate_},
                                                            {"COMMIT", &commit_},
                                                            {"ROLLBACK", &rollback_}};
    for (const auto& [sql, stmt] : fixed) {
      if (sqlite3_prepare_v2(db_, sql, -1, stmt, nullptr) != SQLITE_OK) {
        OpenFailed(db_, path, sqlite3_errmsg(db_));
      }
    }
    statements_.reserve(kStatementCacheSize + 1);  // putting a statement back never rehashes
    schema_ = std::make_unique<CatalogSchema>(db_);
  } catch (...) {
    for (sqlite3_stmt* stmt : {schema_version_, begin_, begin_immediate_, commit_, rollback_}) sqlite3_finalize(stmt);
    sqlite3_close(db_);
    throw;
  }
}

// SQLite reads a WAL database with its index in private memory when the connection is
// read-only and the shared-memory file is there to be opened for reading: an empty one will
// do, and making it takes no room on a full disk. Every write then fails.
bool Database::ReopenForReading(const std::string& path) {
  const int fd = OpenBesideDatabase(path, path + "-shm", O_RDONLY);
  if (fd < 0) return false;
  ::close(fd);
  std::string uri = "file:";
  for (char c : path) {
    static const char kHex[] = "0123456789ABCDEF";
    if (c == '%' || c == '?' || c == '#') {
      uri += {'%', kHex[static_cast<unsigned char>(c) >> 4], kHex[c & 0xf]};
    } else {
      uri += c;
    }
  }
  sqlite3_close(db_);
  db_ = nullptr;
  const int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2((uri + "?readonly_shm=1").c_str(), &db_, flags, nullptr) != SQLITE_OK) return false;
  sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
  sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
  sqlite3_busy_handler(db_, &Database::WaitForLock, &wait_);
  sqlite3_progress_handler(db_, kStopCheckSteps, &Database::StopIfReading, db_);
  return sqlite3_exec(db_, "PRAGMA schema_version", nullptr, nullptr, nullptr) == SQLITE_OK;
}

Database::~Database() {
  if (db_ && !sqlite3_get_autocommit(db_)) g_rolled_back_on_close.fetch_add(1, std::memory_order_relaxed);
  DropIdleStatements();
  for (sqlite3_stmt* stmt : {schema_version_, begin_, begin_immediate_, commit_, rollback_}) sqlite3_finalize(stmt);
  sqlite3_close_v2(db_);
}

int Database::Run(sqlite3_stmt* control) noexcept {
  int rc = sqlite3_step(control);
  sqlite3_reset(control);
  LeaveQueueIfDone();
  return rc == SQLITE_DONE || rc == SQLITE_ROW ? SQLITE_OK : rc;
}

void Database::Execute(sqlite3_stmt* control) {
  int rc = sqlite3_step(control);
  if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::string message = sqlite3_errmsg(db_);
    sqlite3_reset(control);
    Fail(rc, message);
  }
  sqlite3_reset(control);
  LeaveQueueIfDone();
}

void Database::Commit() {
  try {
    Execute(commit_);
  } catch (const Error&) {
    if (InTransaction()) Run(rollback_);
    throw;
  }
}

void Database::Rollback() {
  if (InTransaction()) Execute(rollback_);
}

void Database::EndTransaction() noexcept {
  if (sqlite3_get_autocommit(db_)) return;
  if (Run(commit_) != SQLITE_OK) Run(rollback_);
}

uint64_t Database::SchemaKey() {
  int64_t version = -1;
  int rc = sqlite3_step(schema_version_);
  if (rc == SQLITE_ROW) version = sqlite3_column_int64(schema_version_, 0);
  sqlite3_reset(schema_version_);
  if (rc != SQLITE_ROW) Fail(rc, sqlite3_errmsg(db_));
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
    // Prepared before the change: whatever they would fail or find now shows at the next
    // prepare, as it would without keeping them.
    ++generation_;
    DropIdleStatements();
  }
  return schema_key_;
}

std::unique_ptr<Query> Database::Prepare(std::string_view statement) {
  // The schema check and the statement share one transaction, so the file is locked once
  // per statement and the schema cannot change between the check and the run.
  const bool own_transaction = sqlite3_get_autocommit(db_) != 0;
  if (own_transaction) Execute(begin_);
  try {
    Compiled compiled = Compile(statement);
    if (own_transaction && !compiled.lease.empty() && !sqlite3_stmt_readonly(compiled.lease.mapped().stmt)) {
      // A transaction that has read cannot wait for the write lock: SQLite refuses the
      // upgrade at once while another writer holds it. A writer starts over holding the
      // write lock from the first, which waits its turn in the queue, as the servers make a
      // writer wait.
      Release(std::move(compiled.lease));
      Execute(rollback_);
      BeginWriting();
      compiled = Compile(statement);
    }
    if (compiled.lease.empty()) {
      if (own_transaction) EndTransaction();
      return nullptr;
    }
    // Inside a transaction begun earlier too: a call whose read was cancelled writes nothing.
    if (CallCanceled() && !sqlite3_stmt_readonly(compiled.lease.mapped().stmt)) {
      Release(std::move(compiled.lease));
      throw Error(ErrorCode::kCanceled, "Operation canceled");
    }
    return std::unique_ptr<Query>(
        new Query(*this, std::move(compiled.lease), std::move(compiled.translation), own_transaction));
  } catch (...) {
    if (own_transaction) EndTransaction();
    throw;
  }
}

std::string Database::Translated(std::string_view statement) {
  return TranslationCache::Shared().Get(dialect_, SchemaKey(), statement, *schema_)->sql;
}

Database::Compiled Database::Compile(std::string_view statement) {
  Compiled out;
  out.translation = TranslationCache::Shared().Get(dialect_, SchemaKey(), statement, *schema_);
  if (out.translation->sql.empty()) return out;
  out.lease = Acquire(out.translation->sql);
  return out;
}

Database::Lease Database::Acquire(const std::string& sql) {
  auto it = statements_.find(sql);
  if (it == statements_.end()) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &stmt, nullptr);
    if (rc != SQLITE_OK) {
      std::string message = sqlite3_errmsg(db_);
      sqlite3_finalize(stmt);
      Fail(rc, message);
    }
    try {
      ResultColumns columns;
      const int n = sqlite3_column_count(stmt);
      for (int i = 0; i < n; ++i) {
        const char* name = sqlite3_column_name(stmt, i);
        columns.names.emplace_back(name ? name : "");
        columns.declared.push_back(ParseDeclaredType(sqlite3_column_decltype(stmt, i)));
      }
      it = statements_.emplace(sql, CachedStatement{stmt, generation_, std::move(columns)}).first;
    } catch (...) {
      sqlite3_finalize(stmt);
      throw;
    }
  } else {
    Unlink(it->second);
  }
  return statements_.extract(it);
}

void Database::Link(CachedStatement& idle) noexcept {
  idle.newer = nullptr;
  idle.older = newest_;
  if (newest_) newest_->newer = &idle;
  newest_ = &idle;
  if (!oldest_) oldest_ = &idle;
}

void Database::Unlink(CachedStatement& idle) noexcept {
  (idle.newer ? idle.newer->older : newest_) = idle.older;
  (idle.older ? idle.older->newer : oldest_) = idle.newer;
  idle.newer = idle.older = nullptr;
}

void Database::Release(Lease lease) noexcept {
  sqlite3_stmt* stmt = lease.mapped().stmt;
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  if (lease.mapped().generation != generation_) {
    sqlite3_finalize(stmt);
    return;
  }
  auto put = statements_.insert(std::move(lease));
  if (!put.inserted) {  // the same text was prepared again while this one was in use
    sqlite3_finalize(put.node.mapped().stmt);
    return;
  }
  CachedStatement& idle = put.position->second;
  idle.text = &put.position->first;
  Link(idle);
  if (statements_.size() <= kStatementCacheSize) return;
  CachedStatement& victim = *oldest_;
  auto it = statements_.find(*victim.text);
  Unlink(victim);
  sqlite3_finalize(victim.stmt);
  statements_.erase(it);
}

void Database::DropIdleStatements() noexcept {
  for (auto& entry : statements_) sqlite3_finalize(entry.second.stmt);
  statements_.clear();
  newest_ = oldest_ = nullptr;
}

void Database::ExecuteNative(const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    std::string message = error ? error : sqlite3_errmsg(db_);
    sqlite3_free(error);
    throw Error(ErrorCode::kEngine, message);
  }
}

Query::Query(Database& db, Database::Lease lease, std::shared_ptr<const Translation> translation,
             bool own_transaction)
    : db_(db),
      lease_(std::move(lease)),
      stmt_(lease_.mapped().stmt),
      translation_(std::move(translation)),
      own_transaction_(own_transaction) {}

Query::~Query() {
  db_.Release(std::move(lease_));
  // Left without Finish (a failure): nothing of it is kept.
  if (own_transaction_ && !sqlite3_get_autocommit(db_.db_)) db_.Run(db_.rollback_);
  db_.LeaveQueueIfDone();
}

void Query::Finish() {
  sqlite3_reset(stmt_);
  if (!own_transaction_ || sqlite3_get_autocommit(db_.db_)) return;
  own_transaction_ = false;
  try {
    db_.Execute(db_.commit_);
  } catch (const Error&) {
    db_.Run(db_.rollback_);
    throw;
  }
}

bool Query::Step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  db_.Fail(rc, sqlite3_errmsg(db_.db_));
}

ColumnKind Query::computed_kind(int i) const {
  const auto& kinds = translation_->result_kinds;
  return i >= 0 && static_cast<size_t>(i) < kinds.size() ? kinds[static_cast<size_t>(i)] : ColumnKind::kUnknown;
}

}  // namespace nw::sql
