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
#include <vector>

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
struct PageMember;
struct RecordKind;
struct SortCalls;
}  // namespace native_search
namespace test {
struct ZelolePrivate;
}  // namespace test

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

  // ---- Where an item is now (current_location.cpp) ----
  // Each answers the destination of the item's latest movement, or "" when it knows none. They
  // open no file: the search set and the box set must be open. Every lookup that switches to
  // the standard location switches back to the database before it returns.
  // The file part in the FILE buffer; one without a movement takes the place of its box. The
  // database name is trimmed and upper-cased for the box lookup. A faulting step is skipped.
  std::string FILE_CurrentLocation(const Variant& dbName);
  // The box in the BOX buffer, on whatever connection is current; faults reach the caller.
  std::string BOX_CurrentLocation();
  // The box holding the file part, or the document, of `dbName` ("" when none); faults reach
  // the caller after the switch back.
  void FILE_BoxNumber(const std::string& file, const std::string& part, std::string& box, const Variant& dbName);
  void DOC_BoxNumber(const std::string& registration, std::string& box, const Variant& dbName);
  // The document in the DOCS buffer: through its file when DOCS 598/1 is "Y", else by its own
  // movements, then its box. Overwrites the FILE buffer. A faulting step is skipped.
  std::string DOC_CurrentLocation(const Variant& dbName);
  // Adds (add flag True or empty) or removes one trailing "\" of the path.
  static void CheckFilePath(Variant& path, Variant& add, Variant& success, Variant& message);
  // The place of the box numbered `box`, read at the standard location.
  std::string PlaceOfBox(const std::string& box);
  std::string BoxHolding(const std::string& file, const std::string& part, const std::string& registration,
                         const Variant& dbName);

  // ---- Record restriction (restriction.cpp) ----
  // X_AcceptRecord reads the record by its internal number: True when it was read and
  // X_Restrict passes it; the user-security value is not read. A fault answers False with
  // "Error in X_AcceptRecord " and its description in message.
  Variant DOC_AcceptRecord(const Variant& number, const Variant& userSecure, const Variant& dbName,
                           const Variant& criteria, Variant& message);
  Variant BOX_AcceptRecord(const Variant& number, const Variant& userSecure, const Variant& dbName,
                           const Variant& criteria, Variant& message);
  Variant FILE_AcceptRecord(const Variant& number, const Variant& userSecure, const Variant& dbName,
                            const Variant& criteria, Variant& message);
  // True (-1) when the record in the buffer fails the criteria (or on a fault, with its text).
  int16_t DOC_Restrict(const Variant& dbName, const Variant& criteria, Variant& message);
  int16_t BOX_Restrict(const Variant& dbName, const Variant& criteria, Variant& message);
  int16_t FILE_Restrict(const Variant& dbName, const Variant& criteria, Variant& message);
  // 1 when no slot restricts, else 0 (also on a fault, with its text).
  int16_t DOC_No_Restriction(const Variant& criteria, Variant& message);
  int16_t BOX_No_Restriction(const Variant& criteria, Variant& message);
  int16_t FILE_No_Restriction(const Variant& criteria, Variant& message);
  // The date part of the text as a Date, or the text " " when it is no date.
  static Variant SafeDateValue(const std::string& text);
  // True (-1) when the text is blank or every character is Chr(0).
  static int16_t IsBlankOrNul(const std::string& text);
  bool AcceptRecord(const native_search::RecordKind& kind, const Variant& number, const Variant& userSecure,
                    const Variant& dbName, const Variant& criteria, Variant& message);
  // *fault (when given) tells a fault, with its text in message, from a plain rejection.
  bool Restricted(const native_search::RecordKind& kind, const Variant& dbName, const Variant& criteria,
                  Variant& message, bool* fault = nullptr);
  int16_t NoRestriction(const native_search::RecordKind& kind, const Variant& criteria, Variant& message);

  // ---- Record security tests (security_tests.cpp); True = withheld; no handlers ----
  Variant FILE_CodeRestrict(const Variant& unused);
  Variant DOC_CodeRestrict(const Variant& unused);
  bool BOX_CodeRestrict(const Variant& unused);
  // -1 withheld, 0 visible (Integers in Variants for FILE and DOCS).
  Variant FILE_LevelRestrict(const Variant& level);
  Variant DOC_LevelRestrict(const Variant& level);
  bool BOX_LevelRestrict(const Variant& level);
  bool CodeRestrict(const native_search::RecordKind& kind);
  bool LevelRestrict(const native_search::RecordKind& kind, const Variant& level);
  // The user's security codes, one list per thread; nothing but tests fills it.
  static std::vector<int32_t>& UserSecCodes();

  // ---- Sorted order (sorted_order.cpp) ----
  // The sort scans: the hits of this object's estimate that the kind accepts, at most
  // MaxSortRec examined when `limit` is not 0, each released as a sort record; the sort is left
  // open for SortedList. The box scan runs at the standard location and switches back on every
  // way out. A failure answers success False with its message and ends the sort.
  void DOC_FillSortBuffer(int16_t limit, const Variant& criteria, const Variant& userSecure, const Variant& dbName,
                          Variant& success, Variant& message);
  void BOX_FillSortBuffer(int16_t limit, const Variant& criteria, const Variant& userSecure, const Variant& dbName,
                          Variant& success, Variant& message);
  void FILE_FillSortBuffer(int16_t limit, const Variant& criteria, const Variant& userSecure,
                           const Variant& dbName, Variant& success, Variant& message);
  // SortRec_ = the sort record of the hit (blank when it cannot be read).
  void DOC_Record2Sort(int32_t number, const Variant& criteria, Variant& message);
  void BOX_Record2Sort(int32_t number, const Variant& criteria, Variant& message);
  void FILE_Record2Sort(int32_t number, const Variant& criteria, Variant& message);
  // position = the element after position in vntSortArray (element 0 for 0); "00000000" when
  // position is not in it. False on a fault: position kept, its text in message.
  bool Sort_Next(Variant& position, Variant& message, const Variant& vntSortArray);
  // Reads the sorted records back into vntSortArray: (0 To k) with the k internal numbers as
  // 8-digit texts and element k Empty; the cut notice in message after MaxSortRec records.
  // Ends the sort.
  void SortedList(Variant& vntSortArray, Variant& message);
  // CInt of the kind's selector slot, the one test of a sorted search (the first-page methods'
  // and the scans'): not 0 is sorted, by the key of that number.
  static int16_t SortSelector(const native_search::RecordKind& kind, const Variant& criteria);
  static std::string CutNotice();
  void FillSortBuffer(const native_search::RecordKind& kind, int16_t limit, const Variant& criteria,
                      const Variant& userSecure, const Variant& dbName, Variant& success, Variant& message);
  void Record2Sort(const native_search::RecordKind& kind, int32_t number, const Variant& criteria,
                   Variant& message);
  const native_search::SortCalls& Sorter() const;

  // ---- Result pages (result_pages.cpp, first_page.cpp) ----
  // One page of the member's kind from vntStartNum: the walk all four fillers share.
  void FillPage(const native_search::PageMember& m, Variant& vntStartNum, const Variant& vntTotalNeed,
                const Variant& vntUserSecure, const Variant& vntDBName, const Variant& criteria,
                const Variant& vntSortArray, Variant& vntTotalReturned, Variant& vntElim, Variant& page,
                Variant& vntPrevPage, Variant& vntNextPage, Variant& vntSuccess, Variant& vntMessage);
  // The first page of the member's kind: the sets, the optional sorted list, the filler from 0.
  void FirstPage(const native_search::PageMember& m, Variant& vntTotalNeed, Variant& vntUserSecure,
                 Variant& vntDBName, Variant& criteria, Variant& vntTotalReturned, Variant& vntElim, Variant& page,
                 Variant& vntPrevPage, Variant& vntNextPage, Variant& vntSortArray, Variant& vntSuccess,
                 Variant& vntMessage);
  // Moves the cursor to the next candidate; false on a fault of the sorted list (its text in
  // message, the cursor kept).
  bool Advance(bool sorted, Variant& position, Variant& message, const Variant& vntSortArray);
  // Reads the kind's record with the internal number `position` into its buffer; false when it
  // cannot be read (a number too long for the field included).
  bool ReadCandidate(const native_search::RecordKind& kind, const Variant& position);
  // Fills row `row` of the page from the record in the buffer; answers the row's text for the
  // word-index check.
  std::string FillRow(const native_search::PageMember& m, SafeArray& page, int32_t row, const Variant& position,
                      Variant& message);

  friend struct test::ZelolePrivate;

  std::unique_ptr<recordfiles::Layer> layer_;  // the class's copy; never null
  int16_t MainHandle_ = 0;
  int16_t DbHandle_ = 0;
  std::string DbDir_;
  std::string DbPref_;
  std::shared_ptr<const wordindex::HitList> hits_;
  // The sort record being built or read back (at least the longest record, 208 characters) and
  // the length of its key part.
  std::string SortRec_ = std::string(208, ' ');
  int32_t SortKeyLen_ = 0;
  // The sort library the scans call; null for the real one.
  const native_search::SortCalls* sort_ = nullptr;
};

}  // namespace nw
