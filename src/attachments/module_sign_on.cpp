/*
 * Puts the thread's module copy of the record-file layer to work on one database's files for the
 * lifetime of a ModuleSignOn. Both constructors settle a directory and a short prefix, from std_db
 * or from the thread's last sign-on, and hand them to SignOn. Release undoes the sign-on, from the
 * destructor or from a failed SignOn. The caller's member must outlive the object, which keeps a
 * reference to it.
 */
#include "attachments/module_sign_on.h"

#include <memory>
#include <optional>

#include "automation/convert.h"
#include "calvexinary/error.h"
#include "calvexinary/zelole.h"
#include "component/failure.h"
#include "component/literals.h"
#include "component/prefix.h"
#include "component/statement_parts.h"
#include "record_files/layer.h"

namespace nw {

namespace {

constexpr int kShortPrefixLength = 3;

const ColumnRead kDbDir[] = {{"db_dir", kBare, 0, kHex}};

struct LastLocation {
  std::string dir, short_prefix;
};

// Where the thread's last sign-on pointed its module copy.
std::optional<LastLocation>& ThreadLastLocation() {
  thread_local std::optional<LastLocation> last;
  return last;
}

}  // namespace

std::string DatabaseDirectory(sql::Dialect dialect, const ConnectionPtr& conn, std::string_view bare_prefix) {
  std::string sql = "select " + SelectList(dialect, kDbDir) + " From std_db Where db_prefix = " +
                    StringLiteral(dialect, bare_prefix);
  RecordsetPtr rs = OpenStandardRecordset(sql, conn);
  std::string dir = FirstRowText(*rs, "db_dir");
  rs->Close();
  return dir;
}

ModuleSignOn::ModuleSignOn(ObjectPtr& member, sql::Dialect dialect, const ConnectionPtr& conn,
                           std::string_view prefix)
    : member_(member), layer_(recordfiles::ModuleCopy()) {
  CheckPrefix(prefix);
  // "ABC_" and "ABC" both give "ABC", the key for the std_db lookup and the prefix of the record
  // files.
  const std::string short_prefix = Left(prefix, kShortPrefixLength);
  // The database's record files lie at its own directory, not at the store's root.
  SignOn(DatabaseDirectory(dialect, conn, short_prefix), short_prefix);
}

ModuleSignOn::ModuleSignOn(ObjectPtr& member) : member_(member), layer_(recordfiles::ModuleCopy()) {
  const std::optional<LastLocation> last = ThreadLastLocation();
  SignOn(last ? last->dir : "", last ? last->short_prefix : "");
}

void ModuleSignOn::SignOn(const std::string& dir, const std::string& short_prefix) {
  object_ = std::make_shared<clsZELOLE>();
  member_ = object_;
  try {
    Variant connections, conn_handle, success, message;
    object_->CheckSignOn(connections, conn_handle, success, message);
    handle_ = CInt(conn_handle);

    layer_.vb_io_setAllHandles(handle_);
    layer_.vb_io_setup(handle_);
    int16_t located = 0;
    // The prefix decides, not the directory: a database with an empty db_dir still has its
    // location set.
    if (!short_prefix.empty()) {
      layer_.vb_io_setDirectory(handle_, dir, short_prefix);
      // Read before the two init calls, so that the status tested below is that of
      // vb_io_setDirectory.
      located = layer_.vb_io_erc();
    }
    layer_.vb_io_initFileTable();
    layer_.vb_io_initFieldInfo();
    if (located != 0) {
      // The handle would keep the standard location, whose files are not this database's.
      RaiseError(kErrPathNotFound, kComponentSource,
                 "The record files of database " + short_prefix + " cannot be reached at \"" + dir +
                     "\" (status " + std::to_string(located) + ")");
    }
    // Reached only when every step succeeded, so a failed sign-on leaves the remembered location
    // as it was.
    if (!short_prefix.empty()) ThreadLastLocation() = LastLocation{dir, short_prefix};
  } catch (...) {
    // A constructor that throws gets no destructor call, so the cleanup has to happen here;
    // close_order_ is still empty then.
    Release();
    throw;
  }
}

ModuleSignOn::~ModuleSignOn() { Release(); }

void ModuleSignOn::Release() {
  try {
    for (int16_t slot : close_order_) layer_.vb_io_close(slot);
  } catch (...) {
  }
  // A separate try, so that a failing close does not keep the object from signing off.
  try {
    Variant conn_handle(handle_), success, message;
    object_->CheckSignOff(conn_handle, success, message);
  } catch (...) {
  }
  layer_.vb_io_setAllHandles(0);
  member_.reset();
  object_.reset();
}

void ModuleSignOn::Open(std::initializer_list<int16_t> open_order, std::initializer_list<int16_t> close_order) {
  // Stored before the first open, so that the destructor still closes these slots if an open
  // throws midway.
  close_order_.assign(close_order.begin(), close_order.end());
  for (int16_t slot : open_order) layer_.vb_io_open(slot, "");
}

}  // namespace nw
