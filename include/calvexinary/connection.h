#pragma once
// The ADO Connection: opened with a connection string whose provider chooses the dialect
// (MSDASQL.1 SQL Server, MSDAORA.1 Oracle) and whose Data Source names the database. The
// embedded engine has no users: the user and password are accepted, never checked, kept
// or logged. An automation object: create it with std::make_shared.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "calvexinary/object.h"

// The engine beneath, known here by name only.
namespace nw::sql {
class Database;
enum class Dialect;
}  // namespace nw::sql

namespace nw::ado {

class Recordset;

enum ObjectState : int32_t { kStateClosed = 0, kStateOpen = 1 };

class Connection : public Object {
 public:
  Connection();
  ~Connection() override;

  // Raises 3705 when open, 3706 for a provider other than the two, a provider failure when
  // the data source cannot be opened.
  void Open(std::string_view connection_string, std::string_view user = "", std::string_view password = "",
            int32_t options = -1);
  // Runs a statement; answers its rows as a forward-only, read-only recordset, which is
  // closed when the statement returns none. Raises 3704 when closed, a provider error
  // when the statement fails.
  std::shared_ptr<Recordset> Execute(std::string_view command, int32_t* records_affected = nullptr,
                                     int32_t options = -1);
  void Close();  // 3704 when closed; an open transaction is rolled back
  // One transaction on the connection's database, taking the write lock at once (the servers
  // make a second writer wait for it). BeginTrans answers the nesting level, 1: the providers
  // nest none, so a second BeginTrans is a provider error. CommitTrans and RollbackTrans
  // without one are provider errors; a commit that fails keeps nothing and raises.
  int32_t BeginTrans();
  void CommitTrans();
  void RollbackTrans();
  int32_t State();
  // Seconds a statement waits for another connection's lock before it fails with the
  // provider's timeout error (30 by default; 0 waits without end). Raises 3001 below zero.
  int32_t CommandTimeout();
  void SetCommandTimeout(int32_t seconds);
  // The string the connection was opened with, without its password.
  std::string ConnectionString();
  void SetConnectionString(std::string text);

  bool is_open() const { return database_ != nullptr; }
  // Whether BeginTrans opened a transaction that is still to be committed or rolled back.
  bool in_transaction() const { return in_transaction_; }
  // The dialect of the open connection. Raises 3709 when closed.
  sql::Dialect dialect() const;
  // The database of the open connection. Raises 3709 when closed.
  sql::Database& database() const;

  const MethodTable& methods() const override;

 private:
  void OpenDispatch(std::optional<std::string> connection_string, std::optional<std::string> user,
                    std::optional<std::string> password, std::optional<int32_t> options);
  std::shared_ptr<Recordset> ExecuteDispatch(std::string command, Variant* records_affected,
                                             std::optional<int32_t> options);
  // Checks that BeginTrans opened a transaction and forgets it, before it is committed or
  // rolled back.
  void EndTransaction();

  // The transaction BeginTrans opened and that must be committed or rolled back.
  bool in_transaction_ = false;
  int32_t command_timeout_ = 30;
  std::string connection_string_;  // without the password
  std::unique_ptr<sql::Database> database_;  // null while closed; it knows its dialect
};

}  // namespace nw::ado

namespace nw {
using ConnectionPtr = std::shared_ptr<ado::Connection>;
}  // namespace nw
