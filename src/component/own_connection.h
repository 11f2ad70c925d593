#pragma once
// A connection of a method's own, opened on the thread's connection string, which the
// engine switch the method ran first has set up. It is closed when it goes out of scope,
// whatever happened in between, so no method leaves one open on a failure.
#include <string>

#include "component/sql_frame.h"

namespace nw {

class OwnConnection {
 public:
  // Opens with empty user and password, options -1. Raises the provider's error when the
  // data source cannot be opened (after a failed set-up the string is "error").
  OwnConnection();
  ~OwnConnection();
  OwnConnection(const OwnConnection&) = delete;
  OwnConnection& operator=(const OwnConnection&) = delete;

  const ConnectionPtr& get() const { return conn_; }

  // Traces sql and opens it static and read-only (options -1) with the recordset's default
  // cursor location, as the methods that do not ask for a client cursor open theirs.
  RecordsetPtr OpenStatic(const std::string& sql) const;

 private:
  ConnectionPtr conn_;
};

}  // namespace nw
