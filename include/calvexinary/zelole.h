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
#include <functional>
#include <memory>
#include <string>

#include "calvexinary/object.h"
#include "calvexinary/variant.h"

namespace nw {

namespace recordfiles {
class Layer;
}  // namespace recordfiles
namespace wordindex {
struct HitList;
}  // namespace wordindex
namespace native_search {
struct EstimateMember;
}  // namespace native_search

class clsZELOLE : public Object {
 public:
  // Writes the trace line "zelole Class_Initialize" and builds the file table and the field
  // dictionary; makes no connection.
  clsZELOLE();
  // Closes the word index and signs off (the object's own handles only).
  ~clsZELOLE() override;
  const MethodTable& methods() const override;

  // ---- The interface of _clsZELOLE, declared from its slot list ----
#define NW_MEMBER(result, name, params) result name params;
#define NW_UNBUILT(name)
#include "calvexinary/zelole_slots.inc"
#undef NW_MEMBER
#undef NW_UNBUILT

  // ---- For C++ clients of the component ----
  // The most records the result methods of this thread take into sorted order: 500 to 5000,
  // and 500 while no configuration record has been read.
  static int16_t MaxSortRec();
  recordfiles::Layer& layer() { return *layer_; }
  int16_t main_handle() const { return MainHandle_; }
  int16_t db_handle() const { return DbHandle_; }
  // The hit list of this object's last estimate, which its result pages walk: null before the
  // first estimate and after one that failed; estimates of other objects do not change it.
  const std::shared_ptr<const wordindex::HitList>& hit_list() const { return hits_; }

  // ---- The search files and stop words, shared by the estimates and the result pages ----
  // Opens CONF, DOMV, DOCS, FILE, MATR, MOVE, STOP, THES and WORD in this order where the
  // slots point: 0 with message "", or the first failed open's status with the file's label
  // (those opened before stay open, the rest are not tried).
  int16_t OpenSearchFiles(Variant& message);
  // Closes the search files where the slots point; statuses are ignored.
  void CloseSearchFiles();
  // Opens BOX, BXMV, BXCT and CONT at the standard location and puts the slots back on the
  // selected database; after a failed open (status and label as above) they stay at the
  // standard location for the caller's closing step.
  int16_t OpenBoxSearchFiles(Variant& message);
  // Closes the box files on the main connection and puts the slots on the database connection.
  void CloseBoxSearchFiles();
  // Replaces the stop words of the word index with those of STOP where the slots point.
  void InitStopWords();

 private:
  // The protocol all six estimates follow; `search` makes the member's search lines and
  // answers "" or its failure text.
  void Estimate(const native_search::EstimateMember& member, const Variant* vntUseSyn,
                const std::function<std::string()>& search, Variant& vntEstimate, Variant& vntSuccess,
                Variant& vntMessage);

  void InitTables();
  void GetSystemDir(Variant& path, Variant& success, Variant& message);
  // Every file slot on the main connection at "data"/"std".
  void ToStandardLocation();
  // Every file slot back on the database connection at the selected database, when signed on.
  void BackToDatabase();
  // The record library's text of its last failure.
  static std::string LibraryError();

  std::unique_ptr<recordfiles::Layer> layer_;  // the class's copy; never null
  int16_t MainHandle_ = 0;
  int16_t DbHandle_ = 0;
  std::string DbDir_;
  std::string DbPref_;
  std::shared_ptr<const wordindex::HitList> hits_;
};

}  // namespace nw
