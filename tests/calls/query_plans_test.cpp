// The query plans of the golden statements: every statement the built methods send runs,
// as the provider translates it, under EXPLAIN QUERY PLAN on the demo registry of each
// engine, and a table whose key the statement filters or joins on must not be read whole,
// nor a table without keys that it looks up by a column. The registry has no statistics (no
// ANALYZE), so SQLite plans from the schema alone: the plans are those of any size.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "automation/convert.h"
#include "automation/encoding.h"
#include "calls/call_file.h"
#include "platform/sql/database.h"
#include "platform/sql/error.h"
#include "support/temp_dir.h"
#include "tools/registry_builder.h"
#include "tools/sample_registry.h"

namespace nw::test {
namespace {

namespace fs = std::filesystem;

// Statements that read a table whole on purpose, by a fragment of the statement as sent and
// the table, with why.
struct MustScan {
  char engine;
  const char* fragment;
  const char* table;
  const char* why;
};
constexpr const char* kBoxTypes =
    "the store's few box types keep no key: the listing of them all asks for no order and gives them as "
    "stored, which a key would change";
constexpr const char* kPendingRows =
    "the pending rows are the adds not finished yet, none most of the time and a few at the most: the table "
    "keeps no key, and a failed fetch walks it";
const MustScan kMustScan[] = {
    {'S', "WHERE act_complete is null ORDER BY", "abc_act",
     "every open action: act is walked for its completion date, which no key holds; documents found by key"},
    {'O', "D.doc_no (+) and act_complete is null ORDER BY", "abc_act",
     "every open action: act is walked for its completion date, which no key holds; documents found by key"},
    {'S', "From ABC_doc, ABC_atts Where", "abc_doc",
     "attachments by security code and profile fields, which no key holds: documents are walked in "
     "registration order, their attachments found by key"},
    {'O', "From ABC_doc, ABC_atts Where", "abc_doc",
     "attachments by security code and profile fields, which no key holds: documents are walked in "
     "registration order, their attachments found by key"},
    {'S', "From ABC_vers Join ABC_doc on (vers_docintno = doc_internal_no)", "abc_vers",
     "every checked-out version: vers is walked for its check-out flag, which no key holds; the rest found by key"},
    {'O', "From ABC_doc, ABC_vers,ABC_comp,ABC_atts  where", "abc_vers",
     "every checked-out version: vers is walked for its check-out flag, which no key holds; the rest found by key"},
    {'S', "std_boxt", "std_boxt", kBoxTypes},
    {'O', "std_boxt", "std_boxt", kBoxTypes},
    {'S', "code WHERE CAST( LEFT(code_key, 1) AS Char(1) ) =", "abc_code",
     "the codes of a kind: the kind is the key's first character cut from it, which may match many keys and "
     "which no index holds as it stands; the code table is walked"},
    {'O', "code WHERE SUBSTR( HEXTOCHAR( RAWTOHEX(code_key) ), 1, 1) =", "abc_code",
     "the codes of a kind: the kind is the key's first character cut from it, which may match many keys and "
     "which no index holds as it stands; the code table is walked"},
    {'O', "From std_sec where UPPER(RTRIM(LTRIM(HEXTOCHAR(sec_code),' '),' '))", "std_sec",
     "the security code is compared trimmed and in capitals, which tells apart fewer codes than the key: "
     "the few security codes are walked"},
    {'O', "From std_udb where RTRIM(LTRIM(HEXTOCHAR(udb_uid),' '),' ') =", "std_udb",
     "the user's id is compared trimmed of leading blanks too, which the key does not hold: the user's "
     "database rows are walked"},
    {'S', "from ARC_pend where pend_name =", "arc_pend", kPendingRows},
    {'O', "from ARC_pend where pend_name =", "arc_pend", kPendingRows},
};

// Statements whose name pattern starts with plain characters: the versions are found by the
// version number and the name's range that the provider adds beside the LIKE, not walked.
struct MustSearch {
  char engine;
  const char* fragment;
};
const MustSearch kMustSearch[] = {
    {'S', "where vers_filename LIKE 'report%' and vers_no = '0001' and"},
    {'O', "WHERE vers_filename LIKE '5245504F5254%%'  AND vers_no = HEXTORAW('30303031')"},
    {'S', "Where vers_filename LIKE 'r%' AND vers_no = '0001'"},
    {'O', "Where vers_filename LIKE '52%%'  AND vers_no = HEXTORAW('30303031')"},
};
constexpr const char* kNameRange = "using index abc_vers_key_filename (vers_no=? and vers_filename>? and vers_filename<?)";

// A statement line of the golden file back as sent: \\ and \xHH undone, Windows-1252.
std::string Unescaped(const std::string& line) {
  std::string out;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '\\') {
      out += '\\';
      ++i;
    } else if (line[i] == '\\' && i + 3 < line.size() && line[i + 1] == 'x') {
      out += static_cast<char>(std::stoi(line.substr(i + 2, 2), nullptr, 16));
      i += 3;
    } else {
      out += line[i];
    }
  }
  return Utf8ToCp1252(out);
}

// The call a span of the conditions is an argument of ("ss_char(10, " ... ")" around it), as
// the span of the whole call; nullopt when the span stands in no call.
std::optional<std::pair<size_t, size_t>> EnclosingCall(const std::string& conditions, size_t begin, size_t end) {
  auto is_name = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  int depth = 0;
  size_t open = begin;
  for (;;) {
    if (open == 0) return std::nullopt;
    const char c = conditions[--open];
    if (c == ')') {
      ++depth;
    } else if (c == '(' && depth-- == 0) {
      break;
    }
  }
  if (open == 0 || !is_name(conditions[open - 1])) return std::nullopt;
  size_t name = open;
  while (name > 0 && is_name(conditions[name - 1])) --name;
  depth = 0;
  for (size_t close = end; close < conditions.size(); ++close) {
    if (conditions[close] == '(') ++depth;
    if (conditions[close] == ')' && depth-- == 0) return std::make_pair(name, close + 1);
  }
  return std::nullopt;
}

// Whether the conditions compare the column: its name (maybe qualified, maybe under a
// COLLATE), or a call that holds it (a conversion such as ss_char(10, a.ao_no), which hides
// the column's key from the planner), beside a comparison operator.
bool Compares(const std::string& conditions, const std::string& column) {
  static const std::regex kCompareOp(R"(^\s*(=|<>|!=|<=|>=|<|>|in\b|between\b|not in\b))");
  static const std::regex kOpBefore(R"((=|<>|!=|<=|>=|<|>|\bin|\bbetween)[\s(]*$)");
  static const std::regex kCollated(R"(^ collate \w+\))");
  auto is_name = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  for (size_t at = conditions.find(column); at != std::string::npos; at = conditions.find(column, at + 1)) {
    size_t end = at + column.size();
    if ((at > 0 && is_name(conditions[at - 1])) || (end < conditions.size() && is_name(conditions[end]))) continue;
    size_t begin = at;
    while (begin > 0 && (is_name(conditions[begin - 1]) || conditions[begin - 1] == '.')) --begin;
    while (true) {
      std::string after = conditions.substr(end);
      std::smatch m;
      if (std::regex_search(after, m, kCollated)) after = m.suffix();
      if (std::regex_search(after, kCompareOp) || std::regex_search(conditions.substr(0, begin), kOpBefore)) {
        return true;
      }
      const auto call = EnclosingCall(conditions, begin, end);
      if (!call) break;
      std::tie(begin, end) = *call;
    }
  }
  return false;
}

// The conditions of a statement: from its first WHERE or ON to its ORDER BY or GROUP BY.
std::string Conditions(const std::string& lower_sql) {
  const size_t from = std::min(lower_sql.find(" where "), lower_sql.find(" on "));
  if (from == std::string::npos) return "";
  const size_t to = std::min(lower_sql.find(" order by ", from), lower_sql.find(" group by ", from));
  return lower_sql.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

// Rows of a native query, each as its columns' texts.
std::vector<std::vector<std::string>> Rows(sqlite3* db, const std::string& sql) {
  std::vector<std::vector<std::string>> out;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << sqlite3_errmsg(db) << " in: " << sql;
    return out;
  }
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    std::vector<std::string> row;
    for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
      const unsigned char* v = sqlite3_column_text(stmt, i);
      row.emplace_back(v ? reinterpret_cast<const char*>(v) : "");
    }
    out.push_back(std::move(row));
  }
  sqlite3_finalize(stmt);
  return out;
}

// A table's columns and the leading columns of its indexes (its keys), all in lower case.
struct TableKeys {
  std::set<std::string> keys;
  std::vector<std::string> columns;
};

// Every table of the registry by its name in lower case.
std::map<std::string, TableKeys> Tables(sqlite3* db) {
  std::map<std::string, TableKeys> out;
  for (const auto& t : Rows(db, "SELECT name FROM sqlite_schema WHERE type = 'table'")) {
    TableKeys& table = out[LCase(t[0])];
    for (const auto& col : Rows(db, "SELECT name FROM pragma_table_info('" + t[0] + "')")) {
      table.columns.push_back(LCase(col[0]));
    }
  }
  for (const auto& ix : Rows(db, "SELECT tbl_name, name FROM sqlite_schema WHERE type = 'index'")) {
    for (const auto& col : Rows(db, "SELECT name FROM pragma_index_info('" + ix[1] + "') WHERE seqno = 0")) {
      out[LCase(ix[0])].keys.insert(LCase(col[0]));
    }
  }
  return out;
}

// One value of a query with no parameters, as text.
std::string Value(sqlite3* db, const std::string& sql) {
  const auto rows = Rows(db, sql);
  return rows.empty() || rows[0].empty() ? std::string() : rows[0][0];
}

// The tables a plan reads whole: "SCAN t", "SCAN t AS a", "SCAN t USING INDEX i", as the
// table's name (an alias resolved through the statement's FROM text).
std::vector<std::string> WholeScans(sqlite3* db, const std::string& sql) {
  std::vector<std::string> out;
  for (const auto& row : Rows(db, "EXPLAIN QUERY PLAN " + sql)) {
    const std::string& detail = row[3];
    if (detail.rfind("SCAN ", 0) != 0) continue;
    std::string name = detail.substr(5, detail.find(' ', 5) - 5);
    if (name == "CONSTANT" || name.rfind("(", 0) == 0) continue;
    out.push_back(LCase(name));
  }
  return out;
}

// The table an alias of the statement names, or the name itself.
std::string TableOf(const std::string& lower_sql, const std::string& name,
                    const std::map<std::string, TableKeys>& tables) {
  if (tables.count(name)) return name;
  for (const auto& [table, keys] : tables) {
    for (const std::string& form : {table + " " + name + " ", table + " " + name + ",", table + " as " + name + " "}) {
      if (lower_sql.find(form) != std::string::npos) return table;
    }
    if (lower_sql.size() >= table.size() + name.size() + 1 &&
        lower_sql.compare(lower_sql.size() - (table.size() + name.size() + 1), std::string::npos,
                          table + " " + name) == 0) {
      return table;
    }
  }
  return name;
}

// A table the plan reads whole though the statement compares a key of it (for a table
// without keys, any column), through a conversion or not.
struct WholeRead {
  std::string table;
  std::string column;
  bool keyless = false;
};

std::vector<WholeRead> WholeReadsOfKeys(sqlite3* db, const std::string& sql,
                                        const std::map<std::string, TableKeys>& tables) {
  std::vector<WholeRead> out;
  const std::string lower = LCase(sql);
  const std::string conditions = Conditions(lower);
  if (conditions.empty()) return out;
  for (const std::string& name : WholeScans(db, sql)) {
    const std::string table = TableOf(lower, name, tables);
    auto found = tables.find(table);
    if (found == tables.end()) continue;
    // A keyed table is searched by the keys the statement compares; a table without keys
    // that the statement looks up by a column lacks one.
    const TableKeys& t = found->second;
    const std::vector<std::string> searched =
        t.keys.empty() ? t.columns : std::vector<std::string>(t.keys.begin(), t.keys.end());
    for (const std::string& column : searched) {
      if (Compares(conditions, column)) {
        out.push_back({table, column, t.keys.empty()});
        break;
      }
    }
  }
  return out;
}

// The statements of the golden file an engine is sent, each once, as sent.
std::vector<std::string> GoldenStatements(char engine) {
  CallFile file = ReadCallFile(fs::path(NW_TESTS_DIR) / "calls/golden_statements.calls");
  EXPECT_TRUE(file.errors.empty());
  std::vector<std::string> out;
  std::set<std::string> seen;
  for (const CallFile::Item& item : file.items) {
    if (!item.is_record) continue;
    for (const std::string& line : item.record.expected) {
      if (line.size() < 3 || line[0] != engine || line.compare(1, 2, ": ") != 0) continue;
      std::string statement = Unescaped(line.substr(3));
      if (seen.insert(statement).second) out.push_back(std::move(statement));
    }
  }
  return out;
}

// A sample registry of the engine's layout, demo-sized or not, and a connection to it.
struct PlannedRegistry {
  TempDir dir;
  std::unique_ptr<sql::Database> db;
  std::map<std::string, TableKeys> tables;
  PlannedRegistry(char engine, bool demo) {
    tools::RegistryOptions options;
    options.dir = dir.str();
    options.engine = engine;
    options.demo = demo;
    tools::CreateRegistry(options);
    db = std::make_unique<sql::Database>((dir.path() / tools::sample::kDatabaseFile).string(),
                                         engine == 'S' ? sql::Dialect::kSqlServer : sql::Dialect::kOracle);
    tables = Tables(db->handle());
  }
};

TEST(QueryPlans, GoldenStatementsSearchTheKeysTheyFilterOn) {
  ScopedEnv eventlog("NW_EVENTLOG", "off");
  std::vector<bool> exception_used(std::size(kMustScan), false);
  std::vector<bool> search_seen(std::size(kMustSearch), false);
  for (char engine : {'S', 'O'}) {
    // The demo registry, whose attachments, versions and components are at the scale of its
    // documents: the plans read here are those of the registry a page meets.
    PlannedRegistry registry(engine, true);
    sql::Database& db = *registry.db;
    EXPECT_GT(std::stol(Value(db.handle(), "SELECT count(*) FROM ABC_atts")), 10000) << engine;
    EXPECT_GT(std::stol(Value(db.handle(), "SELECT count(*) FROM ABC_comp")), 20000) << engine;
    EXPECT_GT(std::stol(Value(db.handle(), "SELECT max(n) FROM (SELECT count(*) AS n FROM ABC_atts "
                                           "GROUP BY atts_docintno)")),
              100)
        << engine;
    size_t planned = 0;
    for (const std::string& statement : GoldenStatements(engine)) {
      std::string sql;
      try {
        sql = db.Translated(statement);
      } catch (const sql::Error&) {
        continue;  // a statement the golden file shows failing
      }
      if (sql.empty()) continue;
      ++planned;
      for (size_t i = 0; i < std::size(kMustSearch); ++i) {
        if (kMustSearch[i].engine != engine || statement.find(kMustSearch[i].fragment) == std::string::npos) continue;
        search_seen[i] = true;
        std::string plan;
        for (const auto& row : Rows(db.handle(), "EXPLAIN QUERY PLAN " + sql)) plan += LCase(row[3]) + "\n";
        EXPECT_NE(plan.find(kNameRange), std::string::npos) << engine << ": " << statement << "\n" << plan;
      }
      for (const WholeRead& read : WholeReadsOfKeys(db.handle(), sql, registry.tables)) {
        bool allowed = false;
        for (size_t i = 0; i < std::size(kMustScan); ++i) {
          const MustScan& m = kMustScan[i];
          if (m.engine == engine && read.table == m.table && statement.find(m.fragment) != std::string::npos) {
            allowed = true;
            exception_used[i] = true;
          }
        }
        if (!allowed) {
          ADD_FAILURE() << engine << ": reads " << read.table << (read.keyless ? ", which has no key," : "")
                        << " whole though it filters on " << read.column << "\n  sent: " << statement
                        << "\n  runs: " << sql;
        }
      }
    }
    EXPECT_GT(planned, 100u) << engine;
  }
  for (size_t i = 0; i < std::size(kMustSearch); ++i) {
    EXPECT_TRUE(search_seen[i]) << "no golden statement holds: " << kMustSearch[i].fragment;
  }
  for (size_t i = 0; i < std::size(kMustScan); ++i) {
    EXPECT_TRUE(exception_used[i]) << "no statement scans as listed: " << kMustScan[i].fragment;
  }
}

// The keys the SQL Server front end reaches by dropping a char conversion that only pads the
// key's column: put back into the translated statement, the conversion hides the key again,
// and the check above must see the table read whole.
struct PutBack {
  const char* fragment;  // of the statement as sent
  const char* column;    // in the translated statement
  const char* converted;
  const char* table;
};
const PutBack kPutBack[] = {
    {"LEFT OUTER JOIN ABC_code AS DocType", "DocType.code_key", "ss_char(11, DocType.code_key)", "abc_code"},
    {"LEFT OUTER JOIN ABC_code AS DocType", "AOName.ao_no", "ss_char(10, AOName.ao_no)", "abc_ao"},
    {"AND CAST(ext_type AS CHAR(1)) = 'T' AND atts_format = CAST('EMAIL'", "(ext_type COLLATE ss_text)",
     "(ss_char(1, ext_type) COLLATE ss_text)", "abc_ext"},
};

TEST(QueryPlans, AKeyHiddenByAConversionIsReadWhole) {
  ScopedEnv eventlog("NW_EVENTLOG", "off");
  PlannedRegistry registry('S', false);
  const std::vector<std::string> statements = GoldenStatements('S');
  auto reads = [&](const std::string& sql, const std::string& table) {
    for (const WholeRead& read : WholeReadsOfKeys(registry.db->handle(), sql, registry.tables)) {
      if (read.table == table) return true;
    }
    return false;
  };
  for (const PutBack& c : kPutBack) {
    auto statement = std::find_if(statements.begin(), statements.end(),
                                  [&](const std::string& st) { return st.find(c.fragment) != std::string::npos; });
    ASSERT_NE(statement, statements.end()) << c.fragment;
    const std::string sql = registry.db->Translated(*statement);
    EXPECT_FALSE(reads(sql, c.table)) << sql;
    const size_t at = sql.find(c.column);
    ASSERT_NE(at, std::string::npos) << c.column << " not in: " << sql;
    std::string put_back = sql;
    put_back.replace(at, std::string(c.column).size(), c.converted);
    EXPECT_TRUE(reads(put_back, c.table)) << put_back;
  }
}

}  // namespace
}  // namespace nw::test
