/*
 * Builds a sample registry as an SQLite file beside its final path and renames it into place once
 * it is complete. Build creates the tables, lets the seed functions push rows into a Writer, then
 * adds the keys and, for Oracle, the sequence, before it commits. The Writer is told the table
 * first and then given its rows, which it checks and converts to the column declarations. A
 * failure at any step raises an error, and the temporary file is removed before the error goes on
 * to the caller.
 */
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
#include "tools/registry_file.h"
#include "tools/sample_registry.h"
#include "tools/sample_seed.h"

namespace nw::tools {

namespace {

namespace fs = std::filesystem;

constexpr char kBuildLead[] = "Cannot build the sample registry: ";

// Never returns, so callers go on without a branch for the bad case. rc carries SQLite's code
// where there is one, and SQLITE_OK means the fault lies in the data.
[[noreturn]] void Fail(const std::string& what, int rc = SQLITE_OK) { FailRegistryWrite(kBuildLead, what, rc); }

// "YYYY-MM-DD", "YYYY-MM-DD HH:MM" or "YYYY-MM-DD HH:MM:SS" as "YYYY-MM-DD HH:MM:SS".
std::string NormalDate(const std::string& v, std::string_view column) {
  // In the shape, d stands for a digit and any other character for itself. "2024-03-05 07:08" has
  // 16 characters, gains ":00" and matches at 19; a text of another length matches neither step
  // and fails.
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

// Inserts seeded rows through one prepared statement per table, padding each value to its
// column and storing it in the form of the layout.
class Writer : public SeedSink {
 public:
  Writer(RegistryFile& db, Layout layout, bool optional_columns)
      : db_(db), layout_(layout), optional_columns_(optional_columns) {}
  ~Writer() override { sqlite3_finalize(stmt_); }
  // The Writer owns its statement, and a copy would finalize it a second time.
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  void Table(std::string_view table, std::string_view prefix, const std::vector<std::string>& columns) override {
    sqlite3_finalize(stmt_);
    // Cleared before the checks below can raise, or the destructor would finalize the same
    // statement again.
    stmt_ = nullptr;
    const TableDef& def = SampleTable(table);
    // A shared table must come with an empty prefix, and a table kept per database with a
    // non-empty one.
    if (def.shared != prefix.empty()) Fail("table " + std::string(table) + " given with the wrong prefix");
    table_ = TableName(def, prefix);
    columns_.clear();
    std::string names, marks;
    for (const std::string& name : columns) {
      const ColumnDef* c = def.Find(name);
      if (c == nullptr) Fail(table_ + " has no column " + name);
      if (c->optional && !optional_columns_) {
        // The null holds the place of a column left out, so that values still match columns by
        // position. For columns a, x, b with x left out, the statement has two marks and the third
        // value goes to the second.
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
    // Seeds give a value for a left-out column too, so the count is compared with the columns
    // named, not with the marks.
    if (values.size() != columns_.size()) Fail("a row of " + table_ + " with the wrong number of values");
    int slot = 0;
    for (size_t i = 0; i < values.size(); ++i) {
      // SQLite numbers parameters from 1, and only the columns kept use up a number.
      if (columns_[i] != nullptr) Bind(++slot, *columns_[i], values[i]);
    }
    if (sqlite3_step(stmt_) != SQLITE_DONE) {
      Fail(std::string(sqlite3_errmsg(db_.get())) + " in " + table_, sqlite3_errcode(db_.get()));
    }
    // Reset readies the statement for the next row but keeps its bindings, which are therefore
    // cleared separately.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }

 private:
  void BindText(int slot, const std::string& text) {
    // SQLITE_TRANSIENT makes SQLite copy the text: padded values and dates are temporaries, gone
    // before the row is stepped.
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
        // A value that is too wide is refused, never cut. The check also keeps the padding length
        // below from wrapping round.
        if (v.size() > static_cast<size_t>(c.width)) Fail("'" + v + "' is wider than " + where);
        if (!IsPadded(c.kind)) {
          // Oracle keeps no empty texts: they are Null there.
          if (v.empty() && layout_ == Layout::kOracle) {
            sqlite3_bind_null(stmt_, slot);
          } else {
            BindText(slot, v);
          }
        } else {
          // "AB" in a column of width 4 is stored as "AB" and two blanks. An empty text becomes
          // all blanks, under Oracle as well.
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
        // The whole text must be a number that fits: "12a" stops early, while an empty or
        // overflowing text sets ec.
        if (ec != std::errc() || end != v.data() + v.size()) Fail("'" + v + "' is not a number for " + where);
        sqlite3_bind_int64(stmt_, slot, n);
        return;
      }
    }
  }

  RegistryFile& db_;
  Layout layout_;
  bool optional_columns_;
  sqlite3_stmt* stmt_ = nullptr;
  std::string table_;
  // One entry per column named in Table, null where it is left out of the statement.
  std::vector<const ColumnDef*> columns_;
};

// An empty file with owner-only permissions, so that SQLite never writes data readable by others.
void CreatePrivateFile(const std::string& path) {
  // The mode counts only when open creates the file, and the umask can reduce it, so fchmod sets
  // it again on the descriptor.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) RaiseError(kErrPermissionDenied, "nwregistry", "Cannot create " + path);
  ::fchmod(fd, 0600);
  ::close(fd);
}

void RemoveQuietly(const std::string& path) {
  // With an error code nothing is thrown, so a missing file is no problem and the call can be made
  // inside a catch block.
  std::error_code ec;
  fs::remove(path, ec);
}

void Build(RegistryFile& db, const SampleDatabaseOptions& o) {
  // These settings come before BEGIN because SQLite does not change them inside a transaction.
  // With the journal in memory and no syncing, a crash can spoil the file being built, which is
  // still under its temporary name.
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
      // The first statement creates the table, and those after it wait in keys.
      db.Exec(statements.front());
      keys.insert(keys.end(), statements.begin() + 1, statements.end());
    }
  }
  // Must get the same column choice as CreateStatements, or the inserts would name a column the
  // table lacks.
  Writer writer(db, o.layout, o.secure_path_column);
  WriteSampleSeed(writer);
  GeneratedSizes sizes;
  if (o.demo) {
    sizes = {sample::kDemoGeneratedFiles, sample::kDemoDocsPerFile, sample::kDemoGeneratedBoxes,
             sample::kDemoGeneratedSpaces, sample::kDemoAttachEvery, sample::kDemoCrowdedDocs,
             sample::kDemoCrowdedAttachments};
  } else {
    // The sizes not listed here keep the defaults of GeneratedSizes.
    sizes = {sample::kSmallGeneratedFiles, sample::kSmallDocsPerFile, sample::kSmallGeneratedBoxes,
             sample::kSmallGeneratedSpaces};
  }
  WriteGeneratedSeed(sizes, writer);
  for (const std::string& sql : keys) db.Exec(sql);
  if (o.layout == Layout::kOracle) {
    // Has to follow the seeding, since it reads the highest bookmark from the filled tables.
    for (const std::string& sql : AttsSequenceStatements(prefixes)) db.Exec(sql);
  }
  // SQLite cannot switch to WAL inside a transaction, so the commit comes first.
  db.Exec("COMMIT");
  // Kept in the file: every connection that opens it reads in WAL mode from the first.
  db.Exec("PRAGMA journal_mode=WAL");
}

}  // namespace

std::vector<std::string> AttsSequenceStatements(const std::vector<std::string>& prefixes) {
  // Highest bookmarks of 40 in one table and 75 in another store 75. An empty table counts as 0,
  // and the leading SELECT 0 keeps the query valid when there are no prefixes.
  std::string highest = "SELECT 0 AS m";
  for (const std::string& p : prefixes) highest += " UNION ALL SELECT COALESCE(MAX(bookmark), 0) FROM " + p + "_atts";
  return {std::string(sql::kSequenceTableDdl),
          "INSERT INTO nw_sequence (name, value) SELECT 'atts_seq', MAX(m) FROM (" + highest + ")"};
}

void WriteSampleDatabase(const std::string& path, const SampleDatabaseOptions& options) {
  // The same directory means the same file system, where a rename replaces the old file in one
  // step.
  const std::string tmp = path + ".new";
  RemoveQuietly(tmp);
  CreatePrivateFile(tmp);
  try {
    {
      // Scoped so that the connection object is gone before the file is renamed.
      RegistryFile db(tmp, kBuildLead);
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
