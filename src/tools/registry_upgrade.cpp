/*
 * Brings a registry database to the declarations of the sample catalogue in one transaction,
 * keeping its rows. UpgradeSampleDatabase walks the catalogue's tables, once for a shared table
 * and once per stored prefix for the others. It creates those that are absent, compares the rest
 * through DeclaredColumns and WantedColumns, and hands those that differ to Rebuild. The sequence
 * and the index statements follow when the tables stand. An exception before COMMIT destroys the
 * RegistryFile, and closing its connection rolls the work back.
 */
#include "tools/registry_upgrade.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <set>

#include "automation/ascii.h"
#include "platform/sql/functions.h"
#include "platform/sql/schema.h"
#include "tools/registry_file.h"
#include "tools/sample_database.h"

namespace nw::tools {

namespace {

// Shared by the check made before the database is open and by the RegistryFile opened after it, so
// both failures read alike.
constexpr char kUpgradeLead[] = "Cannot upgrade the registry: ";

// A column as the database declares it now.
struct Declared {
  // Spelled as the database has it, so a rebuilt table keeps the spelling.
  std::string name;
  std::string type;
  std::string collation;  // "BINARY" when none is named
  bool not_null = false;
  std::string default_value;  // as declared; "" for none
  int key_position = 0;       // in the primary key, from 1; 0 outside it
};

std::vector<Declared> DeclaredColumns(RegistryFile& db, const std::string& table) {
  std::vector<Declared> out;
  sqlite3_stmt* stmt = nullptr;
  const std::string sql = "SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?1)";
  if (sqlite3_prepare_v2(db.get(), sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
    db.Fail(std::string(sqlite3_errmsg(db.get())) + " in: " + sql);
  }
  sqlite3_bind_text(stmt, 1, table.c_str(), -1, SQLITE_TRANSIENT);
  auto text = [&](int i) {
    const unsigned char* v = sqlite3_column_text(stmt, i);
    return v ? std::string(reinterpret_cast<const char*>(v)) : std::string();
  };
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    out.push_back({text(0), text(1), "BINARY", sqlite3_column_int(stmt, 2) != 0, text(3), sqlite3_column_int(stmt, 4)});
  }
  sqlite3_finalize(stmt);
  for (Declared& c : out) {
    const char* collation = nullptr;
    if (sqlite3_table_column_metadata(db.get(), "main", table.c_str(), c.name.c_str(), nullptr, &collation, nullptr,
                                      nullptr, nullptr) != SQLITE_OK) {
      db.Fail(std::string(sqlite3_errmsg(db.get())) + " reading " + table + "." + c.name);
    }
    if (collation) c.collation = collation;
  }
  return out;
}

// The pointer leads into table.columns and holds only as long as the table does. Null means the
// catalogue does not know the column.
const ColumnDef* CatalogueColumn(const TableDef& table, std::string_view name) {
  for (const ColumnDef& c : table.columns)
    if (AsciiEqualNoCase(c.name, name)) return &c;
  return nullptr;
}

// A column's declaration in a CREATE TABLE; key_only: the table's primary key is this column alone.
std::string Declaration(const Declared& c, bool key_only) {
  std::string out = c.name + (c.type.empty() ? "" : " " + c.type);
  if (key_only) out += " PRIMARY KEY";
  if (c.not_null) out += " NOT NULL";
  // SQLite takes a bare DEFAULT only for literals and the like; in parentheses an expression is
  // accepted too. A stored default of 0 becomes DEFAULT (0).
  if (!c.default_value.empty()) out += " DEFAULT (" + c.default_value + ")";
  if (!AsciiEqualNoCase(c.collation, "BINARY")) out += " COLLATE " + c.collation;
  return out;
}

// What a table's columns must become, and why.
struct Wanted {
  // All the table's columns in their present order, changed or not, because Rebuild declares the
  // new table from this list alone.
  std::vector<Declared> columns;
  std::vector<std::string> widened;  // "atts_description RAWTEXT(64) widened to RAWTEXT(255)"
  int recollated = 0;                // char columns put under ss_text
  std::set<std::string> from;        // their collations before
};

// Starts from the present declarations and changes only what falls short, so a column the
// catalogue lacks passes through as it is. With widened empty and recollated 0, the caller leaves
// the table alone.
Wanted WantedColumns(const TableDef& def, const std::vector<Declared>& now, Layout layout) {
  Wanted wanted{now, {}, 0, {}};
  for (Declared& c : wanted.columns) {
    const ColumnDef* cat = CatalogueColumn(def, c.name);
    if (cat == nullptr) continue;
    const std::string type = DeclaredType(*cat, layout);
    const std::optional<int> width = sql::ParseDeclaredType(c.type.c_str()).width;
    const std::optional<int> wanted_width = sql::ParseDeclaredType(type.c_str()).width;
    // Both widths must be known, and only a smaller one changes: 64 against a wanted 255 is
    // widened, 255 against 64 stays, so no declaration gets narrower.
    if (width && wanted_width && *width < *wanted_width) {
      wanted.widened.push_back(c.name + " " + c.type + " widened to " + type);
      c.type = type;
    }
    const bool text = cat->kind == ColumnKind::kChar || cat->kind == ColumnKind::kVarChar;
    // The Oracle layout keeps the collations it has.
    if (layout == Layout::kSqlServer && text && !AsciiEqualNoCase(c.collation, sql::kSsTextCollation)) {
      wanted.from.insert(c.collation);
      ++wanted.recollated;
      c.collation = sql::kSsTextCollation;
    }
  }
  return wanted;
}

std::string Joined(const std::vector<std::string>& parts, std::string_view comma = ", ") {
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : std::string(comma)) + p;
  return out;
}

// count(*) gives one row even for an empty table, so at(0) has a value to read.
long long RowCount(RegistryFile& db, const std::string& table) {
  const std::string text = db.Names("SELECT count(*) FROM " + table).at(0);
  long long n = 0;
  std::from_chars(text.data(), text.data() + text.size(), n);
  return n;
}

// Makes the table again under the wanted declarations, rows and own indexes and triggers kept,
// and the views and triggers that name it working.
void Rebuild(RegistryFile& db, const std::string& table, const std::vector<Declared>& wanted) {
  std::vector<std::string> columns, declarations;
  std::vector<std::string> keys(wanted.size());  // by their place in the key
  for (const Declared& c : wanted) {
    columns.push_back(c.name);
    // Key places count from 1 and need not follow column order: a column with place 2 goes to
    // keys[1]. Slots left empty are erased below, which leaves the key's columns in key order.
    if (c.key_position > 0 && static_cast<size_t>(c.key_position) <= keys.size()) keys[c.key_position - 1] = c.name;
  }
  std::erase(keys, std::string());
  for (const Declared& c : wanted) declarations.push_back(Declaration(c, keys.size() == 1 && c.key_position > 0));
  if (keys.size() > 1) declarations.push_back("PRIMARY KEY (" + Joined(keys) + ")");
  // Read before DROP TABLE, which deletes the table's indexes and triggers with it. Indexes that
  // SQLite makes for a key have null sql and come back with the new CREATE TABLE.
  const std::vector<std::string> own = db.Names(
      "SELECT sql FROM sqlite_schema WHERE type IN ('index', 'trigger') AND sql IS NOT NULL AND tbl_name = '" + table +
      "' COLLATE NOCASE");
  const long long before = RowCount(db, table);
  const std::string rebuilt = "nw_upgrade_" + table;
  db.Exec("CREATE TABLE " + rebuilt + " (" + Joined(declarations) + ")");
  db.Exec("INSERT INTO " + rebuilt + " (" + Joined(columns) + ") SELECT " + Joined(columns) + " FROM " + table);
  // Compared while the old table still stands; a difference raises the error before anything is
  // dropped.
  if (RowCount(db, rebuilt) != before) db.Fail(table + " would not keep its " + std::to_string(before) + " rows");
  db.Exec("DROP TABLE " + table);
  // A view or another table's trigger naming the table would fail the rename's check of the
  // schema while the table is gone; under its name again, they read the new one.
  db.Exec("PRAGMA legacy_alter_table = ON");
  db.Exec("ALTER TABLE " + rebuilt + " RENAME TO " + table);
  db.Exec("PRAGMA legacy_alter_table = OFF");
  // Run last, since these statements name the table by its own name, which the new one bears only
  // after the rename. The triggers are thus also absent while the rows are copied.
  for (const std::string& sql : own) db.Exec(sql);
}

}  // namespace

std::vector<std::string> UpgradeSampleDatabase(const std::string& path, Layout layout) {
  if (!std::filesystem::is_regular_file(path)) FailRegistryWrite(kUpgradeLead, path + " is not a registry database");
  RegistryFile db(path, kUpgradeLead);
  sqlite3_busy_timeout(db.get(), 10000);  // a writer's transaction under way ends first
  // Takes the write lock at once, so no other writer can change the schema between the reading
  // below and the changes based on it.
  db.Exec("BEGIN IMMEDIATE");
  std::vector<std::string> tables = db.Names("SELECT name FROM sqlite_schema WHERE type = 'table'");
  for (std::string& t : tables) t = AsciiLower(t);  // names ignore case
  auto holds = [&](const std::string& name) {
    return std::find(tables.begin(), tables.end(), AsciiLower(name)) != tables.end();
  };
  const size_t indexes_before = db.Names("SELECT name FROM sqlite_schema WHERE type = 'index'").size();
  // The prefixes as stored (blank-padded char(3)); compared byte-wise, so no collation is needed.
  // A database whose tables the registry does not hold gets none.
  std::vector<std::string> prefixes;
  // A stored "AB " is trimmed to "AB" and kept only if a table ab_doc exists, ignoring case.
  for (const std::string& p : db.Names("SELECT DISTINCT rtrim(CAST(db_prefix AS BLOB)) FROM std_db")) {
    if (!p.empty() && holds(p + "_doc")) prefixes.push_back(p);
  }
  std::vector<std::string> changes;
  // Tables rebuilt only for their collation are told in one line.
  int recollated_tables = 0, recollated_columns = 0;
  long long recollated_rows = 0;
  std::set<std::string> recollated_from;
  for (const TableDef& t : SampleTables()) {
    for (const std::string& p : t.shared ? std::vector<std::string>{""} : prefixes) {
      const std::string name = TableName(t, p);
      if (!holds(name)) {
        // Only the first statement runs here; indexes are left to the later pass. The name is
        // entered in tables so that holds finds it there.
        db.Exec(CreateStatements(t, p, layout, true).front());
        tables.push_back(AsciiLower(name));
        changes.push_back(name + " added");
        continue;
      }
      const Wanted wanted = WantedColumns(t, DeclaredColumns(db, name), layout);
      // This is what makes a second run leave the tables as they are.
      if (wanted.widened.empty() && wanted.recollated == 0) continue;
      Rebuild(db, name, wanted.columns);
      const long long rows = RowCount(db, name);
      std::string collated;
      if (wanted.recollated > 0) {
        collated = std::to_string(wanted.recollated) + " char column(s) under " + sql::kSsTextCollation + " (were " +
                   Joined({wanted.from.begin(), wanted.from.end()}) + ")";
      }
      // A widened table gets a line of its own, which also tells its collation change. The others
      // are summed: two tables of 10 and 20 rows are told as 2 table(s) with 30 rows.
      if (!wanted.widened.empty()) {
        changes.push_back(name + " rebuilt with its " + std::to_string(rows) + " rows: " + Joined(wanted.widened, "; ") +
                          (collated.empty() ? "" : "; " + collated));
        continue;
      }
      ++recollated_tables;
      recollated_columns += wanted.recollated;
      recollated_rows += rows;
      recollated_from.insert(wanted.from.begin(), wanted.from.end());
    }
  }
  if (recollated_tables > 0) {
    changes.push_back(std::to_string(recollated_tables) + " table(s) rebuilt with their " +
                      std::to_string(recollated_rows) + " rows: " + std::to_string(recollated_columns) +
                      " char column(s) under " + sql::kSsTextCollation + " (were " +
                      Joined({recollated_from.begin(), recollated_from.end()}) + ")");
  }
  if (layout == Layout::kOracle && !holds("nw_sequence")) {
    for (const std::string& sql : AttsSequenceStatements(prefixes)) db.Exec(sql);
    // The value is read back from the new table, so the text tells where the sequence really
    // stands.
    changes.push_back("nw_sequence added, atts_seq at " + db.Names("SELECT value FROM nw_sequence").at(0));
  }
  // A separate pass after the rebuilds, so that it meets the final tables with their own indexes
  // already restored.
  for (const TableDef& t : SampleTables()) {
    for (const std::string& p : t.shared ? std::vector<std::string>{""} : prefixes) {
      if (!holds(TableName(t, p))) continue;
      for (const std::string& sql : IndexStatements(t, p, layout)) db.Exec(sql);
    }
  }
  // The statements do not say what they added, so the number is a difference of counts: 40 indexes
  // before and 46 now are told as 6.
  const size_t indexes_added = db.Names("SELECT name FROM sqlite_schema WHERE type = 'index'").size() - indexes_before;
  if (indexes_added > 0) changes.push_back(std::to_string(indexes_added) + " key(s) added");
  // Nothing is kept until here, and the list of changes is answered only once they are committed.
  db.Exec("COMMIT");
  return changes;
}

}  // namespace nw::tools
