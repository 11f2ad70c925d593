#pragma once
// The record-file layer: a table of file control blocks, the operations that hand them to the
// record store with the last status in vb_io_erc, and the field dictionary with its codec. It
// exists twice: the module copy, one per thread (ModuleCopy()), and one copy inside every
// clsZELOLE object. A Layer is used only from the thread that made it.
//
// Slot arguments outside the table raise error 9 and leave vb_io_erc as it was. A non-zero
// store status is never raised: it is stored in vb_io_erc for the caller to test. Operations
// of one copy only raise error 438 on the other. The module codec lets run-time errors reach
// its caller; the class codec catches them into ErrorCode/ErrorText.
//
// A number too long for its digits field is refused, not cut, and when a field write fails,
// the next operation on that slot that reads a key from the buffer or writes the buffer (read,
// start, startRange, add, rewrite, rewrec) fails with status kFieldNotSet instead of using the
// stale field, unless that field has since taken a value or the buffer was filled afresh. The layer's trace names files and fields, never record contents.
#include <cstddef>
#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "calvexinary/variant.h"
#include "platform/recfile/fcb.h"
#include "record_files/field_info.h"
#include "record_files/file_table.h"

namespace nw::recordfiles {

enum class Copy { kModule, kClass };

// Statuses the layer stores itself (every other one is the record store's).
inline constexpr int16_t kOpenFailed = 85;      // an open answered 88
inline constexpr int16_t kNoConnection = 5001;  // vb_io_connect failed
inline constexpr int16_t kFieldNotSet = 6;      // a field of the buffer could not be written

// ErrorCode values of the class codec.
inline constexpr int16_t kSetFieldFailed = 1000;
inline constexpr int16_t kGetFieldFailed = 1001;
inline constexpr int16_t kSetArrayFailed = 1002;
inline constexpr int16_t kGetArrayFailed = 1003;

class Layer {
 public:
  explicit Layer(Copy copy);
  Layer(const Layer&) = delete;
  Layer& operator=(const Layer&) = delete;

  Copy copy() const { return copy_; }
  int slots() const { return static_cast<int>(table_.size()); }

  // The slot's block as the store sees it (error 9 outside the table).
  recfile::FCB& block(int16_t slot);
  const recfile::FCB& block(int16_t slot) const;

  // ---- File table ----
  void vb_io_initFileTable();
  void vb_io_setAllHandles(int16_t handle);          // slots 1 and up; never slot 0
  void vb_io_setHandle(int16_t slot, int16_t handle);  // class
  int16_t vb_io_getHandle() const;                     // class: Handle of slot 1
  void vb_io_clearRecord(int16_t slot);                // Buffer = 1536 blanks
  // class. Both slots are checked before anything changes.
  void vb_io_copyRecord(int16_t source, int16_t target);
  void vb_io_saveRecord(int16_t slot);     // class: into the spare buffer
  void vb_io_restoreRecord(int16_t slot);  // class: from the spare buffer
  // class. RecLen is taken as 0 to 1536.
  std::string vb_io_getRecord(int16_t slot) const;
  void vb_io_setRecord(int16_t slot, std::string_view text);
  int16_t vb_io_cloneFile(int16_t slot);                // class: into slot 63, returns 63
  int16_t vb_io_findFile(std::string_view wantedCode) const;  // class: whole 4-character Name

  // ---- Status ----
  int16_t vb_io_erc() const { return vb_io_erc_; }
  void set_vb_io_erc(int16_t status) { vb_io_erc_ = status; }

  // ---- Record-store operations; each stores the store's status in vb_io_erc ----
  void vb_io_open(int16_t slot, const std::string& name);  // 88 is stored as 85
  // vb_io_open(slot, "") for each slot in order, stopping at the first failure (whose status
  // vb_io_erc holds); answers how many opened. One check of the store file serves them all.
  size_t vb_io_open_set(std::span<const int16_t> slots);
  void vb_io_close(int16_t slot);
  void vb_io_read(int16_t slot, int16_t key, int16_t lock);
  void vb_io_readrec(int16_t slot, int32_t& bookmark, int16_t key, int16_t lock = 0);  // lock as vb_io_read
  void vb_io_next(int16_t slot, int16_t key);
  void vb_io_start(int16_t slot, int16_t key, int16_t a, int16_t b);
  void vb_io_startRange(int16_t slot, int16_t key);
  void vb_io_endstart(int16_t slot);
  void vb_io_get_bookmark(int16_t slot, int32_t& bookmark);
  void vb_io_add(int16_t slot);
  void vb_io_rewrite(int16_t slot);
  void vb_io_rewrec(int16_t slot, int32_t& bookmark);
  void vb_io_unlock(int16_t slot);
  void vb_io_delrec(int16_t slot, int32_t& bookmark);  // class

  // Connections and locations.
  // class. On success every slot from 1 takes the handle; any failure stores 5001.
  void vb_io_connect(int16_t kind, int16_t& handle);
  void vb_io_disconnect(int16_t kind, int16_t handle);  // class
  void vb_io_setup(int16_t handle);
  void vb_io_setDirectory(int16_t handle, const std::string& dir, const std::string& prefix);

  // Store-wide; vb_io_erc is not touched.
  void vb_io_setTrace(bool on);
  int16_t vb_io_db_type() const;
  void vb_io_initTrace();  // module: every trace category on, then the trace itself

  // Word index over MATR, WORD and THES of this table (class); the result is returned and
  // vb_io_erc is not touched.
  int16_t vb_index_open();
  int16_t vb_index_close();
  int16_t vb_index_begin(int16_t a, int16_t b);

  // ---- Field dictionary ----
  // Stores this copy's dictionary; DB 10/46 is captioned by the database kind at this moment.
  void vb_io_initFieldInfo();
  void vb_io_initFileDateFields();  // class: the four extra FILE descriptors
  // This copy's descriptor; all zero when the copy does not hold it or it is not set up yet.
  const FieldInfo& fieldInfo(Field field) const;
  // Reports a descriptor that is not set up (module: event log; class: FieldErrorText).
  void vb_io_checkFieldInfo(Field field);

  // ---- Field codec ----
  void vb_io_getfield(Field field, Variant& value);
  void vb_io_setfield(Field field, const Variant& value);
  // values becomes 0 .. Count - 1.
  void vb_io_getarray(Field field, SafeArray& values);
  void vb_io_setarray(Field field, const SafeArray& values);  // class
  Variant vb_io_bin2date(std::string_view text) const;
  std::string vb_io_date2bin(const Variant& value) const;
  Variant vb_io_txt2date(Field field, std::string_view text);  // class: yymmdd text
  // module: every character of code 0 to 31 becomes `replacement`.
  static void vb_io_stripControlChars(std::string& text, std::string_view replacement);

  // Class codec state and the dictionary's date bounds (Empty until vb_io_initFieldInfo).
  Variant vb_io_getErrorText() const;  // class
  int16_t ErrorCode() const { return ErrorCode_; }
  const std::string& ErrorText() const { return ErrorText_; }
  const std::string& FieldErrorText() const { return FieldErrorText_; }
  // The sign-on object records its own failures here too (the user-access read).
  void SetError(int16_t code, std::string text) {
    ErrorCode_ = code;
    ErrorText_ = std::move(text);
  }
  const Variant& MinDate() const { return MinDate_; }
  const Variant& MaxDate() const { return MaxDate_; }

 private:
  void CheckSlot(int slot) const;
  void Require(Copy copy) const;
  // Runs one store call on a slot: the status goes to vb_io_erc (88 as 85 for opens). A call
  // that takes its key or record from the buffer is refused after a failed field write.
  template <typename Fn>
  void Run(const char* op, int16_t slot, bool uses_buffer, bool is_open, Fn&& call);

  void CheckFieldInfo(const FieldInfo& fi);
  void GetField(const FieldInfo& fi, Variant& value);
  void SetField(Field field, const FieldInfo& fi, const Variant& value);
  void GetArray(const FieldInfo& fi, SafeArray& values);
  void SetArray(Field field, const FieldInfo& fi, const SafeArray& values);
  // Digits of a value for a digits field; refuses (overflow) a number longer than the field.
  std::string Digits(Field field, const FieldInfo& fi, const Variant& value);
  std::string_view Slice(const FieldInfo& fi, int offset) const;
  void Write(const FieldInfo& fi, int offset, std::string_view text, size_t work_area);

  Copy copy_;
  std::vector<recfile::FCB> table_;
  // Per slot: the fields whose last write was refused since the buffer was last filled; an
  // accepted write of the field takes it off again.
  std::vector<std::set<Field>> failed_fields_;
  std::string SpareBuffer_;
  int16_t vb_io_erc_ = 0;
  std::vector<FieldInfo> dictionary_;
  int16_t ErrorCode_ = 0;
  std::string ErrorText_;
  std::string FieldErrorText_;
  Variant MinDate_;
  Variant MaxDate_;
};

// The module copy of the calling thread.
Layer& ModuleCopy();

}  // namespace nw::recordfiles
