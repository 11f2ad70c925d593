#pragma once
// The add and check-in suites' fixture: files put into the upload folder with a date of
// their own, the registry's rows read straight from its file, the image-store counters and
// the audit entries of a database's record files.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <ctime>
#include <string>
#include <vector>

#include "attachments/attachments_fixture.h"
#include "attachments/module_sign_on.h"
#include "calvexinary/object.h"
#include "component/literals.h"
#include "platform/sql/functions.h"
#include "record_files/layer.h"

namespace nw::test {

using Strings = std::vector<std::string>;

// 9 March 2007, 14:30:00 local time: the uploads' last-write time.
inline std::time_t UploadTime() {
  std::tm tm{};
  tm.tm_year = 107, tm.tm_mon = 2, tm.tm_mday = 9, tm.tm_hour = 14, tm.tm_min = 30, tm.tm_isdst = -1;
  return std::mktime(&tm);
}

// The user of the loopback FTP servers the main database's store is pointed at.
inline constexpr char kFtpUser[] = "nwftp";
inline constexpr char kFtpPassword[] = "Ftp-Pa55-word";

class UploadTest : public AttachmentTest {
 protected:
  // A file of the client, put into the upload folder, dated UploadTime().
  void Upload(const std::string& name, std::string_view content = "upload of the client") {
    const std::filesystem::path path = Local("VestrolaNW/Tmp/" + name);
    WriteAll(path, content);
    const struct timespec times[2] = {{UploadTime(), 0}, {UploadTime(), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  }

  // The main database's FTP store: path "/store" on a loopback server's port.
  void PointFtpAt(int port) {
    Native("UPDATE std_db SET db_ftp_server = '127.0.0.1', db_ftp_port = '" + std::to_string(port) +
           "', db_ftp_path = '/store', db_ftp_username = '" + kFtpUser + "', db_ftp_userpasswd = '" + kFtpPassword +
           "' WHERE db_prefix = 'ABC'");
  }

  // The rows of a native query on the registry file, each value as text (Null as "<null>").
  std::vector<Strings> Query(const std::string& sql) const {
    sqlite3* db = nullptr;
    std::vector<Strings> rows;
    EXPECT_EQ(sqlite3_open_v2((reg_.dir() + "/data/quorvix4.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    sql::RegisterFunctions(db);  // the collation the SQL Server layout declares
    sqlite3_stmt* stmt = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
      Strings row;
      for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
        const unsigned char* text = sqlite3_column_text(stmt, i);
        row.push_back(text ? reinterpret_cast<const char*>(text) : "<null>");
      }
      rows.push_back(row);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
  }
  std::string One(const std::string& sql) const {
    auto rows = Query(sql);
    return rows.empty() || rows[0].empty() ? "<none>" : rows[0][0];
  }
  std::string Count(const std::string& table, const std::string& where) const {
    return One("SELECT count(*) FROM " + table + " WHERE " + where);
  }

  // The counter of an image store under the component folder.
  std::string Counter(const std::string& image_dir) const {
    return ReadAll(Local(image_dir + "/ids")).substr(0, 8);
  }

  // The AUD entry of a sequence number at the database's location, "" when there is none.
  std::string AuditEntry(const std::string& prefix, int32_t sequence) {
    ObjectPtr member;
    ModuleSignOn sign_on(member, oracle() ? sql::Dialect::kOracle : sql::Dialect::kSqlServer, conn(), prefix);
    sign_on.Open({recordfiles::kAUD}, {recordfiles::kAUD});
    recordfiles::Layer& io = sign_on.layer();
    io.vb_io_setfield(recordfiles::Field::AUD_20_6, Variant(sequence));
    io.vb_io_read(recordfiles::kAUD, 0, 0);
    if (io.vb_io_erc() != 0) return "";
    return std::string(io.block(recordfiles::kAUD).Buffer, 94);
  }
};

}  // namespace nw::test
