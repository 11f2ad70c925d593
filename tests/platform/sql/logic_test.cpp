// Runs the statement files under cases/: each file gets a fresh database built from
// cases/schema.sql, opened twice on the same file, once per dialect.
//
//   statement ok S|O|SO          then the statement, ended by a blank line
//   statement error S|O|SO       then the statement, "----", a fragment of the message
//   query S|O|SO [rowsort]       then the statement, "----", one line per row
//
// Row values are separated by "|": NULL, numbers as SQLite writes them, texts in single
// quotes with a quote doubled and bytes outside 0x20..0x7E written \xHH.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/sql/database.h"
#include "platform/sql/error.h"

namespace nw::sql {
namespace {

namespace fs = std::filesystem;

const fs::path kCases = NW_SQL_CASES_DIR;

// Chooses the form by the type of the value in this row, not by the column's declared type. Texts
// and blobs share the default branch, so a blob reads like a text with the same bytes.
std::string Render(sqlite3_stmt* stmt, int i) {
  switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_NULL:
      return "NULL";
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
      return reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
    default: {
      // The bytes are taken by count, so a NUL inside a text is shown as \x00 instead of cutting
      // it off. An empty value may give a null pointer, but then n is 0 and p is not read.
      auto p = static_cast<const unsigned char*>(sqlite3_column_blob(stmt, i));
      int n = sqlite3_column_bytes(stmt, i);
      std::string out = "'";
      for (int k = 0; k < n; ++k) {
        unsigned char c = p[k];
        if (c == '\'') {
          out += "''";
        } else if (c < 0x20 || c > 0x7E || c == '\\') {
          // A backslash is escaped too, as \x5C, so a text that really contains \x41 cannot be
          // confused with an escaped byte.
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\x%02X", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
      }
      return out + "'";
    }
  }
}

struct Record {
  int line = 0;
  std::string kind;  // statement-ok, statement-error, query
  std::string dialects;
  bool rowsort = false;
  std::string sql;
  std::vector<std::string> expected;
};

// The outer loop looks for a header line and the inner one takes the lines below it up to a blank
// line or the end of the file. Both advance number, which keeps the line given in failure messages
// right. A row holding one empty text is written '' and so does not end its record.
std::vector<Record> ReadRecords(const fs::path& file) {
  std::ifstream in(file);
  std::vector<Record> records;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    // Comment lines are skipped only between records; inside a record a line starting with #
    // belongs to the statement or its rows.
    if (line.empty() || line[0] == '#') continue;
    std::istringstream head(line);
    std::string word, arg, dialects, option;
    head >> word >> arg;
    Record r;
    r.line = number;
    if (word == "statement") {
      // "statement error S" becomes the kind "statement-error" with dialects "S". A query has no
      // such second word, so there arg already holds the dialects.
      r.kind = "statement-" + arg;
      head >> dialects;
    } else if (word == "query") {
      r.kind = "query";
      dialects = arg;
      head >> option;
      r.rowsort = option == "rowsort";
    } else {
      // Reading stops here, but the records before this one are still returned and run; the test
      // fails either way.
      ADD_FAILURE() << file << ":" << number << ": unknown record '" << line << "'";
      return records;
    }
    r.dialects = dialects;
    bool in_result = false;
    while (std::getline(in, line)) {
      ++number;
      if (line.empty()) break;
      if (line == "----") {
        in_result = true;
        continue;
      }
      if (in_result) {
        r.expected.push_back(line);
      } else {
        if (!r.sql.empty()) r.sql += "\n";
        r.sql += line;
      }
    }
    records.push_back(std::move(r));
  }
  return records;
}

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The parameter is a file name relative to kCases, as CaseFiles returns it.
class LogicTest : public ::testing::TestWithParam<std::string> {};

TEST_P(LogicTest, Run) {
  const fs::path file = kCases / GetParam();
  const fs::path db_path = fs::temp_directory_path() / ("nw_sql_logic_" + std::to_string(::getpid()) + "_" +
                                                         fs::path(GetParam()).stem().string() + ".sqlite");
  // A file left by an earlier process with the same id would already contain the tables the schema
  // creates.
  fs::remove(db_path);
  {
    // The inner block closes the creating connection before the two connections under test open
    // the file.
    Database setup(db_path.string(), Dialect::kSqlServer, Database::OpenMode::kCreate);
    setup.ExecuteNative(ReadFile(kCases / "schema.sql"));
  }
  Database sqlserver(db_path.string(), Dialect::kSqlServer);
  Database oracle(db_path.string(), Dialect::kOracle);
  for (const Record& r : ReadRecords(file)) {
    // Records run in file order against one shared file, so later ones see what earlier ones
    // changed. One marked SO runs twice, first as S and then as O: an INSERT marked that way adds
    // its row twice.
    for (char d : r.dialects) {
      Database& db = d == 'S' ? sqlserver : oracle;
      const std::string where = file.filename().string() + ":" + std::to_string(r.line) + " [" + d + "]";
      std::vector<std::string> rows;
      std::string error;
      std::string translated;
      try {
        auto query = db.Prepare(r.sql);
        // Prepare may give no query at all; the record then counts as run without error and with
        // no rows.
        if (query) {
          translated = query->sql();
          while (query->Step()) {
            std::string row;
            for (int i = 0; i < query->column_count(); ++i) {
              if (i) row += "|";
              row += Render(query->statement(), i);
            }
            rows.push_back(row);
          }
          // Finish comes after the last row and is skipped when Step throws. A write depends on
          // it: statement_cache_test.cpp shows an INSERT left without Finish being undone.
          query->Finish();
        }
      } catch (const Error& e) {
        error = e.what();
      }
      if (r.kind == "statement-error") {
        EXPECT_FALSE(error.empty()) << where << ": expected an error, ran as: " << translated;
        // Only the first line after "----" is looked for, anywhere in the message; without one,
        // any Error will do.
        if (!error.empty() && !r.expected.empty()) {
          EXPECT_NE(error.find(r.expected[0]), std::string::npos) << where << ": message was: " << error;
        }
        continue;
      }
      if (!error.empty()) {
        ADD_FAILURE() << where << ": " << error << "\n  translated: " << translated;
        continue;
      }
      if (r.kind == "query") {
        std::vector<std::string> expected = r.expected;
        // Both sides are sorted as text, so the file may list its rows in any order. That "10"
        // sorts before "9" does not matter, as it does so on both sides.
        if (r.rowsort) {
          std::sort(rows.begin(), rows.end());
          std::sort(expected.begin(), expected.end());
        }
        std::string got;
        for (const auto& row : rows) got += "  " + row + "\n";
        EXPECT_EQ(rows, expected) << where << "\n  translated: " << translated << "\n  rows:\n" << got;
      }
    }
  }
  fs::remove(db_path);
}

std::vector<std::string> CaseFiles() {
  std::vector<std::string> out;
  for (const auto& entry : fs::directory_iterator(kCases)) {
    if (entry.path().extension() == ".test") out.push_back(entry.path().filename().string());
  }
  // Directory iteration has no fixed order; sorting gives the tests the same order on each run.
  std::sort(out.begin(), out.end());
  return out;
}

INSTANTIATE_TEST_SUITE_P(Cases, LogicTest, ::testing::ValuesIn(CaseFiles()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name = fs::path(info.param).stem().string();
                           for (char& c : name) {
                             // GoogleTest takes only letters, digits and underscores in parameter
                             // names, so "a-b.test" becomes a_b. Two stems that differ only in
                             // replaced characters would clash. The cast matters because isalnum
                             // is undefined for negative char values.
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace nw::sql
