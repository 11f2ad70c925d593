#pragma once
// clsZELOLE: the sign-on and search object over the record files. One object is one
// sign-on; it keeps its own copy of the record-file layer, its two connections (main, at the
// standard location, and database), the database chosen by SetDirectory and the word index
// between calls. It is used only on the thread that created it.
//
// Methods with a success flag set vntSuccess/vntMessage as each says and raise nothing;
// getDBEngine, DebugLogEvent, GetMaxSortRec, getMinPasswordLength and CheckPasswordLife let a
// run-time error reach the caller. No password ever reaches the trace, the event log or a
// message text.
#include <cstdint>
#include <string>

#include "automation/object.h"
#include "automation/variant.h"
#include "record_files/layer.h"

namespace nw {

class clsZELOLE : public Object {
 public:
  // Writes the trace line "zelole Class_Initialize" and builds the file table and the field
  // dictionary; makes no connection.
  clsZELOLE();
  // Closes the word index and signs off (the object's own handles only).
  ~clsZELOLE() override;
  const MethodTable& methods() const override;

  // ---- The interface, in slot order (the search members come between) ----
  // Points the database connection at the caller's directory and prefix, which the store keeps
  // below its root; a refusal answers vntSuccess False and leaves vntMessage as passed.
  void SetDirectory(Variant& vntDbDir, Variant& vntDbPref, Variant& vntSuccess, Variant& vntMessage);
  // Refreshes the thread's connection string and engine flag from the setup record; a
  // failure sets the flag to 0 and keeps the connection string.
  void setupDBType();
  std::string getDBEngine();
  // The user's stored password and action officer from UID (at the standard location), and
  // the user's databases, levels and security codes from the product database.
  void GetUserAccessDetails(Variant& vntUserID, Variant& vntPassword, Variant& vntDBSecurityCodes,
                            Variant& vntDBNames, Variant& vntDBSecurityLevels, Variant& vntDBCount,
                            Variant& vntAOID, Variant& vntSuccess, Variant& vntMessage);
  // Makes and sets up the main and database connections; vntConnHandle receives the main handle.
  void CheckSignOn(Variant& vntCurrentConnections, Variant& vntConnHandle, Variant& vntSuccess,
                   Variant& vntMessage);
  bool NWChangePassword(Variant& strUserID, Variant& strPassword, Variant& strNewPassword,
                        Variant& strConfirmPassword, Variant& strMessage);
  // The least password length (0 to 10) of CONF "C00" on the object's current connection,
  // -1 when that record cannot be read.
  int16_t getMinPasswordLength();
  bool CheckPasswordLife(std::string& strUserID, Variant& vntMessage);
  void DebugLogEvent(std::string strMessage);
  // Disconnects the object's database and main connections; a handle that is not the
  // object's own is ignored.
  void CheckSignOff(Variant& vntConnHandle, Variant& vntSuccess, Variant& vntMessage);
  // Sets the thread's MaxSortRec from CONF "C00" (already open on the object's connection).
  void GetMaxSortRec();

  // ---- For C++ clients of the component ----
  // The most records the result methods of this thread take into sorted order: 500 to 5000,
  // and 500 while no configuration record has been read.
  static int16_t MaxSortRec();
  recordfiles::Layer& layer() { return layer_; }
  int16_t main_handle() const { return MainHandle_; }
  int16_t db_handle() const { return DbHandle_; }

 private:
  void InitTables();
  void GetSystemDir(Variant& path, Variant& success, Variant& message);
  // Every file slot on the main connection at "data"/"std".
  void ToStandardLocation();
  // Every file slot back on the database connection at the selected database, when signed on.
  void BackToDatabase();
  // The record library's text of its last failure.
  static std::string LibraryError();

  recordfiles::Layer layer_{recordfiles::Copy::kClass};
  int16_t MainHandle_ = 0;
  int16_t DbHandle_ = 0;
  std::string DbDir_;
  std::string DbPref_;
};

}  // namespace nw
