// The record files of the sample registry agree with its SQL seed and its named values: the
// users of UID are the users of std_uid, with the passwords, officers and change dates that
// sample_registry.h names, each database of std_db has its location with a CONF "C00", the
// documents, file parts and boxes of the search files are rows of the seed, and the search, box
// and audit files lie where the searches and the audit trail look for them.
#include "tools/sample_record_files.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "automation/convert.h"
#include "automation/dates.h"
#include "calvexinary/error.h"
#include "platform/recfile/admin.h"
#include "platform/recfile/io.h"
#include "support/temp_dir.h"
#include "tools/registry_builder.h"
#include "tools/sample_registry.h"

namespace nw::tools {
namespace {

namespace s = sample;

// The records of one file at a location, keyed by their first `key_len` bytes (trimmed).
std::map<std::string, std::string> Records(const std::string& root, const std::string& dir, const std::string& prefix,
                                           const char* code, size_t key_len) {
  std::map<std::string, std::string> out;
  recfile::FCB fcb;
  std::memset(&fcb, 0, sizeof fcb);
  std::memcpy(fcb.Name, (std::string(code) + "    ").data(), recfile::kNameSize);
  if (recfile::OpenAt(recfile::Location{root, dir, prefix}, fcb) != 0) {
    ADD_FAILURE() << code << " not at " << dir << "/" << prefix;
    return out;
  }
  std::memset(fcb.Buffer, 0, recfile::kBufferSize);
  EXPECT_EQ(recfile::io_start(fcb, 0, 0, 1), 0);
  while (recfile::io_next(fcb, 0) == 0) {
    std::string rec(fcb.Buffer, static_cast<size_t>(fcb.RecLen));
    out[Trim(rec.substr(0, key_len))] = rec;
  }
  recfile::io_close(fcb);
  return out;
}

// The rows of a query, each the trimmed texts of its columns joined by "|".
std::set<std::string> SqlRows(const std::string& db_path, const std::string& sql) {
  std::set<std::string> out;
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open_v2(db_path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sql;
  while (st && sqlite3_step(st) == SQLITE_ROW) {
    std::string row;
    for (int i = 0; i < sqlite3_column_count(st); ++i) {
      const unsigned char* text = sqlite3_column_text(st, i);
      row += (i ? "|" : "") + Trim(text ? reinterpret_cast<const char*>(text) : "");
    }
    out.insert(row);
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return out;
}

std::string Field(const std::string& rec, size_t offset, size_t length) { return RTrim(rec.substr(offset, length)); }

// Fields of a record joined by "|", as SqlRows gives a row.
std::string Row(const std::string& rec, const std::vector<std::pair<size_t, size_t>>& fields) {
  std::string row;
  for (const auto& [offset, length] : fields) row += (row.empty() ? "" : "|") + Field(rec, offset, length);
  return row;
}

std::string DaysAgo(int days) { return Format(Variant(Date{Today().serial - days}), "dd/mm/yyyy"); }

class SampleRecordFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    RegistryOptions o;
    o.dir = dir_.str();
    o.engine = 'O';
    CreateRegistry(o);
  }
  test::TempDir dir_;
};

TEST_F(SampleRecordFiles, UsersAgreeWithTheSeedAndTheNamedValues) {
  auto uid = Records(dir_.str(), std::string(s::kStandardDir), std::string(s::kStandardPrefix), "UID", 30);
  std::set<std::string> users;
  for (const auto& [id, rec] : uid) users.insert(id);
  EXPECT_EQ(users, SqlRows(dir_.str() + "/" + std::string(s::kDatabaseFile), "SELECT uid_id FROM std_uid"));

  struct User {
    std::string_view id, password, ao;
    int age;  // -1: no change date
  };
  const User want[] = {
      {s::kUserWithIds, s::kPasswordWithIds, s::kAoSmith, s::kPasswordAgeWithIds},
      {s::kUserLevel9NoIds, s::kPasswordLevel9NoIds, s::kAoNoGrants, s::kPasswordAgeLevel9NoIds},
      {s::kUserLevel9WithIds, s::kPasswordLevel9WithIds, s::kAoBoss, s::kPasswordAgeLevel9WithIds},
      {s::kUserNoAccess, s::kPasswordNoAccess, "", -1},
      {s::kUserWithQuote, s::kPasswordWithQuote, s::kAoQuote, 0},
      {s::kUserNullAo, s::kPasswordNullAo, "", -1},
  };
  ASSERT_EQ(uid.size(), std::size(want));
  for (const User& u : want) {
    SCOPED_TRACE(std::string(u.id));
    const std::string& rec = uid[std::string(u.id)];
    ASSERT_FALSE(rec.empty());
    EXPECT_EQ(Field(rec, 60, 10), u.password);
    EXPECT_EQ(Field(rec, 155, 10), u.ao);
    EXPECT_EQ(Field(rec, 165, 10), u.age < 0 ? "" : DaysAgo(u.age));
  }
}

TEST_F(SampleRecordFiles, ConfigurationRecordsAtEachLocation) {
  auto std_conf = Records(dir_.str(), std::string(s::kStandardDir), std::string(s::kStandardPrefix), "CONF", 3);
  const std::string& c00 = std_conf["C00"];
  ASSERT_FALSE(c00.empty());
  EXPECT_EQ(std::stoi(c00.substr(1115, 4)), s::kPasswordLifeDays);
  EXPECT_EQ(std::stoi(c00.substr(1201, 2)), s::kMinPasswordLength);
  EXPECT_EQ(std::stoi(c00.substr(843, 4)), s::kMaxSortRecStandard);

  const std::string db_file = dir_.str() + "/" + std::string(s::kDatabaseFile);
  EXPECT_EQ(SqlRows(db_file, "SELECT db_dir FROM std_db"),
            (std::set<std::string>{std::string(s::kMainDbDir), std::string(s::kSecondDbDir),
                                   std::string(s::kEmptyDbDir)}));
  struct Db {
    std::string_view dir, prefix;
    int max_sort;  // 0: not set
  };
  for (const Db& d : {Db{s::kMainDbDir, s::kMainPrefix, s::kMaxSortRecMain},
                      Db{s::kSecondDbDir, s::kSecondPrefix, s::kMaxSortRecSecond}, Db{s::kEmptyDbDir, s::kEmptyPrefix, 0}}) {
    SCOPED_TRACE(std::string(d.dir));
    auto conf = Records(dir_.str(), std::string(d.dir), std::string(d.prefix), "CONF", 3);
    ASSERT_EQ(conf.count("C00"), 1u);
    if (d.max_sort) {
      EXPECT_EQ(std::stoi(conf["C00"].substr(843, 4)), d.max_sort);
    }
    // The word index is there for the searches.
    Records(dir_.str(), std::string(d.dir), std::string(d.prefix), "WORD", 20);
  }

  // Record files are the owner's alone.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_.path() / "data")) {
    if (entry.path().extension() != ".zdb") continue;
    struct stat st {};
    ASSERT_EQ(::stat(entry.path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0077, 0u) << entry.path();
  }
}

TEST_F(SampleRecordFiles, SearchRecordsAgreeWithTheSeed) {
  const std::string db_file = dir_.str() + "/" + std::string(s::kDatabaseFile);
  const std::string std_dir(s::kStandardDir), std_prefix(s::kStandardPrefix);
  const std::string main_dir(s::kMainDbDir), main_prefix(s::kMainPrefix);
  struct Agreement {
    const std::string& dir;
    const std::string& prefix;
    const char* code;
    std::vector<std::pair<size_t, size_t>> fields;  // offset, length
    std::string sql;
    std::string named;  // a row sample_registry.h names
  };
  const Agreement agreements[] = {
      {main_dir, main_prefix, "DOCS", {{24, 8}, {588, 10}, {0, 20}, {615, 4}},
       "SELECT doc_internal_no, doc_registration, doc_file_no, doc_file_part_no FROM ABC_doc",
       std::string(s::kDocInternalNo) + "|" + std::string(s::kDocRegistration) + "|" + std::string(s::kFileNumber) +
           "|" + std::string(s::kFilePart)},
      {main_dir, main_prefix, "FILE", {{84, 8}, {0, 20}, {1028, 4}},
       "SELECT file_internal_no, file_no, file_part_no FROM ABC_file",
       std::string(s::kFileInternalNo2) + "|" + std::string(s::kFileNumber) + "|" + std::string(s::kFilePart2)},
      {std_dir, std_prefix, "BOX", {{268, 8}, {0, 20}}, "SELECT box_internal_no, box_number FROM std_box",
       std::string(s::kBoxInternalNo) + "|" + std::string(s::kBoxNumber)},
  };
  for (const Agreement& a : agreements) {
    SCOPED_TRACE(a.code);
    const std::set<std::string> seed = SqlRows(db_file, a.sql);
    std::set<std::string> records;
    // Keyed by the whole record: the first key of DOCS and FILE leaves out the part.
    for (const auto& [key, rec] : Records(dir_.str(), a.dir, a.prefix, a.code, std::string::npos)) {
      const std::string row = Row(rec, a.fields);
      records.insert(row);
      EXPECT_EQ(seed.count(row), 1u) << row;
    }
    EXPECT_EQ(records.count(a.named), 1u) << a.named;
  }
  // Every contents section belongs to a box of the BOX file.
  std::set<std::string> boxes;
  for (const auto& [key, rec] : Records(dir_.str(), std_dir, std_prefix, "BOX", 20)) boxes.insert(Field(rec, 268, 8));
  for (const auto& [key, rec] : Records(dir_.str(), std_dir, std_prefix, "CONT", 11)) {
    EXPECT_EQ(boxes.count(Field(rec, 0, 8)), 1u) << key;
  }

  // The search set at every location, the box set at the standard one, AUD at each database's.
  const char* search_set[] = {"CONF", "DOMV", "DOCS", "FILE", "MATR", "MOVE", "STOP", "THES", "WORD"};
  for (const auto& [dir, prefix] : {std::pair{s::kStandardDir, s::kStandardPrefix}, {s::kMainDbDir, s::kMainPrefix},
                                    {s::kSecondDbDir, s::kSecondPrefix}, {s::kEmptyDbDir, s::kEmptyPrefix}}) {
    std::vector<const char*> codes(std::begin(search_set), std::end(search_set));
    if (dir == s::kStandardDir) {
      codes.insert(codes.end(), {"BOX", "BXMV", "BXCT", "CONT"});
    } else {
      codes.push_back("AUD");
    }
    for (const char* code : codes) Records(dir_.str(), std::string(dir), std::string(prefix), code, 1);
  }
}

TEST(SampleRecordFilesText, DatesAreWrittenDayMonthYearBeforeTheBuildDate) {
  Date today = MakeDate(2024, 3, 1);
  EXPECT_EQ(ExpandFixtureDates("a {days-ago:0} b {days-ago:1}{days-ago:366}", today), "a 01/03/2024 b 29/02/202401/03/2023");
  EXPECT_EQ(ExpandFixtureDates("no dates {here}", today), "no dates {here}");
  EXPECT_THROW(ExpandFixtureDates("{days-ago:x}", today), ComError);
}

}  // namespace
}  // namespace nw::tools
