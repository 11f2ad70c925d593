// Sign-on, sign-off, database selection and the engine set-up of the sign-on object. The
// main connection serves the standard location ("data", "std"); the database connection the
// database that SetDirectory selects.
#include "automation/convert.h"
#include "calvexinary/zelole.h"
#include "component/engine_setup.h"
#include "component/failure.h"
#include "component/globals.h"
#include "component/host_services.h"
#include "platform/recfile/io.h"
#include "record_files/layer.h"

namespace nw {

namespace {

constexpr int16_t kMainConnection = 0;
constexpr int16_t kDbConnection = 1;
constexpr const char* kStandardDir = "data";
constexpr const char* kStandardPrefix = "std";

std::string Status(int16_t status) { return std::to_string(status); }

}  // namespace

std::string clsZELOLE::LibraryError() {
  std::string text;
  recfile::GetError(text);
  return text;
}

void clsZELOLE::GetSystemDir(Variant& path, Variant& success, Variant& message) {
  success = Variant(false);
  try {
    path = Variant(GetAppPath());
    success = Variant(true);
  } catch (...) {
    message = Variant("Error in GetSystemDir: " + AsComError(std::current_exception()).description());
  }
}

void clsZELOLE::CheckSignOn(Variant& vntCurrentConnections, Variant& vntConnHandle, Variant& vntSuccess,
                            Variant& vntMessage) {
  try {
    if (MainHandle_ != 0 || DbHandle_ != 0) {
      // Signing on again ends the object's earlier session: its pair of connections would
      // otherwise stay open against the store's process-wide cap until the process ends.
      Variant own(MainHandle_), ended, ignored;
      CheckSignOff(own, ended, ignored);
    }
    Variant path;
    GetSystemDir(path, vntSuccess, vntMessage);
    if (!(vntSuccess == Variant(true))) return;
    recfile::io_setAppPath(Trim(CStr(path)));
    vntSuccess = Variant(false);

    auto failed = [&](const std::string& what) {
      vntMessage = Variant(what + Status(layer_->vb_io_erc()) + ": " + LibraryError());
    };
    layer_->vb_io_connect(kMainConnection, MainHandle_);
    if (layer_->vb_io_erc() != 0) return failed("Error in CheckSignOn. Cannot make main connection. Error ");
    layer_->vb_io_setup(MainHandle_);
    if (layer_->vb_io_erc() != 0) return failed("Error in CheckSignOn: Cannot setup main connection handle. Error ");
    layer_->vb_io_connect(kDbConnection, DbHandle_);
    if (layer_->vb_io_erc() != 0) return failed("Error in CheckSignOn. Cannot make non-main connection. Error ");
    layer_->vb_io_setup(DbHandle_);
    if (layer_->vb_io_erc() != 0) return failed("Error in CheckSignOn. Cannot setup DB connection handle. Error ");

    vntSuccess = Variant(true);
    vntConnHandle = Variant(MainHandle_);
  } catch (...) {
    vntSuccess = Variant(false);
    vntMessage = Variant("Error in CheckSignOn: " + AsComError(std::current_exception()).description());
  }
}

void clsZELOLE::CheckSignOff(Variant& vntConnHandle, Variant& vntSuccess, Variant& vntMessage) {
  // Every step runs whatever the one before it raised.
  try {
    vntSuccess = Variant(false);
  } catch (...) {
  }
  // vntConnHandle names the main handle the caller received. Only the object's own
  // connections are disconnected, so a handle of another object is ignored.
  auto disconnect = [&](int16_t kind, int16_t& handle) {
    try {
      layer_->vb_io_disconnect(kind, handle);
      if (layer_->vb_io_erc() == 0) {
        vntSuccess = Variant(true);
        // A closed handle is forgotten: the store may hand its number to another connection.
        handle = 0;
      } else {
        vntMessage = Variant("Error in CheckSignOff: " + Status(layer_->vb_io_erc()));
      }
    } catch (...) {
    }
  };
  disconnect(kDbConnection, DbHandle_);
  disconnect(kMainConnection, MainHandle_);
}

void clsZELOLE::SetDirectory(Variant& vntDbDir, Variant& vntDbPref, Variant& vntSuccess, Variant& vntMessage) {
  vntSuccess = Variant(false);
  try {
    std::string dir = CStr(vntDbDir);
    std::string prefix = CStr(vntDbPref);
    // The store keeps the location below its root and refuses anything else.
    layer_->vb_io_setDirectory(DbHandle_, dir, prefix);
    if (layer_->vb_io_erc() != 0) return;
    DbDir_ = dir;
    DbPref_ = prefix;
    vntSuccess = Variant(true);
  } catch (...) {
    vntMessage = Variant("Error in SetDirectory: " + AsComError(std::current_exception()).description());
  }
}

void clsZELOLE::setupDBType() {
  // Unlike BusLogic's, this set-up keeps the connection string it had.
  if (!TrySetUpThreadEngine()) Globals().gintDBType = 0;
}

std::string clsZELOLE::getDBEngine() { return SetupRecordEngineLetter(); }

void clsZELOLE::ToStandardLocation() {
  layer_->vb_io_setAllHandles(MainHandle_);
  layer_->vb_io_setDirectory(MainHandle_, kStandardDir, kStandardPrefix);
}

void clsZELOLE::BackToDatabase() {
  if (DbHandle_ <= 0) return;
  layer_->vb_io_setAllHandles(DbHandle_);
  // A database is selected once SetDirectory has accepted a prefix.
  if (!DbPref_.empty()) layer_->vb_io_setDirectory(DbHandle_, DbDir_, DbPref_);
}

}  // namespace nw
