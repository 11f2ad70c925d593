#pragma once
// The registry database as the tools open it: read-write, the providers' functions and text
// collation registered (the SQL Server layout declares its text columns under it), each
// statement run or failed with a ComError that names what the tool was doing.
#include <sqlite3.h>

#include <string>
#include <vector>

namespace nw::tools {

class RegistryFile {
 public:
  // lead starts every error text ("Cannot build the sample registry: "). Raises ComError when
  // the file cannot be opened.
  RegistryFile(const std::string& path, std::string lead);
  ~RegistryFile();
  RegistryFile(const RegistryFile&) = delete;
  RegistryFile& operator=(const RegistryFile&) = delete;

  sqlite3* get() const { return db_; }

  void Exec(const std::string& sql);
  // The first column of a query's rows, as text ("" for Null).
  std::vector<std::string> Names(const std::string& sql);
  // Raises ComError: lead & what; 61 (Disk full) when rc, the engine's result code, says so.
  [[noreturn]] void Fail(const std::string& what, int rc = SQLITE_OK) const;

 private:
  sqlite3* db_ = nullptr;
  std::string lead_;
};

// The failure of a tool's write of the registry database, as RegistryFile::Fail raises it.
[[noreturn]] void FailRegistryWrite(const std::string& lead, const std::string& what, int rc = SQLITE_OK);

}  // namespace nw::tools
