#pragma once
// The module copy's sign-on, for BusLogic's work on a database's own record files (the action
// activation, the audit entry of a new attachment). A new clsZELOLE, held in the caller's
// member while the work runs, signs on; the thread's module copy of the record-file layer
// goes on its main handle, is pointed at the database's location (std_db.db_dir and the
// three-character prefix) and gets its file table and field dictionary afresh.
//
// Whatever way the work ends, the destructor closes the files opened through Open in the
// order given there, signs the object off, takes the module copy off its handle (so a later
// CalDayStatus never reaches a connection that may belong to someone else) and empties the
// member. Used on one thread, inside one BusLogic call. The thread remembers where its last
// sign-on pointed the module copy, for a CalDayStatus called on its own.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "calvexinary/object.h"
#include "component/sql_frame.h"
#include "platform/sql/dialect.h"
#include "record_files/layer.h"

namespace nw {

class clsZELOLE;

// std_db.db_dir of the database with this bare prefix, read on conn; "" when it has none.
std::string DatabaseDirectory(sql::Dialect dialect, const ConnectionPtr& conn, std::string_view bare_prefix);

class ModuleSignOn {
 public:
  // prefix: the database prefix, bare or with its separator, checked first (error 5); its first
  // three characters name the record files. Raises error 76 when the store refuses the
  // location, so the work never runs on the files of another location.
  ModuleSignOn(ObjectPtr& member, sql::Dialect dialect, const ConnectionPtr& conn, std::string_view prefix);
  // Points the module copy where the thread's last sign-on pointed it, or leaves it at the
  // standard location when the thread has had none.
  explicit ModuleSignOn(ObjectPtr& member);
  ~ModuleSignOn();
  ModuleSignOn(const ModuleSignOn&) = delete;
  ModuleSignOn& operator=(const ModuleSignOn&) = delete;

  recordfiles::Layer& layer() { return layer_; }
  int16_t handle() const { return handle_; }

  // Opens the slots in open_order with an empty name (statuses are the caller's to test); the
  // destructor closes close_order.
  void Open(std::initializer_list<int16_t> open_order, std::initializer_list<int16_t> close_order);

 private:
  // Signs on and points the module copy at dir and short_prefix; "" for both keeps the
  // standard location.
  void SignOn(const std::string& dir, const std::string& short_prefix);
  // Closes, signs off and lets go; never raises.
  void Release();

  ObjectPtr& member_;
  std::shared_ptr<clsZELOLE> object_;
  recordfiles::Layer& layer_;
  int16_t handle_ = 0;
  std::vector<int16_t> close_order_;
};

}  // namespace nw
