/*
 * Opens a connection for the lifetime of one object, lends it to static read-only recordsets and
 * closes it in the destructor.
 */
#include "component/own_connection.h"

#include "component/globals.h"
#include "component/host_services.h"

namespace nw {

OwnConnection::OwnConnection() : conn_(std::make_shared<ado::Connection>()) {
  // When Open raises, the destructor does not run; only conn_ is released.
  conn_->Open(Globals().gstrConnectionString, "", "", -1);
}

OwnConnection::~OwnConnection() {
  try {
    if (conn_->is_open()) conn_->Close();
  } catch (...) {
    // Closing is tidying up; the method's answer stands.
  }
}

RecordsetPtr OwnConnection::OpenStatic(const std::string& sql) const {
  auto rs = std::make_shared<ado::Recordset>();
  TraceMsg(sql);
  rs->Open(sql, conn_, ado::kCursorStatic, ado::kLockReadOnly, -1);
  return rs;
}

}  // namespace nw
