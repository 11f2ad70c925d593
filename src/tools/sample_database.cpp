#include "tools/sample_database.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <filesystem>

#include "automation/ascii.h"
#include "automation/convert.h"
#include "calvexinary/error.h"
#include "platform/sql/error.h"
#include "platform/sql/functions.h"
#include "tools/sample_registry.h"
#include "tools/sample_seed.h"

namespace nw::tools {

namespace {

namespace fs = std::filesystem;

// rc: the engine's result code, when the engine failed; a full disk is told apart.
[[noreturn]] void Fail(const std::string& what, int rc = SQLITE_OK) {
  RaiseError((rc & 0xff) == SQLITE_FULL ? kErrDiskFull : kErrInvalidProcCall, "nwregistry",
             "Cannot build the sample registry: " + what);
}

// "YYYY-MM-DD", "YYYY-MM-DD HH:MM" or "YYYY-MM-DD HH:MM:SS" as "YYYY-MM-DD HH:MM:SS".
std::string NormalDate(const std::string& v, std::string_view column) {
  static const char kShape[] = "dddd-dd-dd dd:dd:dd";
  std::string out = v;
  if (out.size() == 10) out += " 00:00:00";
  if (out.size() == 16) out += ":00";
  bool ok = out.size() == sizeof kShape - 1;
  for (size_t i = 0; ok && i < out.size(); ++i) {
    ok = kShape[i] == 'd' ? IsAsciiDigit(out[i]) : out[i] == kShape[i];
  }
  if (!ok) Fail("'" + v + "' is not a date for " + std::string(column));
  return out;
}

class Database {
 public:
  explicit Database(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
      std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      db_ = nullptr;
      Fail(msg);
    }
    // Text columns and their indexes are declared under SQL Server's text collation.
    try {
      sql::RegisterFunctions(db_);
    } catch (const sql::Error& e) {
      sqlite3_close(db_);
      db_ = nullptr;
      Fail(e.what());
    }
  }
  ~Database() { sqlite3_close(db_); }
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  sqlite3* get() const { return db_; }

  void Exec(const std::string& sql) {
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
      Fail(std::string(sqlite3_errmsg(db_)) + " in: " + sql.substr(0, 200), sqlite3_errcode(db_));
    }
  }

 private:
  sqlite3* db_ = nullptr;
};

// Inserts seeded rows through one prepared statement per table, padding each value to its
// column and storing it in the form of the layout.
class Writer : public SeedSink {
 public:
  Writer(Database& db, Layout layout, bool optional_columns)
      : db_(db), layout_(layout), optional_columns_(optional_columns) {}
  ~Writer() override { sqlite3_finalize(stmt_); }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  void Table(std::string_view table, std::string_view prefix, const std::vector<std::string>& columns) override {
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
    const TableDef& def = SampleTable(table);
    if (def.shared != prefix.empty()) Fail("table " + std::string(table) + " given with the wrong prefix");
    table_ = TableName(def, prefix);
    columns_.clear();
    std::string names, marks;
    for (const std::string& name : columns) {
      const ColumnDef* c = def.Find(name);
      if (c == nullptr) Fail(table_ + " has no column " + name);
      if (c->optional && !optional_columns_) {
        columns_.push_back(nullptr);
        continue;
      }
      columns_.push_back(c);
      names += (names.empty() ? "" : ", ") + name;
      marks += marks.empty() ? "?" : ", ?";
    }
    const std::string sql = "INSERT INTO " + table_ + " (" + names + ") VALUES (" + marks + ")";
    if (sqlite3_prepare_v2(db_.get(), sql.c_str(), -1, &stmt_, nullptr) != SQLITE_OK) {
      Fail(std::string(sqlite3_errmsg(db_.get())) + " in: " + sql, sqlite3_errcode(db_.get()));
    }
  }

  void Row(const std::vector<SeedValue>& values) override {
    if (stmt_ == nullptr) Fail("a row before its table");
    if (values.size() != columns_.size()) Fail("a row of " + table_ + " with the wrong number of values");
    int slot = 0;
    for (size_t i = 0; i < values.size(); ++i) {
      if (columns_[i] != nullptr) Bind(++slot, *columns_[i], values[i]);
    }
    if (sqlite3_step(stmt_) != SQLITE_DONE) {
      Fail(std::string(sqlite3_errmsg(db_.get())) + " in " + table_, sqlite3_errcode(db_.get()));
    }
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }

 private:
  void BindText(int slot, const std::string& text) {
    sqlite3_bind_text(stmt_, slot, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }

  void Bind(int slot, const ColumnDef& c, const SeedValue& value) {
    if (!value) {
      sqlite3_bind_null(stmt_, slot);
      return;
    }
    const std::string& v = *value;
    const std::string where = table_ + "." + std::string(c.name);
    switch (c.kind) {
      case ColumnKind::kKey:
      case ColumnKind::kBinary:
      case ColumnKind::kChar:
      case ColumnKind::kVarChar: {
        if (v.size() > static_cast<size_t>(c.width)) Fail("'" + v + "' is wider than " + where);
        if (!IsPadded(c.kind)) {
          // Oracle keeps no empty texts: they are Null there.
          if (v.empty() && layout_ == Layout::kOracle) {
            sqlite3_bind_null(stmt_, slot);
          } else {
            BindText(slot, v);
          }
        } else {
          BindText(slot, v + std::string(c.width - v.size(), ' '));
        }
        return;
      }
      case ColumnKind::kDate:
        BindText(slot, NormalDate(v, where));
        return;
      case ColumnKind::kInteger:
      case ColumnKind::kBookmark: {
        long long n = 0;
        auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
        if (ec != std::errc() || end != v.data() + v.size()) Fail("'" + v + "' is not a number for " + where);
        sqlite3_bind_int64(stmt_, slot, n);
        return;
      }
    }
  }

  Database& db_;
  Layout layout_;
  bool optional_columns_;
  sqlite3_stmt* stmt_ = nullptr;
  std::string table_;
  std::vector<const ColumnDef*> columns_;
};

// An empty file with owner-only permissions, so that SQLite never writes data readable by others.
void CreatePrivateFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) RaiseError(kErrPermissionDenied, "nwregistry", "Cannot create " + path);
  ::fchmod(fd, 0600);
  ::close(fd);
}

void RemoveQuietly(const std::string& path) {
  std::error_code ec;
  fs::remove(path, ec);
}

void Build(Database& db, const SampleDatabaseOptions& o) {
  db.Exec("PRAGMA journal_mode=MEMORY");
  db.Exec("PRAGMA synchronous=OFF");
  db.Exec("BEGIN");
  const std::vector<std::string> prefixes = SampleDatabasePrefixes();
  // Tables first and their keys once the rows are in: one sorted build of each index costs far
  // less than keeping it through every insert (the demo's text-collated twins above all).
  std::vector<std::string> keys;
  for (const TableDef& t : SampleTables()) {
    for (const std::string& p : t.shared ? std::vector<std::string>{""} : prefixes) {
      const std::vector<std::string> statements = CreateStatements(t, p, o.layout, o.secure_path_column);
      db.Exec(statements.front());
      keys.insert(keys.end(), statements.begin() + 1, statements.end());
    }
  }
  Writer writer(db, o.layout, o.secure_path_column);
  WriteSampleSeed(writer);
  GeneratedSizes sizes;
  if (o.demo) {
    sizes = {sample::kDemoGeneratedFiles, sample::kDemoDocsPerFile, sample::kDemoGeneratedBoxes,
             sample::kDemoGeneratedSpaces, sample::kDemoAttachEvery, sample::kDemoCrowdedDocs,
             sample::kDemoCrowdedAttachments};
  } else {
    sizes = {sample::kSmallGeneratedFiles, sample::kSmallDocsPerFile, sample::kSmallGeneratedBoxes,
             sample::kSmallGeneratedSpaces};
  }
  WriteGeneratedSeed(sizes, writer);
  for (const std::string& sql : keys) db.Exec(sql);
  if (o.layout == Layout::kOracle) {
    // atts_seq carries no prefix: every database's atts bookmarks come from it, so it starts
    // above the highest of them all.
    db.Exec(std::string(sql::kSequenceTableDdl));
    std::string highest;
    for (const std::string& p : prefixes)
      highest += (highest.empty() ? "" : " UNION ALL ") + std::string("SELECT COALESCE(MAX(bookmark), 0) AS m FROM ") +
                 p + "_atts";
    db.Exec("INSERT INTO nw_sequence (name, value) SELECT 'atts_seq', MAX(m) FROM (" + highest + ")");
  }
  db.Exec("COMMIT");
  // Kept in the file: every connection that opens it reads in WAL mode from the first.
  db.Exec("PRAGMA journal_mode=WAL");
}

// The first column of a query's rows, as text.
std::vector<std::string> Names(Database& db, const std::string& sql) {
  std::vector<std::string> out;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db.get(), sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
    Fail(std::string(sqlite3_errmsg(db.get())) + " in: " + sql);
  }
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    const unsigned char* v = sqlite3_column_text(stmt, 0);
    out.emplace_back(v ? reinterpret_cast<const char*>(v) : "");
  }
  sqlite3_finalize(stmt);
  return out;
}

}  // namespace

int AddSampleKeys(const std::string& path, Layout layout) {
  if (!fs::is_regular_file(path)) Fail(path + " is not a registry database");
  Database db(path);
  std::vector<std::string> tables = Names(db, "SELECT name FROM sqlite_schema WHERE type = 'table'");
  for (std::string& t : tables) t = LCase(t);  // names ignore case
  const std::vector<std::string> before = Names(db, "SELECT name FROM sqlite_schema WHERE type = 'index'");
  // The prefixes as stored (blank-padded char(3)); compared byte-wise, so no collation is needed.
  std::vector<std::string> prefixes;
  for (const std::string& p : Names(db, "SELECT DISTINCT rtrim(CAST(db_prefix AS BLOB)) FROM std_db")) {
    if (!p.empty()) prefixes.push_back(p);
  }
  auto holds = [&](const std::string& name) {
    return std::find(tables.begin(), tables.end(), LCase(name)) != tables.end();
  };
  db.Exec("BEGIN");
  for (const TableDef& t : SampleTables()) {
    for (const std::string& p : t.shared ? std::vector<std::string>{""} : prefixes) {
      if (!holds(TableName(t, p))) continue;
      for (const std::string& sql : IndexStatements(t, p, layout)) db.Exec(sql);
    }
  }
  db.Exec("COMMIT");
  const size_t after = Names(db, "SELECT name FROM sqlite_schema WHERE type = 'index'").size();
  return static_cast<int>(after - before.size());
}

void WriteSampleDatabase(const std::string& path, const SampleDatabaseOptions& options) {
  const std::string tmp = path + ".new";
  RemoveQuietly(tmp);
  CreatePrivateFile(tmp);
  try {
    {
      Database db(tmp);
      Build(db, options);
    }
    // A journal left beside an older file would be rolled into the new one.
    for (const char* suffix : {"-journal", "-wal", "-shm"}) RemoveQuietly(path + suffix);
    std::error_code ec;
    fs::rename(tmp, path, ec);
    if (ec) RaiseError(kErrPermissionDenied, "nwregistry", "Cannot put " + path + " in place: " + ec.message());
  } catch (...) {
    RemoveQuietly(tmp);
    throw;
  }
}

}  // namespace nw::tools
