// The attachment calls and the document summary by file number on registries grown to 1,000
// and 100,000 attachments (a document, an attachment, a version and a component each; as many
// extended-metadata rows of another kind than the searches', codes and officers), both
// layouts, through the component against the same translated statements stepped straight on
// SQLite: GetAttachName, SearchAttachProfile, GetDocSummaryFromFile, GetDocAttachment,
// GetDocDetailRecord and addAttachment. A keyed call should cost the same at both sizes; the
// name searches that read every name (a leading wildcard, GetAttachName2) grow with them. The
// grown databases are kept under the build folder (NW_BENCH_DATA to put them elsewhere) and made
// again when the layout or the generator changes; each run works on a copy of its own.
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "automation/activation.h"
#include "calvexinary/buslogic.h"
#include "direct_read.h"
#include "registries.h"
#include "platform/ado/statement_log.h"
#include "platform/sql/database.h"
#include "platform/sql/functions.h"
#include "tools/call_args.h"
#include "tools/sample_registry.h"

namespace {

namespace fs = std::filesystem;
namespace s = nw::tools::sample;

// Bump when the generated rows change: the kept databases are then made again.
constexpr const char* kDataVersion = "attachments-3";
constexpr int kFirstInternalNo = 50000000;
constexpr int kDocsPerFile = 8;
// The grown tables: a statement that scans two of them in one another is not run at 100,000.
constexpr const char* kGrown[] = {"doc", "atts", "vers", "comp"};

void Fail(const std::string& why) {
  std::fprintf(stderr, "bench_attachments: %s\n", why.c_str());
  std::abort();
}

void Exec(sqlite3* db, const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    Fail(sql.substr(0, 200) + ": " + (error ? error : "?"));
  }
}

fs::path DataRoot() {
  if (const char* dir = std::getenv("NW_BENCH_DATA")) return fs::path(dir) / kDataVersion;
  // bench_attachments lives in <build>/bin.
  return fs::canonical("/proc/self/exe").parent_path().parent_path() / "bench-data" / kDataVersion;
}

std::string InternalNo(int i) {
  char key[16];
  std::snprintf(key, sizeof key, "%08d", kFirstInternalNo + i);
  return key;
}

bool Exists(sqlite3* db, const std::string& table) {
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master WHERE name = ?1", -1, &stmt, nullptr);
  sqlite3_bind_text(stmt, 1, table.c_str(), -1, SQLITE_TRANSIENT);
  const bool found = sqlite3_step(stmt) == SQLITE_ROW;
  sqlite3_finalize(stmt);
  return found;
}

// Documents 1 to n (eight to a file number, G00000 upwards, part 01), each with one
// attachment, version and component and an extended-metadata row of kind "D" (the searches
// ask for "T"), and n codes and officers, in one transaction. No name or key of theirs meets
// the searches and lookups below, so every call finds the same rows at both sizes.
void Grow(sqlite3* db, int n) {
  const std::string p(s::kMainTablePrefix);
  const std::string rows = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                           std::to_string(n) + ") ";
  const std::string docintno = "printf('%08d', " + std::to_string(kFirstInternalNo) + " + i)";
  Exec(db, "BEGIN");
  Exec(db, rows + "INSERT INTO " + p +
               "doc (doc_registration, doc_file_no, doc_file_part_no, doc_no, doc_barcode_no, doc_internal_no, "
               "doc_author, doc_sec, doc_ipages) "
               "SELECT printf('G%07d  ', i), printf('G%05d              ', (i - 1) / " +
               std::to_string(kDocsPerFile) + "), '01  ', printf('%04d', (i - 1) % " + std::to_string(kDocsPerFile) +
               " + 1), printf('GBC%07d', i), " + docintno + ", 'Bench', '000012', '0001' FROM n");
  Exec(db, rows + "INSERT INTO " + p +
               "atts (atts_docintno, atts_no, atts_description, atts_num_versions, atts_sec, atts_date_created, "
               "atts_author, atts_disposal, atts_record_category, atts_media_type, atts_format, "
               "atts_originating_org) "
               "SELECT " + docintno + ", '0001', printf('%-64s', 'Generated ' || i), '0001', '000012', "
               "'2004-01-01 00:00:00', 'Bench', '7Y        ', 'RC1       ', 'DISK      ', 'DOC       ', 'Bench' "
               "FROM n");
  Exec(db, rows + "INSERT INTO " + p +
               "vers (vers_docintno, vers_att_no, vers_no, vers_description, vers_date, vers_time, "
               "vers_num_components, vers_filesize, vers_checkout, vers_checkoutby, vers_checkoutpath, "
               "vers_filename) "
               "SELECT " + docintno + ", '0001', '0001', printf('%-64s', '*** Version 1'), '2004-01-01 00:00:00', "
               "'100000', '0001', '0000000100', 'N', printf('%30s', ''), printf('%255s', ''), "
               "printf('%-255s', printf('GEN%07d.DOC', i)) FROM n");
  Exec(db, rows + "INSERT INTO " + p +
               "comp (comp_docintno, comp_att_no, comp_ver_no, comp_no, comp_filename, comp_filler1, "
               "comp_orig_filename, comp_filler2, comp_filetype, comp_seq, comp_volumelabel, comp_volumeflag, "
               "comp_ISYS_Indexed) "
               "SELECT " + docintno + ", '0001', '0001', '0001', printf('%-255s', printf('G%07d\\%08d.DOC', i / 1000, "
               "i)), ' ', printf('%-255s', printf('C:\\GEN\\GEN%07d.DOC', i)), ' ', '0001', '0001', printf('%12s', ''), "
               "' ', 'N' FROM n");
  Exec(db, rows + "INSERT INTO " + p + "ext (ext_internal_no, ext_type, ext_text1) SELECT " + docintno +
               ", 'D', 'Bench' FROM n");
  Exec(db, rows + "INSERT INTO " + p + "code (code_key, code_part1) SELECT printf('Z%010d', i), 'Bench code' FROM n");
  Exec(db, rows + "INSERT INTO " + p + "ao (ao_no, ao_name) SELECT printf('Z%09d', i), printf('%-30s', 'Bench ' || i) "
               "FROM n");
  // The Oracle layout numbers attachments from a sequence: it goes on after the generated ones.
  if (Exists(db, "nw_sequence")) {
    Exec(db, "UPDATE nw_sequence SET value = max(value, (SELECT max(bookmark) FROM " + p + "atts)) WHERE name = 'atts_seq'");
  }
  Exec(db, "COMMIT");
  Exec(db, "ANALYZE");
}

// The schema's text: a kept database is used only where the layout made it.
std::string Schema(sqlite3* db) {
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, "SELECT sql FROM sqlite_master WHERE sql IS NOT NULL AND name NOT LIKE 'sqlite_%' ORDER BY name",
                     -1, &stmt, nullptr);
  std::string text;
  while (sqlite3_step(stmt) == SQLITE_ROW) text += reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)) + std::string(";\n");
  sqlite3_finalize(stmt);
  return text;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A sample registry of its own whose main database holds n generated attachments.
struct Registry {
  std::string dir;
  int next_doc = 1;  // the next generated document an add goes to

  Registry(char engine, int n) {
    dir = nw::bench::MakeRegistry("attachments-" + std::string(1, engine) + std::to_string(n), engine);
    const fs::path kept = DataRoot() / (std::string(1, engine) + std::to_string(n) + ".sqlite");
    const fs::path stamp = kept.string() + ".schema";
    sqlite3* db = nullptr;
    if (sqlite3_open(database().c_str(), &db) != SQLITE_OK) Fail("the registry does not open");
    nw::sql::RegisterFunctions(db);  // the text collation its columns are declared with
    const std::string schema = Schema(db);
    if (fs::exists(kept) && ReadFile(stamp) == schema) {
      sqlite3_close(db);
      fs::copy_file(kept, database(), fs::copy_options::overwrite_existing);
      return;
    }
    Grow(db, n);
    sqlite3_close(db);  // the last connection's close leaves the whole database in its file
    fs::create_directories(kept.parent_path());
    const fs::path part = kept.string() + ".part-" + std::to_string(getpid());
    fs::copy_file(database(), part, fs::copy_options::overwrite_existing);
    fs::rename(part, kept);
    std::ofstream(stamp, std::ios::binary | std::ios::trunc) << schema;
  }
  ~Registry() { fs::remove_all(dir); }
  std::string database() const { return dir + "/" + std::string(s::kDatabaseFile); }
};

Registry& RegistryFor(char engine, int n) {
  static std::map<std::pair<char, int>, std::unique_ptr<Registry>> registries;
  auto& r = registries[{engine, n}];
  if (!r) r = std::make_unique<Registry>(engine, n);
  return *r;
}

struct Side {
  Registry& reg;
  std::shared_ptr<nw::BusLogic> bus;
  nw::ConnectionPtr conn;
  Side(char engine, int n) : reg(RegistryFor(engine, n)) {
    setenv("NW_APP_PATH", reg.dir.c_str(), 1);
    bus = std::make_shared<nw::BusLogic>();
    conn = std::make_shared<nw::ado::Connection>();
    conn->Open(bus->GetConnectionString());
  }
};

using Call = std::function<nw::RecordsetPtr(Side&, int size)>;

// The search form of SearchAttachProfile: e-mail attachments since 2003 whose description holds
// "report". No security code: the code's number is read on a connection of its own, and
// opening one (reading the schema) would be most of the call.
nw::Variant SearchForm() {
  const nw::tools::ObjectMaker make = [](std::string_view progid) { return nw::CreateObject(progid); };
  return nw::tools::ParseCallArg(
      R"(arr:[["",">=","","","Contains","","","",""],["EMAIL","2003-01-01","","","report","","","",""]])", make);
}

const Call kGetAttachName = [](Side& side, int) {
  return side.bus->GetAttachName(std::string(s::kMainTablePrefix), "report*", side.conn);
};
// A leading wildcard: no key finds names by their end, so every first version's name is read
// (SQL Server finds none here; Oracle appends "%" and finds the reports).
const Call kGetAttachNameLeadingWildcard = [](Side& side, int) {
  return side.bus->GetAttachName(std::string(s::kMainTablePrefix), "*report", side.conn);
};
// Names containing the pattern, whatever it is: every name is read.
const Call kGetAttachName2 = [](Side& side, int) {
  const nw::Variant rs = side.bus->GetAttachName2(std::string(s::kMainTablePrefix), "report*", side.conn);
  return rs.isObject() ? std::dynamic_pointer_cast<nw::ado::Recordset>(rs.object()) : nullptr;
};
const Call kSearchAttachProfile = [](Side& side, int) {
  static const nw::Variant form = SearchForm();
  return side.bus->SearchAttachProfile("ABC", form, side.conn);
};
// A generated file number in the middle of the table: its eight documents.
const Call kGetDocSummaryFromFile = [](Side& side, int size) {
  char file[16];
  std::snprintf(file, sizeof file, "G%05d", size / 2 / kDocsPerFile);
  return side.bus->GetDocSummaryFromFile(std::string(s::kMainTablePrefix), file, "01", "", side.conn);
};
const Call kGetDocAttachment = [](Side& side, int size) {
  return side.bus->GetDocAttachment(std::string(s::kMainTablePrefix), InternalNo(size / 2), side.conn);
};
// A sample document with its type, author type, delegator and officer: each found among the
// generated codes and officers.
const Call kGetDocDetailRecord = [](Side& side, int) {
  return side.bus->GetDocDetailRecord(std::string(s::kMainTablePrefix), std::string(s::kDocInternalNo), side.conn);
};

// Why the statements cannot run at this size: a plan that scans two grown tables, one inside
// the other (without their keys a call at 100,000 takes minutes). "" when they can.
std::string NestedScans(sqlite3* db, const std::vector<std::string>& statements, int size) {
  if (size < 100000) return "";
  for (const std::string& sql : statements) {
    const std::string plan = nw::bench::Plan(db, sql);
    int scans = 0;
    for (const char* table : kGrown) {
      const std::string name = "SCAN " + std::string(s::kMainTablePrefix) + table;
      for (size_t at = plan.find(name); at != std::string::npos; at = plan.find(name, at + 1)) {
        const char after = at + name.size() < plan.size() ? plan[at + name.size()] : '\n';
        if (after == ' ' || after == '\n') ++scans;
      }
    }
    if (scans > 1) return "nested scans of the grown tables (their keys are not declared): " + plan;
  }
  return "";
}

// The statements a call sends, translated as the component translates them, recorded on the
// small registry (the texts are the same at every size).
std::vector<std::string> Statements(char engine, const Call& call, int size) {
  Side side(engine, 1000);
  nw::ado::StatementLog log;
  call(side, size);
  std::vector<std::string> translated;
  for (const std::string& text : log.Take()) translated.push_back(side.conn->database().Prepare(text)->sql());
  return translated;
}

void Component(benchmark::State& state, char engine, const Call& call, bool finds = true) {
  const int size = static_cast<int>(state.range(0));
  const std::vector<std::string> statements = Statements(engine, call, size);
  Side side(engine, size);
  {
    sqlite3* db = nw::bench::OpenLikeComponent(side.reg.database());
    const std::string why = NestedScans(db, statements, size);
    sqlite3_close(db);
    if (!why.empty()) {
      state.SkipWithError(why.c_str());
      return;
    }
  }
  for (auto _ : state) {
    nw::RecordsetPtr rs = call(side, size);
    if (!rs || (finds && rs->Eof())) {
      state.SkipWithError("no row");
      break;
    }
    if (!rs->Eof()) benchmark::DoNotOptimize(rs->FieldValue(0));
  }
}

void Direct(benchmark::State& state, char engine, const Call& call) {
  const int size = static_cast<int>(state.range(0));
  const std::vector<std::string> statements = Statements(engine, call, size);
  Side side(engine, size);
  sqlite3* db = nw::bench::OpenLikeComponent(side.reg.database());
  if (const std::string why = NestedScans(db, statements, size); !why.empty()) {
    state.SkipWithError(why.c_str());
    sqlite3_close(db);
    return;
  }
  nw::bench::RunPrepared(state, db, statements);
  sqlite3_close(db);
}

// ---- addAttachment: a new attachment of a generated document (its second) from the upload
// folder into the main image store, each add to another document, as clients add.

constexpr char kClientPath[] = "C:\\Docs\\Bench.xls";
constexpr int kAdds = 40;

void PutUpload(const Registry& reg) {
  const fs::path path = fs::path(reg.dir) / "VestrolaNW" / "Tmp" / "Bench.xls";
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << "upload of the client";
}

bool Add(Side& side, int doc) {
  nw::Variant error;
  return side.bus->addAttachment("JSMITH", std::string(s::kMainTablePrefix), "Bench add", kClientPath, "12",
                                 InternalNo(doc), "server", "21", "", side.conn, &error) == "True";
}

void ComponentAdd(benchmark::State& state, char engine) {
  const int size = static_cast<int>(state.range(0));
  Side side(engine, size);
  for (auto _ : state) {
    state.PauseTiming();
    PutUpload(side.reg);
    const int doc = side.reg.next_doc++;
    state.ResumeTiming();
    if (!Add(side, doc)) {
      state.SkipWithError("the add failed");
      break;
    }
  }
}

// The add's statements, recorded on one add and run again straight on SQLite in one
// transaction; the rows it wrote are taken away again between runs, outside the timing.
void DirectAdd(benchmark::State& state, char engine) {
  const int size = static_cast<int>(state.range(0));
  Side side(engine, size);
  PutUpload(side.reg);
  const int doc = side.reg.next_doc++;
  std::vector<std::string> statements;
  {
    nw::ado::StatementLog log;
    if (!Add(side, doc)) Fail("the add failed");
    for (const std::string& text : log.Take()) statements.push_back(side.conn->database().Prepare(text)->sql());
  }
  sqlite3* db = nw::bench::OpenLikeComponent(side.reg.database());
  const std::string p(s::kMainTablePrefix);
  const std::string key = InternalNo(doc);
  const std::string undo = "DELETE FROM " + p + "atts WHERE atts_docintno = '" + key + "' AND atts_no = '0002'; " +
                           "DELETE FROM " + p + "vers WHERE vers_docintno = '" + key + "' AND vers_att_no = '0002'; " +
                           "DELETE FROM " + p + "comp WHERE comp_docintno = '" + key + "' AND comp_att_no = '0002'; " +
                           "UPDATE " + p + "doc SET doc_ipages = '0001' WHERE doc_internal_no = '" + key + "'";
  Exec(db, undo);
  for (auto _ : state) {
    Exec(db, "BEGIN IMMEDIATE");
    for (const std::string& sql : statements) {
      sqlite3_stmt* stmt = nullptr;
      if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) Fail(sqlite3_errmsg(db));
      nw::bench::ReadAll(stmt);
      sqlite3_finalize(stmt);
    }
    Exec(db, "COMMIT");
    state.PauseTiming();
    Exec(db, undo);
    state.ResumeTiming();
  }
  sqlite3_close(db);
}

#define NW_CALL(name, engine, call)                                                      \
  BENCHMARK_CAPTURE(Component, name, engine, call)->Arg(1000)->Arg(100000);              \
  BENCHMARK_CAPTURE(Direct, name, engine, call)->Arg(1000)->Arg(100000)

NW_CALL(SqlServer_GetAttachName, 'S', kGetAttachName);
NW_CALL(Oracle_GetAttachName, 'O', kGetAttachName);
// Calls that read every name: their cost grows with the attachments.
#define NW_SCAN_CALL(name, engine, call)                                              \
  BENCHMARK_CAPTURE(Component, name, engine, call, false)->Arg(1000)->Arg(100000);   \
  BENCHMARK_CAPTURE(Direct, name, engine, call)->Arg(1000)->Arg(100000)
NW_SCAN_CALL(SqlServer_GetAttachName_leading_wildcard, 'S', kGetAttachNameLeadingWildcard);
NW_SCAN_CALL(Oracle_GetAttachName_leading_wildcard, 'O', kGetAttachNameLeadingWildcard);
NW_SCAN_CALL(SqlServer_GetAttachName2, 'S', kGetAttachName2);
NW_SCAN_CALL(Oracle_GetAttachName2, 'O', kGetAttachName2);
NW_CALL(SqlServer_SearchAttachProfile, 'S', kSearchAttachProfile);
NW_CALL(Oracle_SearchAttachProfile, 'O', kSearchAttachProfile);
NW_CALL(SqlServer_GetDocSummaryFromFile, 'S', kGetDocSummaryFromFile);
NW_CALL(Oracle_GetDocSummaryFromFile, 'O', kGetDocSummaryFromFile);
NW_CALL(SqlServer_GetDocAttachment, 'S', kGetDocAttachment);
NW_CALL(Oracle_GetDocAttachment, 'O', kGetDocAttachment);
NW_CALL(SqlServer_GetDocDetailRecord, 'S', kGetDocDetailRecord);
NW_CALL(Oracle_GetDocDetailRecord, 'O', kGetDocDetailRecord);
BENCHMARK_CAPTURE(ComponentAdd, SqlServer_addAttachment, 'S')->Arg(1000)->Arg(100000)->Iterations(kAdds);
BENCHMARK_CAPTURE(DirectAdd, SqlServer_addAttachment, 'S')->Arg(1000)->Arg(100000)->Iterations(kAdds);
BENCHMARK_CAPTURE(ComponentAdd, Oracle_addAttachment, 'O')->Arg(1000)->Arg(100000)->Iterations(kAdds);
BENCHMARK_CAPTURE(DirectAdd, Oracle_addAttachment, 'O')->Arg(1000)->Arg(100000)->Iterations(kAdds);

}  // namespace
