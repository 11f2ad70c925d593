#pragma once
// A thin RDO layer over the same providers, for the one method that hands out an RDO
// result set: an rdoConnection wraps an ADO Connection, an rdoQuery carries the active
// connection, the SQL text and MaxRows, and OpenResultset answers an rdoResultset (read
// whole, like every recordset here). Automation objects: create them with std::make_shared.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "calvexinary/connection.h"
#include "calvexinary/object.h"
#include "calvexinary/recordset.h"

namespace nw::ado {

class RdoConnection : public Object {
 public:
  explicit RdoConnection(std::shared_ptr<Connection> connection) : connection_(std::move(connection)) {}
  const std::shared_ptr<Connection>& connection() const { return connection_; }
  void Close() { connection_->Close(); }
  const MethodTable& methods() const override;

 private:
  std::shared_ptr<Connection> connection_;
};

// The rdoResultset: EOF, BOF, MoveFirst, MoveNext, RowCount, rdoColumns, Close.
class RdoResultset : public Recordset {
 public:
  int32_t RowCount() { return RecordCount(); }
  const MethodTable& methods() const override;
};

enum RdoCursorType : int32_t { kRdoOpenForwardOnly = 0, kRdoOpenKeyset = 1, kRdoOpenDynamic = 2, kRdoOpenStatic = 3 };
enum RdoLockType : int32_t { kRdoConcurReadOnly = 1 };

class RdoQuery : public Object {
 public:
  std::shared_ptr<RdoConnection> ActiveConnection() { return connection_; }
  void SetActiveConnection(std::shared_ptr<RdoConnection> connection) { connection_ = std::move(connection); }
  std::string SQL() { return sql_; }
  void SetSQL(std::string sql) { sql_ = std::move(sql); }
  int32_t MaxRows() { return max_rows_; }
  void SetMaxRows(int32_t max_rows);
  // Raises 3709 without an open active connection, a provider error when the statement fails.
  std::shared_ptr<RdoResultset> OpenResultset(int32_t type = kRdoOpenForwardOnly, int32_t lock_type = kRdoConcurReadOnly);
  const MethodTable& methods() const override;

 private:
  std::shared_ptr<RdoResultset> OpenDispatch(std::optional<int32_t> type, std::optional<int32_t> lock_type);

  std::shared_ptr<RdoConnection> connection_;
  std::string sql_;
  int32_t max_rows_ = 0;
};

}  // namespace nw::ado
