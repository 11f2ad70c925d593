#pragma once
// One SQLite database read through one dialect: the engine functions are registered on it,
// and every statement is translated (through the shared cache) before it is prepared.
// Prepared statements are kept per database by their translated text and handed out again
// once the query that used them is gone; a schema change drops the idle ones.
// A Database belongs to one thread at a time; its queries must not outlive it.
#include <sqlite3.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/sql/dialect.h"
#include "platform/sql/lock_wait.h"
#include "platform/sql/schema.h"
#include "platform/sql/translator.h"
#include "platform/sql/writer_queue.h"

namespace nw::sql {

class Query;

class Database {
 public:
  enum class OpenMode { kExisting, kCreate };

  // Throws sql::Error (kDataSource) when the file cannot be opened as a database.
  Database(const std::string& path, Dialect dialect, OpenMode mode = OpenMode::kExisting);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  Dialect dialect() const { return dialect_; }
  sqlite3* handle() const { return db_; }

  // How long a statement waits for another connection's lock before it fails with kTimeout;
  // zero waits without end. Within one call by name the waits together stay within it
  // (lock_wait.h). Writers are served in the order they asked (writer_queue.h).
  void set_wait_limit(std::chrono::milliseconds limit) { wait_.limit = limit; }

  // Translates and prepares one statement of the dialect; null when it has nothing to run.
  // Throws sql::Error.
  std::unique_ptr<Query> Prepare(std::string_view statement);

  // The SQLite text a statement of the dialect runs as (empty when it has nothing to run),
  // for tools and tests that read its query plan. Throws sql::Error.
  std::string Translated(std::string_view statement);

  // Runs SQLite text as it stands, untranslated (schema set-up by tools and tests).
  void ExecuteNative(const std::string& sql);

  // A transaction a caller groups statements in, begun with the write lock taken. The engine
  // ends one itself on some failures: InTransaction tells. Commit rolls back when the commit
  // fails. Begin and Commit throw sql::Error; Rollback does nothing outside a transaction.
  void BeginImmediate();
  void Commit();
  void Rollback();
  bool InTransaction() const { return sqlite3_get_autocommit(db_) == 0; }

 private:
  friend class Query;
  class CatalogSchema;

  // What SQLite tells of a statement's result columns, read once when it is prepared: a kept
  // statement is dropped when the schema changes, so this cannot go stale.
  struct ResultColumns {
    std::vector<std::string> names;
    std::vector<ColumnType> declared;
  };
  // Idle prepared statements by translated text. A statement in use is taken out (as its
  // node, so handing it out and back allocates nothing) and cannot be handed out twice.
  struct CachedStatement {
    sqlite3_stmt* stmt = nullptr;
    uint64_t generation = 0;  // the schema generation it was prepared under
    ResultColumns columns;
    // The idle ones in the order they were put back, so the one idle longest is dropped
    // without a walk over the others; a statement in use is in no order.
    CachedStatement* newer = nullptr;
    CachedStatement* older = nullptr;
    const std::string* text = nullptr;  // its key while idle
  };
  using StatementCache = std::unordered_map<std::string, CachedStatement>;
  using Lease = StatementCache::node_type;
  static constexpr size_t kStatementCacheSize = 64;

  // Opens the database again for reading only, when the disk has no room for the file readers
  // share; false when that fails too.
  bool ReopenForReading(const std::string& path);

  // A key that changes whenever the declared tables change.
  uint64_t SchemaKey();

  // The statement translated for the schema as it is now and prepared; the lease is empty
  // when it has nothing to run. Throws sql::Error.
  struct Compiled {
    std::shared_ptr<const Translation> translation;
    Lease lease;
  };
  Compiled Compile(std::string_view statement);

  // An idle statement for the text, or a newly prepared one. Throws sql::Error.
  Lease Acquire(const std::string& sql);
  // Resets the statement and keeps it for the next query of the same text.
  void Release(Lease lease) noexcept;
  void DropIdleStatements() noexcept;
  void Link(CachedStatement& idle) noexcept;
  void Unlink(CachedStatement& idle) noexcept;

  struct Wait {
    std::chrono::milliseconds limit{kDefaultWaitLimit};
    std::optional<LockWait> current;  // the wait under way
    bool writing = false;             // begun for a writer's turn: SQLite's waits draw on it too
  };
  static constexpr std::chrono::milliseconds kDefaultWaitLimit{30000};
  static int WaitForLock(void* wait, int attempts) noexcept;
  // A read of a process that is ending stops (read_stop.h); the check costs one load per
  // kStopCheckSteps engine steps, a few microseconds of work.
  static constexpr int kStopCheckSteps = 1000;
  static int StopIfReading(void*) noexcept;
  // Waits for this writer's turn, then begins a transaction holding the write lock.
  // Throws sql::Error (kTimeout when the writers ahead held the lock past the wait's end).
  void BeginWriting();
  // The turn goes to the next writer once this connection's transaction has ended.
  void LeaveQueueIfDone() noexcept;
  // The engine's error for a failed call: a lock still held when the wait ran out is kTimeout.
  [[noreturn]] void Fail(int rc, const std::string& message);

  // BEGIN, COMMIT and the like, prepared once. Run returns SQLite's result code;
  // Execute throws sql::Error. Either gives the turn up when the transaction has ended.
  int Run(sqlite3_stmt* control) noexcept;
  void Execute(sqlite3_stmt* control);
  // Commits the open transaction (rolls it back when the commit fails); nothing in autocommit.
  void EndTransaction() noexcept;

  Dialect dialect_;
  Wait wait_;
  WriterQueue queue_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* schema_version_ = nullptr;
  sqlite3_stmt* begin_ = nullptr;
  sqlite3_stmt* begin_immediate_ = nullptr;
  sqlite3_stmt* commit_ = nullptr;
  sqlite3_stmt* rollback_ = nullptr;
  int64_t last_version_ = -1;
  uint64_t schema_key_ = 0;
  uint64_t generation_ = 0;
  StatementCache statements_;
  CachedStatement* newest_ = nullptr;  // the idle statements, newest put back first
  CachedStatement* oldest_ = nullptr;
  std::unique_ptr<CatalogSchema> schema_;
};

// How many databases of this process were closed inside a transaction (BeginTrans without its
// end), which closing rolled back; so a host that is ending can say so.
uint64_t TransactionsRolledBackOnClose() noexcept;

// A prepared, translated statement. Step() moves to the next row.
class Query {
 public:
  ~Query();
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;

  // True when a row is ready, false at the end. Throws sql::Error (kEngine).
  bool Step();
  // Ends the statement and commits what it wrote; throws sql::Error when the commit fails
  // (then nothing of it is kept). A query destroyed without Finish keeps nothing.
  void Finish();

  int column_count() const { return static_cast<int>(columns().names.size()); }
  const std::string& column_name(int i) const { return columns().names[static_cast<size_t>(i)]; }
  const std::vector<std::string>& column_names() const { return columns().names; }
  // The declared type of a bare column; kUnknown for a computed one.
  const ColumnType& declared_type(int i) const { return columns().declared[static_cast<size_t>(i)]; }
  // What the front end knows of a computed column (a date); kUnknown otherwise.
  ColumnKind computed_kind(int i) const;
  sqlite3_stmt* statement() const { return stmt_; }
  const std::string& sql() const { return translation_->sql; }

 private:
  friend class Database;
  // own_transaction: the query ends the transaction its Prepare began when it is destroyed.
  Query(Database& db, Database::Lease lease, std::shared_ptr<const Translation> translation, bool own_transaction);
  const Database::ResultColumns& columns() const { return lease_.mapped().columns; }

  Database& db_;
  Database::Lease lease_;
  sqlite3_stmt* stmt_;
  std::shared_ptr<const Translation> translation_;
  bool own_transaction_;
};

}  // namespace nw::sql
