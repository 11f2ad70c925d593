// A LIKE whose pattern starts with plain characters runs with a range on the column beside
// it, so that the column's index can find the rows: the answers must be those of the LIKE
// alone. Each pattern runs on the sample registry of each engine, as the provider translates
// it, against the same LIKE called straight on SQLite without the range, over versions whose
// names meet the edges: letter case, Windows-1252 letters, trailing blanks, wildcards kept
// as plain characters, and 0xFF, above which nothing sorts.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/sql/bytes.h"
#include "platform/sql/database.h"
#include "support/temp_dir.h"
#include "tools/registry_builder.h"
#include "tools/sample_registry.h"

namespace nw::test {
namespace {

const char* const kNames[] = {
    "report.doc", "REPORT.DOC", "Report  ", "reporu", "reporT", "repors", "re_ort.doc", "re[o]rt", "rep%x",
    "rep!x",      "ab\xFF",     "ab\xFFz",  "ab\x9F", "ab\x9Fz", "abz",   "ac",         "ab",      "\xE9t\xE9",
    "\xC9T\xC9",  "a b",        "a  b",     "a",      " a",     "a\x9A",  "a\x8A",      "\xDF",    "z",
    "{",          "",
};

struct Pattern {
  const char* pattern;
  const char* escape;  // nullptr: none
  bool ranged;         // a range goes beside the LIKE
};

const Pattern kSqlServer[] = {
    {"report%", nullptr, true},    {"%port%", nullptr, false},    {"re_ort%", nullptr, true},
    {"re[_]ort%", nullptr, true},  {"[r]eport%", nullptr, false}, {"RePoRt%", nullptr, true},
    {"Report  ", nullptr, true},   {"a %", nullptr, true},        {"a", nullptr, true},
    {"ab\xFF%", nullptr, true},    {"\xFF%", nullptr, false},     {"ab\x9F", nullptr, true},
    {"\xC9t%", nullptr, true},     {"a\x8A%", nullptr, true},     {"z%", nullptr, true},
    {"rep!%%", "!", true},         {"re!_ort%", "!", true},       {"rep!", "!", true},
    {"!%%", "!", true},            {"", nullptr, false},          {"_%", nullptr, false},
};

// Oracle's LIKE reads the RAW column as its hex text.
const Pattern kOracle[] = {
    {"5245504F5254%", nullptr, true}, {"%504F5254%", nullptr, false}, {"5245_%", nullptr, true},
    {"524%", nullptr, true},          {"7265706F72%", nullptr, true}, {"5245504f%", nullptr, true},
    {"6162FF%", nullptr, true},       {"FF%", nullptr, false},        {"61FFFF%", nullptr, true},
    {"6120%", nullptr, true},         {"5265706F72742020", nullptr, true}, {"5245!%%", "!", true},
    {"72!6570%", "!", true},          {"", nullptr, false},           {"[5]2%", nullptr, false},
};

std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out + "'";
}

// The bookmarks a native query finds, the pattern and escape bound as ?1 and ?2.
std::vector<long long> Bookmarks(sqlite3* db, const std::string& sql, const std::string* pattern,
                                 const char* escape, bool* failed) {
  std::vector<long long> out;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << sqlite3_errmsg(db) << " in: " << sql;
    return out;
  }
  if (pattern) sqlite3_bind_text(stmt, 1, pattern->data(), static_cast<int>(pattern->size()), SQLITE_TRANSIENT);
  if (escape) sqlite3_bind_text(stmt, 2, escape, -1, SQLITE_TRANSIENT);
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) out.push_back(sqlite3_column_int64(stmt, 0));
  *failed = rc != SQLITE_DONE;
  sqlite3_finalize(stmt);
  return out;
}

class LikePrefix : public ::testing::TestWithParam<char> {
 protected:
  void SetUp() override {
    tools::RegistryOptions options;
    options.dir = dir_.str();
    options.engine = GetParam();
    tools::CreateRegistry(options);
    db_ = std::make_unique<sql::Database>((dir_.path() / tools::sample::kDatabaseFile).string(),
                                          GetParam() == 'S' ? sql::Dialect::kSqlServer : sql::Dialect::kOracle);
    std::vector<std::string> names(std::begin(kNames), std::end(kNames));
    for (int b = 1; b < 256; ++b) {
      names.emplace_back(1, static_cast<char>(b));
      names.push_back(std::string(1, static_cast<char>(b)) + "x");
    }
    for (const std::string& name : names) {
      db_->ExecuteNative("INSERT INTO ABC_vers (vers_docintno, vers_att_no, vers_no, vers_filename) VALUES "
                         "('99999999', '0001', '0001', CAST(X'" + sql::HexEncode(name) + "' AS TEXT))");
    }
  }

  // Runs the pattern both ways; answers whether the translation put a range beside the LIKE.
  bool Check(const std::string& pattern, const char* escape) {
    const bool oracle = GetParam() == 'O';
    std::string like = "vers_filename LIKE " + Quoted(pattern);
    if (escape) like += std::string(" ESCAPE ") + Quoted(escape);
    const std::string sql = db_->Translated("SELECT bookmark FROM ABC_vers WHERE " + like + " ORDER BY bookmark");
    std::string direct = std::string("SELECT bookmark FROM ABC_vers WHERE ") +
                         (oracle ? "ora_like(RAWTOHEX(vers_filename), ?1" : "ss_like(vers_filename, ?1") +
                         (escape ? ", ?2)" : ")") + " ORDER BY bookmark";
    // The Oracle front end reads an empty text as NULL.
    const bool null_pattern = oracle && pattern.empty();
    bool failed = false, direct_failed = false;
    const auto found = Bookmarks(db_->handle(), sql, nullptr, nullptr, &failed);
    const auto expected = Bookmarks(db_->handle(), direct, null_pattern ? nullptr : &pattern, escape, &direct_failed);
    EXPECT_EQ(found, expected) << GetParam() << " " << like << "\n  runs: " << sql;
    EXPECT_EQ(failed, direct_failed) << like;
    return sql.find("vers_filename COLLATE") != std::string::npos;
  }

  TempDir dir_;
  ScopedEnv eventlog_{"NW_EVENTLOG", "off"};
  std::unique_ptr<sql::Database> db_;
};

TEST_P(LikePrefix, FindsWhatTheLikeAloneFinds) {
  for (const Pattern& p : GetParam() == 'S' ? std::vector<Pattern>(std::begin(kSqlServer), std::end(kSqlServer))
                                            : std::vector<Pattern>(std::begin(kOracle), std::end(kOracle))) {
    EXPECT_EQ(Check(p.pattern, p.escape), p.ranged) << GetParam() << " " << p.pattern;
  }
  // Every character as the whole prefix.
  for (int b = 1; b < 256; ++b) {
    const std::string c(1, static_cast<char>(b));
    Check(GetParam() == 'S' ? c + "%" : sql::HexEncode(c) + "%", nullptr);
  }
  // An escape the LIKE refuses fails as it did, with no range to skip the rows.
  EXPECT_FALSE(Check(GetParam() == 'S' ? "rep%" : "524550%", "ab"));
}

INSTANTIATE_TEST_SUITE_P(Engines, LikePrefix, ::testing::Values('S', 'O'));

}  // namespace
}  // namespace nw::test
