/*
 * Opens an existing SQLite database read-write, runs statements on it and turns their failures
 * into ComError. The constructor readies the connection, Exec and Names use it, and their errors
 * pass through Fail to FailRegistryWrite. Closing the connection with the object also rolls back a
 * transaction that an exception left open.
 */
#include "tools/registry_file.h"

#include "calvexinary/error.h"
#include "platform/sql/error.h"
#include "platform/sql/functions.h"

namespace nw::tools {

void FailRegistryWrite(const std::string& lead, const std::string& what, int rc) {
  // The low byte is the primary result code, so an extended code still matches its primary one.
  RaiseError((rc & 0xff) == SQLITE_FULL ? kErrDiskFull : kErrInvalidProcCall, "nwregistry", lead + what);
}

RegistryFile::RegistryFile(const std::string& path, std::string lead) : lead_(std::move(lead)) {
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
    // A constructor that throws gets no destructor call, so the handle is closed here, after its
    // message is copied.
    sqlite3_close(db_);
    db_ = nullptr;
    Fail(msg);
  }
  try {
    sql::RegisterFunctions(db_);
  } catch (const sql::Error& e) {
    sqlite3_close(db_);
    db_ = nullptr;
    Fail(e.what());
  }
}

RegistryFile::~RegistryFile() { sqlite3_close(db_); }

void RegistryFile::Fail(const std::string& what, int rc) const { FailRegistryWrite(lead_, what, rc); }

void RegistryFile::Exec(const std::string& sql) {
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
    Fail(std::string(sqlite3_errmsg(db_)) + " in: " + sql.substr(0, 200), sqlite3_errcode(db_));
  }
}

std::vector<std::string> RegistryFile::Names(const std::string& sql) {
  std::vector<std::string> out;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
    Fail(std::string(sqlite3_errmsg(db_)) + " in: " + sql.substr(0, 200), sqlite3_errcode(db_));
  }
  int rc = SQLITE_ROW;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    const unsigned char* v = sqlite3_column_text(stmt, 0);
    out.emplace_back(v ? reinterpret_cast<const char*>(v) : "");
  }
  // Copied before sqlite3_finalize, as a later call on the connection may replace the message.
  const std::string why = rc == SQLITE_DONE ? "" : sqlite3_errmsg(db_);
  sqlite3_finalize(stmt);
  if (rc != SQLITE_DONE) Fail(why + " in: " + sql.substr(0, 200), rc);
  return out;
}

}  // namespace nw::tools
