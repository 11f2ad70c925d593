/*
 * Runs a statement and serves its rows from memory under ADO's recordset rules. OpenOn, the way in
 * for Connection::Execute and Open alike, reads the rows into a Result whose cells sit row after
 * row and whose longer texts share one byte buffer. The moving, counting and reading methods reach
 * that Result through Current, which checks the thread and the open state. Field access resolves a
 * name or number to a column and reads it at the current position. Cursor location and row maximum
 * must be set while the recordset is closed.
 */
#include "calvexinary/recordset.h"

#include <limits>

#include "automation/ascii.h"
#include "automation/dates.h"
#include "calvexinary/connection.h"
#include "platform/ado/errors.h"
#include "platform/ado/statement_log.h"
#include "platform/sql/database.h"
#include "platform/sql/dates.h"
#include "platform/sql/error.h"

namespace nw::ado {
namespace {

constexpr const char* kSource = "ADODB.Recordset";

// An integer beyond 32 bits does not fit an automation Long and becomes a Double: 2147483647 stays
// a Long, 2147483648 does not. Doubles are exact for integers up to 2^53.
Variant Number(int64_t v) {
  if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max()) {
    return Variant(static_cast<int32_t>(v));
  }
  return Variant(static_cast<double>(v));
}

// Text that is no ISO date is handed over as text and raises nothing, so a date column can yield
// strings.
Variant AsDate(std::string_view text) {
  auto dt = sql::ParseIso(text);
  if (!dt) return Variant(text);
  try {
    return Variant(MakeDate(dt->year, dt->month, dt->day, dt->hour, dt->minute, dt->second));
  } catch (const ComError&) {
    return Variant(text);  // outside the automation date range
  }
}

// Keeps one column value as the Variant a provider hands over for it.
void AddCell(std::vector<Recordset::Cell>& cells, std::string& kept, sqlite3_stmt* stmt, int i, const sql::ColumnType& declared,
             sql::ColumnKind computed, sql::Dialect dialect) {
  // Added before any return, so each column contributes exactly one cell, NULL included; value()
  // relies on this to compute its index.
  Recordset::Cell& cell = cells.emplace_back();
  // Must be read before sqlite3_column_blob, which may convert the value and leave its type
  // undefined.
  const int storage = sqlite3_column_type(stmt, i);
  if (storage == SQLITE_NULL) {
    cell.value = Variant::Null();
    return;
  }
  // In a key or text column a stored number passes by this branch and the next and is read as its
  // characters, so 42 in a text column arrives as the text 42.
  if (storage == SQLITE_INTEGER && declared.kind != sql::ColumnKind::kKey && declared.kind != sql::ColumnKind::kText) {
    cell.value = Number(sqlite3_column_int64(stmt, i));
    return;
  }
  if (storage == SQLITE_FLOAT && declared.kind != sql::ColumnKind::kKey && declared.kind != sql::ColumnKind::kText) {
    cell.value = Variant(sqlite3_column_double(stmt, i));
    return;
  }
  // SQLite returns a null pointer for an empty blob, hence the substitute. The length is asked for
  // after the blob, when any conversion is done, and an explicit length preserves zero bytes
  // inside the value.
  const auto* p = static_cast<const char*>(sqlite3_column_blob(stmt, i));
  std::string_view bytes(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(stmt, i)));
  // Oracle has no empty text: what would be one is NULL.
  if (bytes.empty() && dialect == sql::Dialect::kOracle) {
    cell.value = Variant::Null();
    return;
  }
  // Copies the bytes, because SQLite's pointer is valid only until the next step. The cell holds
  // an offset, not a pointer, since the buffer may move as it grows: with 10 bytes kept, "abc"
  // gets begin 10 and size 3.
  auto keep = [&](Recordset::Cell::Form form) {
    cell.form = form;
    cell.begin = kept.size();
    cell.size = bytes.size();
    kept.append(bytes);
  };
  // The declared type decides first, then the computed kind, and the storage class last.
  switch (declared.kind) {
    case sql::ColumnKind::kKey:
      return keep(Recordset::Cell::kBytes);
    case sql::ColumnKind::kText:
      return keep(dialect == sql::Dialect::kOracle ? Recordset::Cell::kBytes : Recordset::Cell::kString);
    case sql::ColumnKind::kDate:
      cell.value = AsDate(bytes);
      return;
    default:
      break;
  }
  if (computed == sql::ColumnKind::kDate) {
    cell.value = AsDate(bytes);
    return;
  }
  keep(storage == SQLITE_BLOB ? Recordset::Cell::kBytes : Recordset::Cell::kString);
}

}  // namespace

// Cells are stored row by row: with three columns, row 2, column 1 is cell 2 * 3 + 1 = 7. Strings
// and byte arrays are made anew on each call.
Variant Recordset::Result::value(size_t row, size_t column) const {
  const Cell& cell = cells[row * names.size() + column];
  const std::string_view kept = std::string_view(bytes).substr(cell.begin, cell.size);
  switch (cell.form) {
    case Cell::kString:
      return Variant(kept);
    case Cell::kBytes:
      return Variant(Bytes(kept.begin(), kept.end()));
    case Cell::kValue:
      break;
  }
  return cell.value;
}

// The common gate of the methods that need rows. Close and Fields call it for the check alone.
Recordset::Result& Recordset::Current() {
  CheckApartment();
  if (!result_.open) RaiseAdo(kErrObjectClosed, kSource);
  return result_;
}

// Reads the rows into a local Result and moves it into place at the end, so a failure leaves the
// recordset closed with its cursor settings unchanged. Returns the number of changed rows for a
// statement without columns, otherwise 0.
int32_t Recordset::OpenOn(Connection& connection, std::string_view source, int32_t cursor_type, int32_t lock_type,
                          int32_t cursor_location, int32_t max_records) {
  CheckApartment();
  if (result_.open) RaiseAdo(kErrObjectOpen, kSource);
  const sql::Dialect dialect = connection.dialect();
  sql::Database& db = connection.database();
  // Logged before it runs, so a statement that fails is in the log too.
  LogStatement(source);
  Result result;
  int32_t affected = 0;
  try {
    auto query = db.Prepare(source);
    if (!query) return 0;  // nothing to run
    const int n = query->column_count();
    result.names = query->column_names();
    std::vector<sql::ColumnType> declared(static_cast<size_t>(n));
    std::vector<sql::ColumnKind> computed(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      declared[static_cast<size_t>(i)] = query->declared_type(i);
      computed[static_cast<size_t>(i)] = query->computed_kind(i);
      // A computed key or text (a column's maximum) is handed over as that column would be.
      const sql::ColumnKind kind = computed[static_cast<size_t>(i)];
      // Only an unknown declared kind is filled in. A computed date is not copied over, because
      // AddCell tests for it separately.
      if (declared[static_cast<size_t>(i)].kind == sql::ColumnKind::kUnknown &&
          (kind == sql::ColumnKind::kKey || kind == sql::ColumnKind::kText)) {
        declared[static_cast<size_t>(i)].kind = kind;
      }
    }
    while (query->Step()) {
      // Tested after the step: with a maximum of 10 an eleventh row is fetched but not kept. Zero
      // means no limit.
      if (max_records > 0 && result.row_count >= static_cast<size_t>(max_records)) break;
      for (int i = 0; i < n; ++i) {
        AddCell(result.cells, result.bytes, query->statement(), i, declared[static_cast<size_t>(i)], computed[static_cast<size_t>(i)],
                dialect);
      }
      // Room for a page of rows at the second: a one-row lookup takes no more than it needs.
      if (++result.row_count == 1) result.cells.reserve(static_cast<size_t>(n) * 32);
    }
    if (n == 0) affected = sqlite3_changes(db.handle());
    // Inside the try block, so an error at the end of the statement is reported like one from a
    // step.
    query->Finish();
    if (n == 0) return affected;  // a statement without rows leaves the recordset closed
  } catch (const sql::Error& e) {
    RaiseProvider(dialect, e);
  }
  result.open = true;
  result_ = std::move(result);
  // A client cursor is always static.
  cursor_type_ = cursor_location == kUseClient ? kCursorStatic : cursor_type;
  lock_type_ = lock_type;
  cursor_location_ = cursor_location;
  return affected;
}

// Applies the object's own cursor location and row maximum, whereas Execute and OpenResultset pass
// theirs to OpenOn directly.
void Recordset::Open(std::string_view source, const std::shared_ptr<Connection>& connection, int32_t cursor_type,
                     int32_t lock_type, int32_t) {
  CheckApartment();
  if (result_.open) RaiseAdo(kErrObjectOpen, kSource);
  if (!connection || !connection->is_open()) RaiseAdo(kErrConnectionInvalid, kSource);
  OpenOn(*connection, source, cursor_type, lock_type, cursor_location_, max_records_);
}

void Recordset::OpenDispatch(Variant* source, Variant* connection, std::optional<int32_t> cursor_type,
                             std::optional<int32_t> lock_type, std::optional<int32_t> options) {
  // The source must be a string, and the connection must be a Connection object: a connection
  // string in its place raises the invalid-connection error.
  if (!source || !source->isString()) RaiseAdo(kErrBadArguments, kSource);
  std::shared_ptr<Connection> conn;
  // The cast gives null for an object of another class, which the next check refuses.
  if (connection && connection->isObject()) conn = std::dynamic_pointer_cast<Connection>(connection->object());
  if (!conn) RaiseAdo(kErrConnectionInvalid, kSource);
  Open(source->str(), conn, cursor_type.value_or(kCursorForwardOnly), lock_type.value_or(kLockReadOnly),
       options.value_or(-1));
}

void Recordset::Close() {
  Current();
  // Frees the rows and marks the recordset closed. Cursor location and row maximum stay for the
  // next Open.
  result_ = Result();
}

void Recordset::MoveFirst() {
  Result& r = Current();
  if (r.bof()) RaiseAdo(kErrNoCurrentRecord, kSource);
  // Only the index moves. The rows are in memory, so the statement is not run again, even for a
  // forward-only cursor.
  r.position = 0;
}

void Recordset::MoveNext() {
  Result& r = Current();
  // Stepping off the last row is allowed and leads to EOF; only a further step raises the error.
  if (r.eof()) RaiseAdo(kErrNoCurrentRecord, kSource);
  ++r.position;
}

int32_t Recordset::RecordCount() {
  Result& r = Current();
  // The number of rows is known here too, but ADO callers expect -1 from a forward-only server
  // cursor.
  if (cursor_location_ == kUseServer && cursor_type_ == kCursorForwardOnly) return -1;
  return static_cast<int32_t>(r.row_count);
}

Variant Recordset::GetRows(int32_t rows) {
  Result& r = Current();
  if (r.eof()) RaiseAdo(kErrNoCurrentRecord, kSource);
  // The EOF check above keeps the position below the row count, so the unsigned subtraction cannot
  // wrap.
  size_t count = r.row_count - r.position;
  // A negative number takes the rest. With 10 rows, position 7 and a request for 5, the count is
  // 3.
  if (rows >= 0 && static_cast<size_t>(rows) < count) count = static_cast<size_t>(rows);
  const auto columns = static_cast<int32_t>(r.names.size());
  // The first dimension is the column and the second the row, as in ADO and opposite to the order
  // of the cells. Bounds are inclusive: 3 columns and 2 rows give 0 to 2 and 0 to 1.
  SafeArray array = SafeArray::Matrix(0, columns - 1, 0, static_cast<int32_t>(count) - 1);
  for (size_t row = 0; row < count; ++row) {
    for (int32_t c = 0; c < columns; ++c) {
      array.at({c, static_cast<int32_t>(row)}) = r.value(r.position + row, static_cast<size_t>(c));
    }
  }
  // Leaves the cursor after the last row taken, so repeated calls page through the result until
  // EOF.
  r.position += count;
  return Variant(std::move(array));
}

Variant Recordset::GetRowsDispatch(std::optional<int32_t> rows) { return GetRows(rows.value_or(-1)); }

int32_t Recordset::State() {
  CheckApartment();
  return result_.open ? kStateOpen : kStateClosed;
}

void Recordset::SetCursorLocation(int32_t location) {
  CheckApartment();
  // Refused while open, because RecordCount interprets the present result by this value.
  if (result_.open) RaiseAdo(kErrObjectOpen, kSource);
  if (location != kUseServer && location != kUseClient) RaiseAdo(kErrBadArguments, kSource);
  cursor_location_ = location;
}

void Recordset::SetMaxRecords(int32_t max_records) {
  CheckApartment();
  if (result_.open) RaiseAdo(kErrObjectOpen, kSource);
  if (max_records < 0) RaiseAdo(kErrBadArguments, kSource);
  max_records_ = max_records;
}

std::shared_ptr<ado::Fields> Recordset::Fields() {
  Current();
  // shared_from_this requires that a shared_ptr owns the recordset, as it does for those
  // Connection::Execute makes.
  return std::make_shared<ado::Fields>(std::static_pointer_cast<Recordset>(shared_from_this()));
}

int32_t Recordset::FieldCount() { return static_cast<int32_t>(Current().names.size()); }

size_t Recordset::FieldIndex(const Variant& index) {
  Result& r = Current();
  // A string is matched as a name, ignoring case, and never read as a number: "0" looks for a
  // column called 0. Of duplicate names the first is found.
  if (index.isString()) {
    for (size_t i = 0; i < r.names.size(); ++i) {
      if (AsciiEqualNoCase(r.names[i], index.str())) return i;
    }
    RaiseAdo(kErrItemNotFound, "ADODB.Fields");
  }
  int32_t i = -1;
  try {
    // An index that cannot be converted is reported as an item not found, like one out of range.
    i = ConvLong(index);
  } catch (const ComError&) {
    RaiseAdo(kErrItemNotFound, "ADODB.Fields");
  }
  if (i < 0 || static_cast<size_t>(i) >= r.names.size()) RaiseAdo(kErrItemNotFound, "ADODB.Fields");
  return static_cast<size_t>(i);
}

// A column past the end gives empty text here, while FieldValue raises an error.
std::string Recordset::FieldName(size_t column) {
  Result& r = Current();
  return column < r.names.size() ? r.names[column] : std::string();
}

Variant Recordset::FieldValue(size_t column) {
  Result& r = Current();
  if (r.eof() || column >= r.names.size()) RaiseAdo(kErrNoCurrentRecord, "ADODB.Field");
  // The position is read at each call, so the same column number gives the new row's value after
  // MoveNext.
  return r.value(r.position, column);
}

// The index is resolved first, so an unknown column raises "item not found" even at EOF.
Variant Recordset::Collect(const Variant& index) { return FieldValue(FieldIndex(index)); }

std::shared_ptr<Field> Fields::Item(const Variant& index) {
  // The name is looked up once here; the Field carries the column number from then on.
  size_t column = recordset_->FieldIndex(index);
  return std::make_shared<Field>(recordset_, column);
}

// CursorType and LockType can only be read by name: their values are set by OpenOn. Open and
// GetRows are bound to the forms that accept omitted arguments.
const MethodTable& Recordset::methods() const {
  static const MethodTable table(
      "Recordset",
      {
          {"Open", &MethodThunk<&Recordset::OpenDispatch>},
          {"Close", &MethodThunk<&Recordset::Close>},
          {"MoveFirst", &MethodThunk<&Recordset::MoveFirst>},
          {"MoveNext", &MethodThunk<&Recordset::MoveNext>},
          {"GetRows", &MethodThunk<&Recordset::GetRowsDispatch>},
          {"EOF", &MethodThunk<&Recordset::Eof>, InvokeKind::kPropertyGet},
          {"BOF", &MethodThunk<&Recordset::Bof>, InvokeKind::kPropertyGet},
          {"RecordCount", &MethodThunk<&Recordset::RecordCount>, InvokeKind::kPropertyGet},
          {"State", &MethodThunk<&Recordset::State>, InvokeKind::kPropertyGet},
          {"Fields", &MethodThunk<&Recordset::Fields>, InvokeKind::kPropertyGet},
          {"Collect", &MethodThunk<&Recordset::Collect>, InvokeKind::kPropertyGet},
          {"CursorLocation", &MethodThunk<&Recordset::CursorLocation>, InvokeKind::kPropertyGet},
          {"CursorLocation", &MethodThunk<&Recordset::SetCursorLocation>, InvokeKind::kPropertyPut},
          {"MaxRecords", &MethodThunk<&Recordset::MaxRecords>, InvokeKind::kPropertyGet},
          {"MaxRecords", &MethodThunk<&Recordset::SetMaxRecords>, InvokeKind::kPropertyPut},
          {"CursorType", &MethodThunk<&Recordset::CursorType>, InvokeKind::kPropertyGet},
          {"LockType", &MethodThunk<&Recordset::LockType>, InvokeKind::kPropertyGet},
      });
  return table;
}

const MethodTable& Fields::methods() const {
  static const MethodTable table("Fields", {
                                               {"Count", &MethodThunk<&Fields::Count>, InvokeKind::kPropertyGet},
                                               {"Item", &MethodThunk<&Fields::Item>, InvokeKind::kPropertyGet},
                                           });
  return table;
}

const MethodTable& Field::methods() const {
  static const MethodTable table("Field", {
                                              {"Name", &MethodThunk<&Field::Name>, InvokeKind::kPropertyGet},
                                              {"Value", &MethodThunk<&Field::Value>, InvokeKind::kPropertyGet},
                                          });
  return table;
}

}  // namespace nw::ado
