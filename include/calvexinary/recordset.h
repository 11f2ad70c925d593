#pragma once
// The ADO Recordset with its Fields and Field objects. The whole result is read when the
// recordset opens, whatever the cursor kind, and each column's values take the Variant
// type the real provider hands over: a key column (binary, RAW) gives a Byte array, a text
// column a String on SQL Server and a Byte array (RAW) on Oracle, a date a Date, a number a
// number, a computed column a String (or a Date or number when it computes one), SQL NULL
// Null. Automation objects: create them with std::make_shared.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calvexinary/object.h"

namespace nw::ado {

class Connection;
class Fields;
class Field;

enum CursorType : int32_t { kCursorForwardOnly = 0, kCursorKeyset = 1, kCursorDynamic = 2, kCursorStatic = 3 };
enum LockType : int32_t { kLockReadOnly = 1 };
enum CursorLocation : int32_t { kUseServer = 2, kUseClient = 3 };

class Recordset : public Object {
 public:
  Recordset() = default;

  // Opens on a statement of the connection's dialect. A statement that returns no rows
  // (an UPDATE) runs and leaves the recordset closed. Raises 3705 when open, 3709 when the
  // connection is closed, a provider error when the statement fails.
  void Open(std::string_view source, const std::shared_ptr<Connection>& connection,
            int32_t cursor_type = kCursorForwardOnly, int32_t lock_type = kLockReadOnly, int32_t options = -1);
  void Close();  // 3704 when closed

  bool Eof() { return Current().eof(); }
  bool Bof() { return Current().bof(); }
  void MoveFirst();
  void MoveNext();
  // Rows of a static or client cursor; -1 for a server-side forward-only one.
  int32_t RecordCount();
  // A 2-D array (column, row) from the current row on, at most `rows` rows (-1: all); the
  // current row moves past them.
  Variant GetRows(int32_t rows = -1);
  int32_t State();

  int32_t CursorLocation() { return cursor_location_; }
  void SetCursorLocation(int32_t location);
  int32_t MaxRecords() { return max_records_; }
  void SetMaxRecords(int32_t max_records);
  int32_t CursorType() { return cursor_type_; }
  int32_t LockType() { return lock_type_; }

  std::shared_ptr<ado::Fields> Fields();
  // The value of a field of the current row, by name (ignoring case; the first of equal
  // names wins) or by 0-based index: rs("name").
  Variant Collect(const Variant& index);

  // Used by Fields and Field. Raise 3704 when closed, 3265 for an unknown field, 3021 at
  // BOF or EOF.
  int32_t FieldCount();
  size_t FieldIndex(const Variant& index);
  std::string FieldName(size_t column);
  Variant FieldValue(size_t column);

  // Runs the statement and fills the recordset; answers the rows a write changed.
  int32_t OpenOn(Connection& connection, std::string_view source, int32_t cursor_type, int32_t lock_type,
                 int32_t cursor_location, int32_t max_records);

  const MethodTable& methods() const override;

  // One value of the result. A text or byte value lies in the result's `bytes` and becomes a
  // Variant when it is read, so a page of rows costs a few allocations, not one per value.
  struct Cell {
    enum Form : uint8_t { kValue, kString, kBytes };
    Variant value;  // kValue
    size_t begin = 0;
    size_t size = 0;
    Form form = kValue;
  };

 protected:
  struct Result {
    bool open = false;
    std::vector<std::string> names;
    std::vector<Cell> cells;  // row after row
    std::string bytes;
    size_t row_count = 0;
    size_t position = 0;
    bool eof() const { return position >= row_count; }
    bool bof() const { return row_count == 0; }
    Variant value(size_t row, size_t column) const;
  };
  // The open result; raises 3704 when closed.
  Result& Current();

 private:
  void OpenDispatch(Variant* source, Variant* connection, std::optional<int32_t> cursor_type,
                    std::optional<int32_t> lock_type, std::optional<int32_t> options);
  Variant GetRowsDispatch(std::optional<int32_t> rows);

  Result result_;
  int32_t cursor_location_ = kUseServer;
  int32_t cursor_type_ = kCursorForwardOnly;
  int32_t lock_type_ = kLockReadOnly;
  int32_t max_records_ = 0;
};

// The columns of a recordset: Count, Item(name or index).
class Fields : public Object {
 public:
  explicit Fields(std::shared_ptr<Recordset> recordset) : recordset_(std::move(recordset)) {}
  int32_t Count() { return recordset_->FieldCount(); }
  std::shared_ptr<Field> Item(const Variant& index);
  const MethodTable& methods() const override;

 private:
  std::shared_ptr<Recordset> recordset_;
};

// One column; its Value follows the recordset's current row.
class Field : public Object {
 public:
  Field(std::shared_ptr<Recordset> recordset, size_t column) : recordset_(std::move(recordset)), column_(column) {}
  std::string Name() { return recordset_->FieldName(column_); }
  Variant Value() { return recordset_->FieldValue(column_); }
  const MethodTable& methods() const override;

 private:
  std::shared_ptr<Recordset> recordset_;
  size_t column_;
};

}  // namespace nw::ado

namespace nw {
using RecordsetPtr = std::shared_ptr<ado::Recordset>;
}  // namespace nw
