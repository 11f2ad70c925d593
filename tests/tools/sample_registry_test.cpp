// The sample registry in both layouts: declared types, stored forms, the relations the
// lookups follow (with the partners that are missing on purpose), and the seeded values
// the other suites name.
#include "tools/sample_registry.h"

#include <gtest/gtest.h>

#include "platform/fulltext/engine.h"
#include "platform/sql/functions.h"
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "calvexinary/error.h"
#include "platform/host/setup_record.h"
#include "support/command.h"
#include "support/earlier_registry.h"
#include "support/temp_dir.h"
#include "tools/registry_builder.h"
#include "tools/sample_schema.h"
#include "tools/sample_seed.h"

namespace nw::tools {
namespace {

namespace s = sample;

// Read-only view of a registry database, through which the tests read what CreateRegistry or the
// command stored. It owns its connection, which is why copying is deleted: a second owner would
// close the same handle again. Values come back as text, so expectations are written as strings
// even for counts.
class Db {
 public:
  // Opening read-only, without the create flag, makes a missing file an error instead of a new
  // empty database. The failure is reported with ADD_FAILURE because the ASSERT macros return from
  // the function, which a constructor does not allow.
  explicit Db(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << "cannot open " << path;
    }
    sql::RegisterFunctions(db_);  // the collation the SQL Server layout declares
  }
  ~Db() { sqlite3_close(db_); }
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;

  // Every row, its values as text ("<null>" for NULL).
  std::vector<std::vector<std::string>> Rows(const std::string& sql) const {
    // A statement that does not prepare fails the test with SQLite's message and the SQL, and
    // yields no rows, so the caller's own comparison usually fails beside it with the cause
    // already printed.
    std::vector<std::vector<std::string>> rows;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << sqlite3_errmsg(db_) << " in: " << sql;
      return rows;
    }
    while (sqlite3_step(st) == SQLITE_ROW) {
      std::vector<std::string> row;
      for (int i = 0; i < sqlite3_column_count(st); ++i) {
        // The text must be fetched before the byte count: sqlite3_column_text may convert the
        // value, and sqlite3_column_bytes then gives the length of the converted form. Taking the
        // length rather than stopping at a terminator keeps padding and embedded zero bytes. An
        // integer 3 arrives here as "3".
        const unsigned char* v = sqlite3_column_text(st, i);
        row.push_back(v ? std::string(reinterpret_cast<const char*>(v), sqlite3_column_bytes(st, i)) : "<null>");
      }
      rows.push_back(row);
    }
    sqlite3_finalize(st);
    return rows;
  }
  std::string One(const std::string& sql) const {
    auto rows = Rows(sql);
    return rows.empty() || rows[0].empty() ? "<none>" : rows[0][0];
  }
  // First column as a set: order and repeats are dropped, so a partner missing from several rows
  // is named once in an expectation.
  std::set<std::string> Set(const std::string& sql) const {
    std::set<std::string> out;
    for (const auto& row : Rows(sql)) out.insert(row.at(0));
    return out;
  }

 private:
  sqlite3* db_ = nullptr;
};

// Makes a std::string of a string_view so that it can be joined with + into SQL or an expected
// text. It adds no quotes; the SQL around it supplies them.
std::string Q(std::string_view v) { return std::string(v); }

// Each test runs on a registry of its own, made for the engine letter in the parameter. Members
// are destroyed in reverse order, so db_ closes its connection while dir_ still exists; keep dir_
// declared first.
class SampleRegistryTest : public ::testing::TestWithParam<char> {
 protected:
  void SetUp() override {
    RegistryOptions o;
    o.dir = dir_.str();
    o.engine = GetParam();
    CreateRegistry(o);
    // Opened only after CreateRegistry has returned, since the read-only connection needs the file
    // to be there.
    db_ = std::make_unique<Db>(DatabasePath());
  }
  std::string DatabasePath() const { return dir_.str() + "/" + std::string(s::kDatabaseFile); }
  Layout layout() const { return GetParam() == 'S' ? Layout::kSqlServer : Layout::kOracle; }

  test::TempDir dir_;
  std::unique_ptr<Db> db_;
};

// Builds the expected list of names and types from the schema definitions and compares it with
// what SQLite reports. Changing a column in the sample schema therefore moves the expectation too;
// what stays fixed here are the affinity rules, the index names and the file mode.
TEST_P(SampleRegistryTest, TablesHaveTheDeclaredTypesOfTheirLayout) {
  const bool secure_path = layout() == Layout::kSqlServer;  // the engine's default std_db layout
  for (const TableDef& t : SampleTables()) {
    for (const std::string& prefix : SampleDatabasePrefixes()) {
      const std::string name = TableName(t, prefix);
      std::vector<std::vector<std::string>> want;
      for (const ColumnDef& c : t.columns) {
        // Optional columns are expected under SQL Server only. StdDbLayoutCanBeChosen below covers
        // a layout picked against the engine's default.
        if (!c.optional || secure_path) want.push_back({std::string(c.name), DeclaredType(c, layout())});
        // SQLite gives every character column TEXT affinity, so '00001234' stays text.
        if (c.kind != ColumnKind::kInteger && c.kind != ColumnKind::kBookmark) {
          const std::string type = DeclaredType(c, layout());
          EXPECT_TRUE(type.find("TEXT") != std::string::npos || type.find("CHAR") != std::string::npos) << type;
          // SQLite looks for INT in a declared type before it looks for CHAR or TEXT, so a name
          // containing both would get integer affinity and '00001234' would be stored as 1234.
          // Finding CHAR or TEXT is therefore not enough on its own.
          EXPECT_EQ(type.find("INT"), std::string::npos) << type;
          // Oracle keeps every text as RAW; SQL Server has no RAW.
          EXPECT_EQ(type.find(layout() == Layout::kOracle ? "CHAR" : "RAWTEXT"), std::string::npos)
              << name << "." << c.name;
        }
      }
      EXPECT_EQ(db_->Rows("SELECT name, type FROM pragma_table_info('" + name + "')"), want) << name;
      // A shared table is checked for the first prefix only; the others go through all prefixes.
      if (t.shared) break;
    }
  }
  for (const char* index :
       {"std_box_ind1", "std_box_ind4", "std_space_ind1", "std_space_ind5", "ABC_ao_ind1", "ABC_doc_ind2",
        "ABC_doc_ind3", "ABC_doc_ind4", "ABC_file_ind1", "ABC_file_ind4", "ABC_file_ind6", "XYZ_ao_ind1"}) {
    EXPECT_EQ(
        db_->One(std::string("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = '") + index + "'"),
        "1")
        << index;
  }
  struct stat st {};
  ASSERT_EQ(::stat(DatabasePath().c_str(), &st), 0);
  // The mask drops the file type bits that stat returns with the mode. Only the owner may read or
  // write the database.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_FALSE(std::filesystem::exists(DatabasePath() + ".new"));
}

// For each column it writes a condition that is true of a wrongly stored value, then expects no
// row to meet it. NULL is accepted in any column, as the final query leaves NULLs out.
TEST_P(SampleRegistryTest, ValuesAreStoredInTheFormsOfTheirColumns) {
  // GLOB must match the whole value, so a date without a time or with fractions of a second is
  // refused. It checks the shape, not the calendar: '2001-02-03 14:05:00' passes, and so would a
  // month of 19.
  const std::string date_glob = "'[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-5][0-9]'";
  for (const TableDef& t : SampleTables()) {
    for (const std::string& prefix : SampleDatabasePrefixes()) {
      const std::string name = TableName(t, prefix);
      for (const ColumnDef& c : t.columns) {
        // The Oracle layout has no such column by default, and naming it would stop the query from
        // being prepared.
        if (c.optional && layout() == Layout::kOracle) continue;
        const std::string col(c.name);
        std::string bad;
        if (IsPadded(c.kind)) {
          // The cast to BLOB makes length() count bytes. On text it counts characters as UTF-8,
          // which miscounts the Windows-1252 bytes in the seed, such as the E9 in the officer name
          // checked further down.
          bad = "typeof(" + col + ") <> 'text' OR length(CAST(" + col + " AS BLOB)) <> " + std::to_string(c.width);
        } else if (c.kind == ColumnKind::kVarChar) {
          bad = "typeof(" + col + ") <> 'text'";
          if (layout() == Layout::kOracle) bad += " OR " + col + " = ''";  // Oracle keeps no empty texts
        } else if (c.kind == ColumnKind::kDate) {
          bad = "NOT " + col + " GLOB " + date_glob;
        } else {
          bad = "typeof(" + col + ") <> 'integer'";
        }
        // The parentheses around the condition matter: AND binds tighter than OR, so without them
        // the second half of a condition with OR would escape the NULL test.
        EXPECT_EQ(db_->One("SELECT count(*) FROM " + name + " WHERE " + col + " IS NOT NULL AND (" + bad + ")"), "0")
            << name << "." << col;
      }
      if (t.shared) break;
    }
  }
  // char compares without trailing blanks on SQL Server; Oracle RAW byte for byte.
  EXPECT_EQ(db_->One("SELECT count(*) FROM std_udb WHERE udb_uid = 'JSMITH'"),
            layout() == Layout::kSqlServer ? "3" : "0");
  // Where trailing blanks are ignored, a value of blanks only equals '' and drops out of the
  // count; byte for byte it differs from '' and is counted. NULL drops out in both layouts, as a
  // comparison with NULL is not true.
  EXPECT_EQ(db_->One("SELECT count(*) FROM std_udb WHERE udb_aono <> ''"),
            layout() == Layout::kSqlServer ? "5" : "8");  // Oracle: every non-Null value, blanks included
}

// Orphans: children whose partner is missing. The expected ones are missing on purpose, so
// that the outer joins keep their rows.
TEST_P(SampleRegistryTest, SeededRelationsHoldExceptTheDeliberateGaps) {
  // One link between tables: a query that lists the children without a partner, and the exact set
  // it should list. A new orphan fails the test, and so does a deliberate gap that someone has
  // filled in the seed.
  struct Relation {
    const char* what;
    std::string orphans;
    std::set<std::string> expected;
  };
  // Items hold a security id as six digits with leading zeros, while std_sec is numbered by its
  // bookmark: bookmark 12 becomes '000012'.
  const std::string ids = "(SELECT printf('%06d', bookmark) FROM std_sec)";
  // Keys are compared with their padding, and trim() mostly just shortens the reported value. Code
  // keys are a class letter and the code, padded: 'D', three characters and seven blanks make 11,
  // the length of 'L5' with nine blanks. substr(..., 1, 10) cuts a longer column to the officer
  // number's length. A NULL reference is not reported by the NOT IN queries, as the comparison is
  // then NULL, but it is reported by NOT EXISTS, where no partner can equal it.
  const std::vector<Relation> relations{
      {"file movements name an officer or the part's own box",
       "SELECT trim(move_ao_no) FROM ABC_move WHERE move_ao_no NOT IN (SELECT ao_no FROM ABC_ao) "
       "AND trim(move_ao_no) NOT IN (SELECT trim(box_number) FROM std_box)",
       {Q(s::kAoMissing)}},
      {"file movements of existing parts",
       "SELECT trim(move_file_no) FROM ABC_move m WHERE NOT EXISTS (SELECT 1 FROM ABC_file f "
       "WHERE f.file_no = m.move_file_no AND f.file_part_no = m.move_file_part_no)",
       {}},
      {"document movements name officers",
       "SELECT trim(dm_move_to) FROM ABC_dm WHERE dm_move_to NOT IN (SELECT ao_no FROM ABC_ao)",
       {Q(s::kAoMissing)}},
      {"document movements of existing documents",
       "SELECT dm_internal_no FROM ABC_dm WHERE dm_internal_no NOT IN (SELECT doc_internal_no FROM ABC_doc)",
       {}},
      {"box movements of existing boxes",
       "SELECT bm_box_no FROM std_bm WHERE bm_box_no NOT IN (SELECT box_number FROM std_box)",
       {}},
      {"box movements name store officers",
       "SELECT bm_ao_no FROM std_bm WHERE trim(bm_ao_no) <> '' AND bm_ao_no NOT IN (SELECT ao_no FROM std_ao)",
       {}},
      {"boxes stand on spaces",
       "SELECT box_number FROM std_box WHERE trim(box_space_no) <> '' AND box_space_no NOT IN (SELECT space_no FROM "
       "std_space)",
       {}},
      {"spaces belong to record centres",
       "SELECT DISTINCT trim(space_repos_code) FROM std_space WHERE space_repos_code NOT IN (SELECT rpst_id FROM "
       "std_rpst)",
       {"RC99"}},
      {"box types",
       "SELECT DISTINCT trim(box_type_code) FROM std_box WHERE box_type_code NOT IN (SELECT boxt_type FROM std_boxt)",
       {"NOPE"}},
      {"box departments",
       "SELECT DISTINCT trim(box_dept_code) FROM std_box WHERE box_dept_code NOT IN (SELECT dept_no FROM std_dept)",
       {"SD9"}},
      {"box key contacts",
       "SELECT DISTINCT trim(box_key_contact) FROM std_box WHERE trim(box_key_contact) <> '' "
       "AND box_key_contact NOT IN (SELECT ao_no FROM std_ao)",
       {"BAO9"}},
      {"box series",
       "SELECT DISTINCT trim(box_series_code) FROM std_box WHERE box_series_code NOT IN (SELECT sers_code FROM "
       "std_sers)",
       {"SER9"}},
      {"box schedules",
       "SELECT DISTINCT trim(box_disposal_code) FROM std_box WHERE 'S' || box_disposal_code NOT IN (SELECT code_key "
       "FROM std_code)",
       {"99Y"}},
      {"box contents in boxes",
       "SELECT bxct_box_no FROM std_bxct WHERE bxct_box_no NOT IN (SELECT box_number FROM std_box)",
       {}},
      {"box contents of file parts",
       "SELECT trim(bxct_file_no) FROM std_bxct b JOIN std_db d ON b.bxct_db_name = d.db_name "
       "WHERE trim(bxct_file_no) <> '' AND NOT EXISTS (SELECT 1 FROM ABC_file f WHERE f.file_no = b.bxct_file_no "
       "AND f.file_part_no = b.bxct_part_no AND trim(d.db_prefix) = 'ABC') AND NOT EXISTS (SELECT 1 FROM XYZ_file f "
       "WHERE f.file_no = b.bxct_file_no AND f.file_part_no = b.bxct_part_no AND trim(d.db_prefix) = 'XYZ')",
       {}},
      {"box contents of documents",
       "SELECT bxct_doc_regno FROM std_bxct WHERE trim(bxct_doc_regno) <> '' "
       "AND bxct_doc_regno NOT IN (SELECT doc_registration FROM ABC_doc)",
       {}},
      {"documents on file parts",
       "SELECT doc_registration FROM ABC_doc d WHERE NOT EXISTS (SELECT 1 FROM ABC_file f "
       "WHERE f.file_no = d.doc_file_no AND f.file_part_no = d.doc_file_part_no)",
       {}},
      {"actions of documents",
       "SELECT a.bookmark FROM ABC_act a WHERE NOT EXISTS (SELECT 1 FROM ABC_doc d WHERE d.doc_file_no = a.act_file_no "
       "AND d.doc_file_part_no = a.act_file_part_no AND d.doc_no = a.act_doc_no)",
       {"4"}},
      {"action officers", "SELECT act_ao_no FROM ABC_act WHERE act_ao_no NOT IN (SELECT ao_no FROM ABC_ao)", {}},
      {"delegating officers (first 10 characters)",
       "SELECT trim(act_del_no) FROM ABC_act WHERE substr(act_del_no, 1, 10) NOT IN (SELECT ao_no FROM ABC_ao)",
       {Q(s::kAoMissing)}},
      {"resubmitted file parts",
       "SELECT trim(bup_file_no) FROM ABC_bup b WHERE NOT EXISTS (SELECT 1 FROM ABC_file f "
       "WHERE f.file_no = b.bup_file_no AND f.file_part_no = b.bup_file_part_no)",
       {Q(s::kFileMissing)}},
      {"attachments of documents",
       "SELECT atts_docintno FROM ABC_atts WHERE atts_docintno NOT IN (SELECT doc_internal_no FROM ABC_doc)",
       {}},
      {"versions of attachments",
       "SELECT vers_docintno FROM ABC_vers v WHERE NOT EXISTS (SELECT 1 FROM ABC_atts a "
       "WHERE a.atts_docintno = v.vers_docintno AND a.atts_no = v.vers_att_no)",
       {}},
      {"components of versions",
       "SELECT comp_docintno FROM ABC_comp c WHERE NOT EXISTS (SELECT 1 FROM ABC_vers v WHERE v.vers_docintno = "
       "c.comp_docintno AND v.vers_att_no = c.comp_att_no AND v.vers_no = c.comp_ver_no)",
       {}},
      {"versions without a stored file",
       "SELECT vers_docintno || '/' || vers_att_no || '/' || vers_no FROM ABC_vers v WHERE NOT EXISTS (SELECT 1 "
       "FROM ABC_comp c WHERE v.vers_docintno = c.comp_docintno AND v.vers_att_no = c.comp_att_no "
       "AND v.vers_no = c.comp_ver_no)",
       {"00001234/0002/0002"}},
      {"e-mail address rows of attachments",
       "SELECT ext_internal_no FROM ABC_ext WHERE ext_type = 'T' AND ext_internal_no NOT IN "
       "(SELECT printf('%08d', bookmark) FROM ABC_atts)",
       {}},
      {"security ids of items",
       "SELECT file_sec FROM ABC_file WHERE file_sec NOT IN " + ids +
           " UNION SELECT doc_sec FROM ABC_doc WHERE doc_sec "
           "NOT IN " +
           ids + " UNION SELECT box_sec FROM std_box WHERE box_sec NOT IN " + ids +
           " UNION SELECT atts_sec "
           "FROM ABC_atts WHERE atts_sec NOT IN " +
           ids + " UNION SELECT asec_id FROM ABC_asec WHERE asec_id NOT IN " + ids,
       {}},
      {"grants to officers",
       "SELECT asec_orgao FROM ABC_asec WHERE asec_orgao NOT IN (SELECT ao_no FROM ABC_ao) UNION SELECT ssec_orgao "
       "FROM ABC_ssec WHERE ssec_orgao NOT IN (SELECT ao_no FROM ABC_ao)",
       {}},
      {"users' officers of the main database",
       "SELECT udb_aono FROM std_udb WHERE trim(udb_dbname) = 'MAINREG' AND trim(udb_aono) <> '' "
       "AND substr(udb_aono, 1, 10) NOT IN (SELECT ao_no FROM ABC_ao)",
       {}},
      {"users' databases",
       "SELECT udb_dbname FROM std_udb WHERE substr(udb_dbname, 1, 10) NOT IN (SELECT db_name FROM std_db)",
       {}},
      {"users are known",
       "SELECT udb_uid FROM std_udb WHERE substr(udb_uid, 1, 30) NOT IN (SELECT uid_id FROM std_uid)",
       {}},
      {"file types",
       "SELECT DISTINCT file_type FROM ABC_file WHERE 'F' || file_type || '       ' NOT IN (SELECT code_key FROM "
       "ABC_code)",
       {"XXX"}},
      {"file schedules",
       "SELECT DISTINCT trim(file_disposal) FROM ABC_file WHERE 'S' || file_disposal NOT IN (SELECT code_key FROM "
       "ABC_code)",
       {"99Y"}},
      {"file dispositions",
       "SELECT DISTINCT trim(substr(file_key2, 1, 3)) FROM ABC_file WHERE file_key2 IS NOT NULL "
       "AND 'D' || substr(file_key2, 1, 3) || '       ' NOT IN (SELECT code_key FROM ABC_code)",
       {"00"}},
      {"file series",
       "SELECT DISTINCT trim(file_series) FROM ABC_file WHERE file_series NOT IN (SELECT sers_code FROM std_sers)",
       {"SER9"}},
      {"file departments and locations",
       "SELECT trim(file_dept) FROM ABC_file WHERE file_dept NOT IN (SELECT dept_no FROM ABC_dept) UNION "
       "SELECT trim(file_loc) FROM ABC_file WHERE file_loc NOT IN (SELECT locn_no FROM ABC_locn)",
       {"D9", "L9"}},
      {"document types",
       "SELECT DISTINCT trim(doc_type) FROM ABC_doc WHERE 'G' || doc_type NOT IN (SELECT code_key FROM ABC_code)",
       {"ZZZ"}},
      {"author types",
       "SELECT DISTINCT doc_author_tp FROM ABC_doc WHERE 'A' || doc_author_tp || '       ' NOT IN (SELECT code_key "
       "FROM ABC_code)",
       {"XYZ"}},
  };
  // EXPECT rather than ASSERT, so one run reports all relations that are off, each under its
  // description.
  for (const Relation& r : relations) EXPECT_EQ(db_->Set(r.orphans), r.expected) << r.what;
}

// Pins the values that the constants in the seed header stand for, so that a change to the seed
// fails here with the query shown, and not just in a suite that relies on it.
TEST_P(SampleRegistryTest, SeedHoldsTheCasesOtherSuitesName) {
  // Security ids a user holds in the main database: the user's officers are looked up in std_udb,
  // then the grants to them in ABC_asec and ABC_ssec are merged. UNION removes an id granted in
  // both. group_concat over no rows is NULL, which would read "<null>", so ifnull turns it into
  // the empty text expected for users without ids.
  auto user_ids = [&](std::string_view user) {
    const std::string officers =
        "(SELECT udb_aono FROM std_udb WHERE trim(udb_uid) = '" + Q(user) + "' AND trim(udb_dbname) = 'MAINREG')";
    return db_->One(
        "SELECT ifnull(group_concat(id), '') FROM (SELECT asec_id AS id FROM ABC_asec WHERE asec_orgao IN " + officers +
        " UNION SELECT ssec_id FROM ABC_ssec WHERE ssec_orgao IN " + officers + " ORDER BY 1)");
  };
  auto level = [&](std::string_view user) {
    return db_->One("SELECT trim(udb_dblevel) FROM std_udb WHERE trim(udb_uid) = '" + Q(user) +
                    "' AND trim(udb_dbname) = 'MAINREG'");
  };
  EXPECT_EQ(user_ids(s::kUserWithIds), "000012,000034,000056");
  EXPECT_EQ(user_ids(s::kUserLevel9WithIds), "000078");
  EXPECT_EQ(level(s::kUserLevel9WithIds), "9");
  // Level and ids are seeded independently: level 9 occurs both with an id and without, and the
  // user without access has level 1 and no ids.
  EXPECT_EQ(user_ids(s::kUserLevel9NoIds), "");
  EXPECT_EQ(level(s::kUserLevel9NoIds), "9");
  EXPECT_EQ(user_ids(s::kUserNoAccess), "");
  EXPECT_EQ(level(s::kUserNoAccess), "1");

  // A query for one value and the text it must give, for seed cases that do not fit the user
  // lookups above.
  struct Check {
    std::string sql;
    std::string expected;
  };
  // Joining with || gives NULL if any part is NULL, so the "C00" checks also need all the joined
  // parts to be present. Position 1201 of the joined record is position 193 of conf_part5 only
  // while what precedes that part is 1201 - 193 = 1008 characters long. The level flags read 1 +
  // 11 + 1 = 13 characters: the first Y is position 71 and the second, seventh of the run from 87,
  // is position 93. The officer name is compared in hex because its last byte is not valid UTF-8.
  const std::vector<Check> checks{
      // "C00" options where each dialect reads them.
      {"SELECT substr(conf_key || conf_part1 || conf_part2 || conf_part3 || conf_part4 || conf_part5, 1201, 1) "
       "|| substr(conf_part5, 193, 1) FROM ABC_conf WHERE conf_key = 'C00'",
       "YY"},
      {"SELECT substr(conf_key || conf_part1 || conf_part2, 443, 1) || substr(conf_part2, 34, 1) FROM std_conf "
       "WHERE conf_key = 'C00'",
       "SS"},
      {"SELECT count(*) FROM XYZ_conf WHERE conf_key = 'C00' AND conf_part3 IS NULL", "1"},
      {"SELECT trim(substr(conf_part1, 1, 20)) || '|' || trim(substr(conf_part1, 21, 20)) FROM ABC_conf "
       "WHERE conf_key = 'C04'",
       "File Folder No|Part No"},
      {"SELECT count(*) FROM ABC_conf WHERE conf_key IN ('C00', 'C04', 'C05', 'C10', 'C11', 'SFT')", "6"},
      {"SELECT count(*) FROM std_conf WHERE conf_key IN ('C00', 'C06', 'C07')", "3"},
      // User level flags: search 71, administrator 87-97, to-do 99.
      {"SELECT substr(code_part1, 71, 1) || substr(code_part1, 87, 11) || substr(code_part1, 99, 1) FROM ABC_code "
       "WHERE code_key = 'L5         '",
       "YNNNNNNYNNNNN"},
      {"SELECT group_concat(DISTINCT substr(code_key, 1, 1)) FROM (SELECT code_key FROM ABC_code ORDER BY 1)",
       "A,C,D,E,F,G,L,S,T"},
      // The newest movements of F100/01 share a date: times 1405 then 0930.
      {"SELECT group_concat(move_time) FROM (SELECT move_time FROM ABC_move WHERE move_file_no = 'F100"
       "                ' AND move_file_part_no = '01  ' ORDER BY move_date DESC, move_time DESC LIMIT 2)",
       "1405,0930"},
      {"SELECT count(*) FROM ABC_act WHERE act_complete IS NULL", "3"},
      {"SELECT hex(substr(ao_name, 1, 4)) FROM ABC_ao WHERE ao_no = 'AO4       '", "4A6F73E9"},  // Windows-1252
      {"SELECT count(*) FROM ABC_doc", std::to_string(12 + s::kSmallGeneratedFiles * s::kSmallDocsPerFile)},
      {"SELECT count(*) >= " + std::to_string(s::kSmallGeneratedBoxes) + " FROM std_box", "1"},
      {"SELECT count(*) FROM ARC_doc", "0"},
      // One blank key of each barcode column that the listings page on.
      {"SELECT (SELECT group_concat(trim(box_number)) FROM std_box WHERE trim(box_barcode_no) = '') || '|' || "
       "(SELECT group_concat(trim(space_no)) FROM std_space WHERE trim(space_barcode_no) = '') || '|' || "
       "(SELECT group_concat(trim(doc_registration)) FROM ABC_doc WHERE trim(doc_barcode_no) = '')",
       Q(s::kBoxNoBarcode) + "|" + Q(s::kSpaceNoBarcode) + "|" + Q(s::kDocNoBarcode)},
      {"SELECT trim(doc_ipages) FROM ABC_doc WHERE doc_internal_no = '" + Q(s::kDocInternalNo) + "'", Q(s::kDocIPages)},
      {"SELECT trim(vers_checkout) || trim(vers_checkoutby) FROM ABC_vers WHERE vers_no = '" +
           Q(s::kCheckedOutVersion) + "'",
       "Y" + Q(s::kCheckedOutBy)},
      {"SELECT trim(comp_filename) FROM ABC_comp WHERE bookmark = 1", Q(s::kStoredFileName)},
  };
  // The SQL itself is the failure message, since the checks carry no description of their own.
  for (const Check& c : checks) EXPECT_EQ(db_->One(c.sql), c.expected) << c.sql;
}

// Runs every TEST_P above once for each engine letter. The lambda names the runs SqlServer and
// Oracle, so a filter or a failure report shows the layout instead of a parameter index.
INSTANTIATE_TEST_SUITE_P(Layouts, SampleRegistryTest, ::testing::Values('S', 'O'),
                         [](const auto& info) { return info.param == 'S' ? "SqlServer" : "Oracle"; });

// An explicit layout for std_db wins over the engine's own: SQL Server, which has the optional
// columns by default, drops to 11 with kFtp, and Oracle, with 11 by default, rises to 12 with
// kSecurePath.
TEST(SampleRegistryOptions, StdDbLayoutCanBeChosen) {
  for (auto [engine, layout, columns] :
       {std::tuple{'S', DbTableLayout::kFtp, "11"}, std::tuple{'O', DbTableLayout::kSecurePath, "12"},
        std::tuple{'O', DbTableLayout::kEngineDefault, "11"}}) {
    test::TempDir dir;
    RegistryOptions o;
    o.dir = dir.str();
    o.engine = engine;
    o.db_layout = layout;
    CreateRegistry(o);
    Db db(dir.str() + "/" + std::string(s::kDatabaseFile));
    EXPECT_EQ(db.One("SELECT count(*) FROM pragma_table_info('std_db')"), columns) << engine;
  }
}

// Runs a command for its exit status alone and throws its output away. A command ended by a signal
// gives -1, which no exit status can equal. The redirection is appended to the text, so in a line
// of several commands it would cover just the last.
int RunCommand(const std::string& command) {
  int status = std::system((command + " >/dev/null 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// What a registry database declares and holds: each table's declaration from its column
// list on (the rebuild names the table quoted), its indexes, and its rows sorted.
struct Snapshot {
  // Keyed by table name; the value starts at the opening bracket of the CREATE TABLE text.
  std::map<std::string, std::string> tables;
  std::set<std::string> indexes;
  std::map<std::string, std::vector<std::vector<std::string>>> rows;
  // The comparison covers all three members, so two databases are equal here only if declarations,
  // index names and row contents agree.
  bool operator==(const Snapshot&) const = default;
};
// Views and triggers are left out on purpose of the comparison's reach: the upgrade test adds its
// own and still compares with a new registry. Indexes are taken by name, not by definition.
Snapshot Snap(const std::string& path) {
  Db db(path);
  Snapshot snap;
  for (const auto& row : db.Rows("SELECT name, sql FROM sqlite_schema WHERE type = 'table'")) {
    snap.tables[row[0]] = row[1].substr(row[1].find('('));
    auto rows = db.Rows("SELECT * FROM " + row[0]);
    // A query without ORDER BY promises no order, and a table that was made again may hold its
    // rows in another one. Sorting both sides leaves only differences in content.
    std::sort(rows.begin(), rows.end());
    snap.rows[row[0]] = rows;
  }
  snap.indexes = db.Set("SELECT name FROM sqlite_schema WHERE type = 'index'");
  return snap;
}

// A registry of an earlier layout (no pending-adds tables, no keys, atts_description 64 wide,
// SQL Server text columns under RTRIM), with a view and a trigger of its own, is brought by "nwregistry upgrade" (or "keys") to what a
// new registry declares, every row kept, saying what it changed; a second run changes nothing.
TEST(SampleRegistryCommand, AnEarlierRegistryIsUpgradedToTheCurrentLayout) {
  // Each engine goes through the same steps: create, snapshot, turn back to the earlier layout,
  // upgrade, and compare with the first snapshot.
  for (char engine : {'S', 'O'}) {
    test::TempDir dir;
    RegistryOptions o;
    o.dir = dir.str();
    o.engine = engine;
    CreateRegistry(o);
    const std::string path = dir.str() + "/" + std::string(s::kDatabaseFile);
    // Serves twice: its result shows that the rows survived, and its query plan shows whether the
    // added key is used.
    const std::string count = "SELECT count(*) FROM ABC_comp WHERE comp_docintno = '00001234' AND comp_att_no = '0002'";
    // Must be taken before MakeEarlierRegistry changes the same directory, as it is the reference
    // for the upgraded registry.
    const Snapshot fresh = Snap(path);
    test::MakeEarlierRegistry(dir.str(), engine);
    {  // a view and another table's trigger that name a table the upgrade makes again
      // Db is read-only, so the schema additions need a connection of their own. It is closed
      // before the upgrade runs. The trigger's DELETE has WHERE 0 and removes nothing; it is there
      // for its mention of ABC_atts, which must still resolve after that table is rebuilt.
      sqlite3* rw = nullptr;
      ASSERT_EQ(sqlite3_open(path.c_str(), &rw), SQLITE_OK);
      EXPECT_EQ(sqlite3_exec(rw,
                             "CREATE VIEW my_atts AS SELECT atts_docintno FROM ABC_atts;"
                             "CREATE TRIGGER my_ao AFTER DELETE ON ABC_ao BEGIN DELETE FROM ABC_atts WHERE 0; END",
                             nullptr, nullptr, nullptr),
                SQLITE_OK);
      sqlite3_close(rw);
    }
    const Snapshot earlier = Snap(path);
    // Shows that the registry really lacks indexes and tables before the upgrade. Without this the
    // comparison afterwards could pass with nothing to upgrade.
    ASSERT_LT(earlier.indexes.size(), fresh.indexes.size()) << engine;
    ASSERT_EQ(earlier.tables.count("ABC_pend"), 0u) << engine;

    int status = -1;
    const std::string said = test::RunCommand(test::BuildDir() + "/bin/nwregistry upgrade " + dir.str(), status);
    EXPECT_EQ(status, 0) << said;
    for (const std::string& change :
         {std::string("ABC_pend added"), std::string("XYZ_pend added"),
          std::string("atts_description ") + (engine == 'S' ? "CHAR(64) widened to VARCHAR(255)"
                                                             : "RAWTEXT(64) widened to RAWTEXT(255)"),
          std::string("ABC_atts rebuilt with its 5 rows"), std::string(" key(s) added")}) {
      EXPECT_NE(said.find(change), std::string::npos) << engine << " " << change << " in:\n" << said;
    }
    // These two messages belong to the collation change, so they must appear for SQL Server and
    // must be absent for Oracle.
    EXPECT_EQ(said.find(" table(s) rebuilt with their ") != std::string::npos, engine == 'S') << said;
    EXPECT_EQ(said.find(" char column(s) under ss_text (were RTRIM)") != std::string::npos, engine == 'S') << said;
    Snapshot upgraded = Snap(path);
    EXPECT_EQ(upgraded, fresh) << engine;
    Db db(path);
    EXPECT_EQ(db.One(count), "2");
    const auto plan = db.Rows("EXPLAIN QUERY PLAN " + count);
    ASSERT_FALSE(plan.empty());
    // The fourth column of EXPLAIN QUERY PLAN describes the step in words and names the index it
    // uses. Finding the key there proves that lookups use it, which the index names in the
    // snapshot cannot show.
    EXPECT_NE(plan[0].at(3).find("ABC_comp_key"), std::string::npos) << plan[0].at(3);
    EXPECT_EQ(db.One("PRAGMA integrity_check"), "ok");
    // Reading through the view proves that it still resolves to the rebuilt table with its 5 rows;
    // the next check only shows that the view and the trigger are still recorded.
    EXPECT_EQ(db.One("SELECT count(*) FROM my_atts"), "5") << engine;
    EXPECT_EQ(db.One("SELECT count(*) FROM sqlite_schema WHERE name IN ('my_atts', 'my_ao')"), "2") << engine;

    // The other name of the command stands in for the second run. Its whole output is compared, so
    // any reported change would fail. UpgradeRegistry is then called directly and must return an
    // empty list of changes.
    EXPECT_EQ(test::RunCommand(test::BuildDir() + "/bin/nwregistry keys " + dir.str(), status),
              dir.str() + " has the current layout: nothing changed\n");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(UpgradeRegistry(dir.str()), std::vector<std::string>{}) << engine;
    EXPECT_EQ(Snap(path), fresh) << engine;
  }
  test::TempDir empty;
  // A directory without a registry is a failure of the work and exits 1; a missing argument is a
  // usage error and exits 2.
  EXPECT_EQ(RunCommand(test::BuildDir() + "/bin/nwregistry upgrade " + empty.str()), 1);
  EXPECT_EQ(RunCommand(test::BuildDir() + "/bin/nwregistry upgrade"), 2);
}

TEST(SampleRegistryCommand, DemoThenSmallReplacesTheDatabase) {
  test::TempDir dir;
  const std::string bin = test::BuildDir() + "/bin/nwregistry create " + dir.str() + "/reg";
  // Starts from the other engine and the larger seed, so that both the row count and the column
  // types show whether the later create took effect.
  ASSERT_EQ(RunCommand(bin + " --engine O --demo"), 0);
  const std::string path = dir.str() + "/reg/" + std::string(s::kDatabaseFile);
  {
    Db db(path);
    EXPECT_GE(std::stol(db.One("SELECT count(*) FROM ABC_doc")), 40000);
  }
  // A registry is not replaced without --force.
  EXPECT_NE(RunCommand(bin + " --engine S"), 0);
  {
    // The refusal must also leave the old contents in place, so the count is read again. The
    // braces close each connection before the next command touches the directory.
    Db db(path);
    EXPECT_GE(std::stol(db.One("SELECT count(*) FROM ABC_doc")), 40000);
  }
  ASSERT_EQ(RunCommand(bin + " --engine S --force"), 0);
  Db db(path);
  EXPECT_EQ(db.One("SELECT count(*) FROM ABC_doc"),
            std::to_string(12 + s::kSmallGeneratedFiles * s::kSmallDocsPerFile));
  // The column type shows that the forced create changed the engine as well: an Oracle registry
  // would declare this column as RAWTEXT.
  EXPECT_EQ(db.One("SELECT type FROM pragma_table_info('ABC_doc') WHERE name = 'doc_author'"), "VARCHAR(100)");
  EXPECT_NE(RunCommand(bin + " --engine X"), 0);
}

// What a directory holds after create: the names in it, hidden build folders beside it.
struct Contents {
  std::set<std::string> names;
  std::set<std::string> siblings;  // leftovers of a build beside the directory
};
// The error code makes a missing directory read as empty, so this also works before the directory
// exists. The parent is listed without one and must exist. For "reg" the siblings are the names
// that start with ".reg.new-"; rfind with position 0 is a test for that prefix.
Contents Look(const std::filesystem::path& dir) {
  Contents c;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) c.names.insert(e.path().filename().string());
  for (const auto& e : std::filesystem::directory_iterator(dir.parent_path()))
    if (e.path().filename().string().rfind("." + dir.filename().string() + ".new-", 0) == 0)
      c.siblings.insert(e.path().filename().string());
  return c;
}

// Create refuses a directory that holds anything unless forced, takes an empty one, and with
// force swaps a whole new registry in; it never leaves its build folder behind.
TEST(SampleRegistryCreate, RefusesADirectoryThatIsNotEmptyUnlessForced) {
  namespace fs = std::filesystem;
  test::TempDir top;
  const fs::path dir = top.path() / "reg";
  RegistryOptions o;
  o.dir = dir.string();

  fs::create_directory(dir);
  CreateRegistry(o);  // an empty directory is taken
  const std::string db = (dir / std::string(s::kDatabaseFile)).string();
  // Marks one row, so that an untouched database can be told from a new one. File names alone
  // could not show it, because a new registry has the same ones.
  sqlite3* writer = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &writer), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(writer, "UPDATE std_space SET space_floor = 'kept' WHERE bookmark = 1", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(writer);
  // A file the registry does not own: it has to survive a refusal and disappear when the whole
  // directory is swapped.
  std::ofstream(dir / "notes.txt") << "mine";
  const Contents before = Look(dir);
  EXPECT_TRUE(before.names.count("data") && before.names.count("notes.txt"));

  // Caught by hand instead of with EXPECT_THROW because the message is checked too: it has to tell
  // the user about --force.
  try {
    CreateRegistry(o);
    ADD_FAILURE() << "a registry was replaced without force";
  } catch (const ComError& e) {
    EXPECT_NE(e.description().find("--force"), std::string::npos) << e.description();
  }
  EXPECT_EQ(Look(dir).names, before.names);
  EXPECT_EQ(Look(dir).siblings, std::set<std::string>{});
  // The mark is still there, so the refused create changed no data either.
  EXPECT_EQ(Db(db).One("SELECT count(*) FROM std_space WHERE space_floor = 'kept'"), "1");

  o.force = true;
  CreateRegistry(o);
  const Contents after = Look(dir);
  // Force replaces the directory as a whole and does not merge into it, so the foreign file is
  // gone along with the marked row.
  EXPECT_FALSE(after.names.count("notes.txt"));
  EXPECT_TRUE(after.names.count("data"));
  EXPECT_EQ(after.siblings, std::set<std::string>{});
  EXPECT_EQ(Db(db).One("SELECT count(*) FROM std_space WHERE space_floor = 'kept'"), "0");

  // A file where the directory should be is refused even when forced.
  std::ofstream(top.path() / "file") << "x";
  // The options still carry force = true here, so the refusal is tested under force.
  o.dir = (top.path() / "file").string();
  EXPECT_THROW(CreateRegistry(o), ComError);
}

// A create killed part-way leaves no directory: the registry appears whole or not at all.
TEST(SampleRegistryCommand, ACreateKilledPartWayLeavesNoDirectory) {
  namespace fs = std::filesystem;
  test::TempDir top;
  const fs::path dir = top.path() / "reg";
  const std::string bin = test::BuildDir() + "/bin/nwregistry";
  // A real process is needed, because the test kills it with SIGKILL, which allows no cleanup. The
  // child asks for --demo, the larger seed, which leaves time to catch it while it is building.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // In the child, _exit follows a failed execl so that the copy of the test program ends at once,
  // without running exit handlers or flushing buffers it shares with the parent.
  if (child == 0) {
    ::execl(bin.c_str(), bin.c_str(), "create", dir.c_str(), "--engine", "S", "--demo", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Killed once the build has begun beside the directory.
  bool building = false;
  // Polls up to 2000 times with 2 ms between tries, about 4 seconds at least, until a build folder
  // with "data" in it appears beside the directory.
  for (int i = 0; i < 2000 && !building; ++i) {
    for (const std::string& name : Look(dir).siblings) building = building || fs::exists(top.path() / name / "data");
    if (!building) ::usleep(2000);
  }
  ::kill(child, SIGKILL);
  int status = 0;
  // Waiting also matters for the next create: a killed process keeps its number until its parent
  // has collected it, and would still look alive.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(building);
  // If the child had ended by itself, the checks below would say nothing about an interrupted
  // build, so the test stops here with the reason.
  ASSERT_TRUE(WIFSIGNALED(status)) << "the create finished before it could be killed";
  EXPECT_FALSE(fs::exists(dir));
  // The leftover build folder does not stop the next create, which removes it: its process is
  // gone. The build of a process that lives stays.
  const fs::path live = top.path() / (".reg.new-" + std::to_string(::getppid()) + "-0");
  fs::create_directories(live / "data");
  EXPECT_EQ(RunCommand(bin + " create " + dir.string() + " --engine S"), 0);
  EXPECT_TRUE(fs::exists(dir / std::string(s::kDatabaseFile)));
  // Exactly one sibling remains: the folder of the living process. The killed build's folder and
  // the second create's own are both gone.
  EXPECT_EQ(Look(dir).siblings, std::set<std::string>{live.filename().string()});
}

// The command's standard output and exit status.
std::string Output(const std::string& command, int& status) {
  // Only standard output reaches the pipe; callers who want the error text as well add 2>&1 to the
  // command.
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  char buf[4096];
  while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  // Reached after the pipe has been read to its end, so the command cannot be stuck on a full pipe
  // while pclose waits for it. The result is a wait status and has to be decoded; a signal gives
  // -1.
  const int raw = ::pclose(p);
  status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return out;
}

// A usage error exits 2 and says what is wrong; --help answers on stdout.
TEST(SampleRegistryCommand, UsageErrorsExitTwoAndSayWhy) {
  test::TempDir top;
  const std::string bin = test::BuildDir() + "/bin/nwregistry";
  const std::string dir = top.str() + "/reg";
  // Arguments for the command, its exit status, and a text its output must contain. Where that
  // text runs on to "\nusage:", it also fixes that the usage follows the message directly.
  struct Case {
    std::string args;
    int status;
    std::string says;
  };
  const Case cases[] = {
      {"create " + dir + " --engine X", 2, "nwregistry: --engine takes S or O, not X\nusage:"},
      {"create " + dir + " --engine SQL", 2, "--engine takes S or O, not SQL"},
      {"create " + dir + " --engine", 2, "nwregistry: --engine needs a value\nusage:"},
      {"create " + dir + " --password", 2, "nwregistry: --password needs a value\nusage:"},
      {"create " + dir + " --demo --quick", 2, "nwregistry: unknown argument --quick"},
      {"--help 2>/dev/null", 0, "usage: nwregistry create DIR"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    int status = -1;
    // For errors, stderr is merged into what is read. For --help it is discarded by the arguments
    // themselves, so the text can only have come from standard output.
    const std::string out = Output(bin + " " + c.args + (c.status == 0 ? "" : " 2>&1"), status);
    EXPECT_EQ(status, c.status) << out;
    EXPECT_NE(out.find(c.says), std::string::npos) << out;
  }
  // Arguments are checked before anything is made: none of the failed creates may leave the
  // directory behind.
  EXPECT_FALSE(std::filesystem::exists(dir));
}

// The database password is written only into the data folder's setup record, the one read
// for it; the component folder's gives the engine.
TEST(SampleRegistryCreate, ThePasswordIsWrittenOnlyWhereItIsRead) {
  test::TempDir top;
  RegistryOptions o;
  o.dir = top.str() + "/reg";
  o.engine = 'O';
  o.password = "Pw-only-here";
  CreateRegistry(o);
  // The two records are read back through the host layer rather than from the raw files: one from
  // the data folder, one from the registry folder itself.
  host::SetupRecord data, component;
  ASSERT_GT(host::copyp(0, o.dir + "/data", data, 4), 0);
  ASSERT_GT(host::copyp(0, o.dir, component, 7), 0);
  // Only as many characters as the password has are compared, so padding after it in the field
  // does not matter.
  EXPECT_EQ(data.field(5).substr(0, o.password.size()), o.password);
  // Nothing but blanks, or nothing at all, in the same field of the component record: the search
  // for another character must find none.
  EXPECT_EQ(component.field(5).find_first_not_of(" "), std::string::npos) << component.field(5);
  EXPECT_EQ(component.field(12).substr(0, 1), "O");
}

// An empty folder that a build cannot be renamed onto is filled where it stands: a symbolic
// link to an empty folder, an empty mount point. A build that runs out of space says so (61)
// and leaves the folder empty. The mount points are made in a namespace of the test's own,
// where the system allows one.
TEST(SampleRegistryCommand, EmptyFoldersThatCannotBeSwappedAreFilledInPlace) {
  namespace fs = std::filesystem;
  test::TempDir top;
  const std::string bin = test::BuildDir() + "/bin/nwregistry";
  fs::create_directory(top.path() / "target");
  fs::create_directory_symlink(top.path() / "target", top.path() / "link");
  int status = -1;
  std::string out = Output(bin + " create " + top.str() + "/link --engine S 2>&1", status);
  EXPECT_EQ(status, 0) << out;
  // The link itself must survive. A build renamed onto its path would have replaced it with a
  // directory and left the target empty.
  EXPECT_TRUE(fs::is_symlink(top.path() / "link"));
  EXPECT_TRUE(fs::exists(top.path() / "target" / std::string(s::kDatabaseFile)));
  EXPECT_EQ(Look(top.path() / "link").siblings, std::set<std::string>{});
  // Full, it cannot be swapped even when forced, and says why.
  out = Output(bin + " create " + top.str() + "/link --engine S --force 2>&1", status);
  EXPECT_EQ(status, 1);
  EXPECT_NE(out.find(top.str() + "/link is a symbolic link, so --force cannot swap a new registry in"),
            std::string::npos)
      << out;
  EXPECT_TRUE(fs::exists(top.path() / "target" / std::string(s::kDatabaseFile)));

  // Tries the namespace with a harmless command first. The symbolic link part has already run by
  // then, so a skip here leaves out just the mount points.
  if (RunCommand("unshare -rm true") != 0) GTEST_SKIP() << "no mount namespace for the test";
  const std::string mount = top.str() + "/mnt";
  fs::create_directory(mount);
  // What the build leaves in the mount point, listed before the namespace goes.
  auto in_mount = [&](const std::string& size) {
    // Everything happens in one shell because the mount disappears with its namespace. The
    // create's exit status is echoed into the output, as the shell itself ends with the status of
    // ls. The listing comes last, so what follows the "status" line is the folder's content.
    return Output("unshare -rm sh -c 'mount -t tmpfs -o size=" + size + " none " + mount + " && " + bin + " create " +
                      mount + " --engine S 2>&1; echo status $?; ls -A " + mount + "'",
                  status);
  };
  out = in_mount("64m");
  EXPECT_NE(out.find("component directory ready: " + mount + " (engine S)\nstatus 0\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\ndata\n"), std::string::npos) << out;
  // With 256 KB the build runs out of space. Output ending in "status 1" means that ls listed
  // nothing, hidden names included, so the partial files were removed.
  out = in_mount("256k");
  EXPECT_NE(out.find("nwregistry: Disk full: "), std::string::npos) << out;
  EXPECT_TRUE(out.ends_with("status 1\n")) << out;  // and nothing listed after it
}

// A folder an administrator made for a group, in a folder the user may not write in, is filled
// where it stands though the user cannot close it: it keeps its mode (closed to others), and the
// setup records are still the user's alone.
TEST(SampleRegistryCommand, AGroupsFolderFilledWhereItStandsKeepsItsMode) {
  namespace fs = std::filesystem;
  if (::geteuid() != 0) GTEST_SKIP() << "making another user's folder needs root";
  test::TempDir top;
  // Lets the other user reach the folders below, whatever mode the temporary directory was made
  // with.
  fs::permissions(top.path(), fs::perms(0755));
  const fs::path parent = top.path() / "ro";
  const fs::path dir = parent / "reg";
  fs::create_directories(dir);
  // The folder belongs to root with group 65534 and mode 02770, so the user gets in through the
  // group but, not being the owner, cannot change the mode. The parent's 0555 keeps the user from
  // making a build folder beside it or renaming one into place.
  ASSERT_EQ(::chown(dir.c_str(), 0, 65534), 0);
  ASSERT_EQ(::chmod(dir.c_str(), 02770), 0);
  ASSERT_EQ(::chmod(parent.c_str(), 0555), 0);
  int status = -1;
  // Root is not held back by these modes, so the command runs as user and group 65534 with no
  // further groups.
  const std::string out = Output("setpriv --reuid=65534 --regid=65534 --clear-groups " + test::BuildDir() +
                                     "/bin/nwregistry create " + dir.string() + " --engine S 2>&1",
                                 status);
  EXPECT_EQ(status, 0) << out;
  struct stat st {};
  ASSERT_EQ(::stat(dir.c_str(), &st), 0);
  // The mask is 07777 and not 0777 so that the set-group-ID bit is compared too; losing it would
  // change the group that new files get.
  EXPECT_EQ(st.st_mode & 07777, 02770u);
  for (const fs::path& record : {dir / "nwsetup.rec", dir / "data/nwsetup.rec"}) {
    ASSERT_EQ(::stat(record.c_str(), &st), 0) << record;
    // The folder is open to its group, so the records have to be closed by their own mode. The
    // owner check shows that it is the running user who can read them.
    EXPECT_EQ(st.st_mode & 07777, 0600u) << record;
    EXPECT_EQ(st.st_uid, 65534u) << record;
  }
}

}  // namespace
}  // namespace nw::tools

namespace nw::tools {
namespace {

// Goes through the full-text interface in the order a client would: instance, database, search,
// document record, and then closing in reverse. Get_Document_Record reads from the result of the
// search before it, so the search must come first.
TEST(SampleRegistryFullText, StoredFilesAreIndexedUnderTheirStoredNames) {
  test::TempDir dir;
  RegistryOptions o;
  o.dir = dir.str();
  CreateRegistry(o);
  fulltext::ErrorRecord error{};
  fulltext::ISYSInitRecord init{};
  int16_t handle = 0;
  fulltext::Init_Instance(0, "", init, handle, error);
  // Stops here without an instance, since all later calls work on it.
  ASSERT_GT(handle, 0);
  std::string index = dir.str() + "/" + std::string(sample::kFullTextFolder) + "/isys";
  fulltext::Open_Database(index.c_str(), 0, error);
  fulltext::ISYSFoundList found{};
  fulltext::Perform_Find(std::string(sample::kFullTextWord).c_str(), 2, 0, found, error);
  EXPECT_EQ(found.FoundCount, 3);
  fulltext::ISYSDocumentRecord record{};
  fulltext::Get_Document_Record(1, record, error);
  // DocPath is an array of fixed size, so the string is built from its full length and does not
  // depend on a terminator. That leaves any filler at the end, which is why the path is searched
  // for a part and not compared whole.
  std::string path(record.DocPath, sizeof record.DocPath);
  EXPECT_NE(path.find("\\images\\00000001\\0000000"), std::string::npos) << path;
  fulltext::Close_Database(error);
  fulltext::Close_Instance(error);
}

}  // namespace
}  // namespace nw::tools
