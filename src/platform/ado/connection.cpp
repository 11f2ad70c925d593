/*
 * Opens a SQLite-backed database behind an ADO-style connection object and turns engine errors
 * into the numbers and texts ADO callers see. Open derives a dialect and a file path from the
 * connection string and then fills database_, whose presence is the test for open or closed
 * throughout. Execute hands its statement to a new Recordset, which comes back for dialect() and
 * database(). BeginTrans must precede CommitTrans or RollbackTrans; they pair through
 * in_transaction_, which records what the caller asked for and can differ from the engine's own
 * state.
 */
#include "calvexinary/connection.h"

#include <chrono>
#include <cstdlib>

#include "automation/ascii.h"
#include "calvexinary/recordset.h"
#include "platform/ado/data_source.h"
#include "platform/ado/errors.h"
#include "platform/host/event_log.h"
#include "platform/host/trace.h"
#include "platform/sql/database.h"

namespace nw::ado {
namespace {

constexpr const char* kSource = "ADODB.Connection";

// Writers left out of the line are a deployment's fault to mend: told once per file.
void TellUnqueued(const std::string& text) {
  host::Trace(text);
  host::LogEvent(host::EventType::kWarning, text);
}

}  // namespace

Connection::Connection() = default;
Connection::~Connection() = default;

// The separate user, password and options arguments are accepted for the ADO signature and
// ignored; only the connection string has an effect.
void Connection::Open(std::string_view connection_string, std::string_view, std::string_view, int32_t) {
  CheckApartment();
  if (database_) RaiseAdo(kErrObjectOpen, kSource);
  // The password may sit in the string: parse it, keep the rest, and let it go.
  ado::ConnectionString parsed =
      ado::ConnectionString::Parse(connection_string.empty() ? std::string_view(connection_string_) : connection_string);
  // Stored before the provider and the name are checked, so after a failed Open the new string
  // remains and an Open with an empty argument tries it again.
  connection_string_ = parsed.WithoutPassword();
  // The comparison ignores case. A missing Provider becomes empty text and ends in the last branch
  // below, so there is no default provider.
  const std::string provider = AsciiUpper(parsed.Get("Provider").value_or(""));
  sql::Dialect dialect;
  if (provider == "MSDASQL.1" || provider == "MSDASQL") {
    dialect = sql::Dialect::kSqlServer;
  } else if (provider == "MSDAORA.1" || provider == "MSDAORA") {
    dialect = sql::Dialect::kOracle;
  } else {
    RaiseAdo(kErrProviderNotFound, kSource);
  }
  auto name = parsed.Get("Data Source");
  if (!name || name->empty()) {
    RaiseError(kErrProviderFailed, ProviderSource(dialect), "Data source name not found and no default driver specified");
  }
  const std::string path = ResolveDataSource(*name);
  sql::SetQueueNotice(&TellUnqueued);
  try {
    // When the constructor throws, database_ stays null and the object counts as closed, so Open
    // may be called again.
    database_ = std::make_unique<sql::Database>(path, dialect);
    // A timeout set before Open takes effect here; SetCommandTimeout passes on later changes
    // itself.
    database_->set_wait_limit(std::chrono::seconds(command_timeout_));
  } catch (const sql::Error& e) {
    // A cancellation or a lack of descriptors says nothing about the file, so both leave here,
    // before the search for a missing file below.
    if (e.code() == sql::ErrorCode::kCanceled) RaiseProvider(dialect, e);
    if (e.code() == sql::ErrorCode::kNoDescriptors) {
      RaiseError(kErrTooManyFiles, ProviderSource(dialect),
                 std::string(e.what()) + " to open the data source '" + *name + "'");
    }
    // Without NW_APP_PATH the component looks beside the library, which is rarely meant; the
    // provider then is only the default of a setup record that was not found, so none is named.
    const char* app_path = std::getenv("NW_APP_PATH");
    const bool app_path_set = app_path && *app_path;
    // Looked up only after the open has failed. Empty text means the file exists, and the engine's
    // own message is used instead.
    const std::string missing = MissingDataSourceFile(*name);
    RaiseError(kErrProviderFailed, app_path_set ? ProviderSource(dialect) : kSource,
               "Cannot open the data source '" + *name + "': " + (missing.empty() ? std::string(e.what()) : missing) +
                   (app_path_set ? ""
                                 : " (NW_APP_PATH is not set: the component directory is the library's folder; make "
                                   "one with nwregistry create DIR and set NW_APP_PATH=DIR)"));
  }
}

void Connection::OpenDispatch(std::optional<std::string> connection_string, std::optional<std::string> user,
                              std::optional<std::string> password, std::optional<int32_t> options) {
  Open(connection_string.value_or(""), user.value_or(""), password.value_or(""), options.value_or(-1));
}

// Uses a forward-only server cursor, so RecordCount on the result answers -1. A statement that
// yields no columns returns a recordset that is still closed; its count of changed rows goes out
// through records_affected, which is left untouched when the statement fails.
std::shared_ptr<Recordset> Connection::Execute(std::string_view command, int32_t* records_affected, int32_t) {
  CheckApartment();
  if (!database_) RaiseAdo(kErrObjectClosed, kSource);
  auto rs = std::make_shared<Recordset>();
  int32_t affected = rs->OpenOn(*this, command, kCursorForwardOnly, kLockReadOnly, kUseServer, 0);
  if (records_affected) *records_affected = affected;
  return rs;
}

std::shared_ptr<Recordset> Connection::ExecuteDispatch(std::string command, Variant* records_affected,
                                                       std::optional<int32_t> options) {
  int32_t affected = 0;
  auto rs = Execute(command, &affected, options.value_or(-1));
  if (records_affected) *records_affected = Variant(affected);
  return rs;
}

void Connection::Close() {
  CheckApartment();
  if (!database_) RaiseAdo(kErrObjectClosed, kSource);
  // Cleared with the database, so that BeginTrans works after the next Open.
  in_transaction_ = false;
  database_.reset();  // closing the engine rolls back what was not committed
}

int32_t Connection::BeginTrans() {
  CheckApartment();
  if (!database_) RaiseAdo(kErrObjectClosed, kSource);
  if (in_transaction_) {
    RaiseError(kErrTransactionOpen, ProviderSource(dialect()), "Only one transaction can be active on this session.");
  }
  try {
    database_->BeginImmediate();
  } catch (const sql::Error& e) {
    RaiseProvider(dialect(), e);
  }
  // Set only once the engine has begun, so a BeginTrans that failed can be repeated.
  in_transaction_ = true;
  // The nesting level ADO returns; it can only be 1, because a nested call was refused above.
  return 1;
}

// The shared precondition of CommitTrans and RollbackTrans. It clears only the flag; the engine's
// own transaction is ended by the method that called it.
void Connection::EndTransaction() {
  CheckApartment();
  if (!database_) RaiseAdo(kErrObjectClosed, kSource);
  if (!in_transaction_) RaiseError(kErrNoTransaction, ProviderSource(dialect()), "No transaction is active.");
  in_transaction_ = false;
}

void Connection::CommitTrans() {
  EndTransaction();
  // The engine ends a transaction itself on some failures; committing nothing then would
  // report the lost work as kept.
  if (!database_->InTransaction()) {
    RaiseError(kErrProviderFailed, ProviderSource(dialect()), "The transaction was ended by a failure and rolled back.");
  }
  try {
    database_->Commit();
  } catch (const sql::Error& e) {
    RaiseProvider(dialect(), e);
  }
}

void Connection::RollbackTrans() {
  EndTransaction();
  try {
    database_->Rollback();  // nothing when the engine has rolled it back already
  } catch (const sql::Error& e) {
    RaiseProvider(dialect(), e);
  }
}

int32_t Connection::State() {
  CheckApartment();
  return database_ ? kStateOpen : kStateClosed;
}

int32_t Connection::CommandTimeout() {
  CheckApartment();
  return command_timeout_;
}

void Connection::SetCommandTimeout(int32_t seconds) {
  CheckApartment();
  if (seconds < 0) RaiseAdo(kErrBadArguments, kSource);
  // Kept while the connection is closed as well, since Open reads it.
  command_timeout_ = seconds;
  if (database_) database_->set_wait_limit(std::chrono::seconds(seconds));
}

std::string Connection::ConnectionString() { return connection_string_; }

// Only stores the text; nothing connects until Open is called with an empty string. Malformed text
// throws in Parse before the assignment, so the former string survives.
void Connection::SetConnectionString(std::string text) {
  if (database_) RaiseAdo(kErrObjectOpen, kSource);
  connection_string_ = ado::ConnectionString::Parse(text).WithoutPassword();
}

// Goes through database(), so a closed connection raises an error and no default dialect is ever
// answered. The transaction methods test database_ first, which gives their callers the "object is
// closed" error.
sql::Dialect Connection::dialect() const {
  return database().dialect();
}

sql::Database& Connection::database() const {
  // The source is the recordset's name because OpenOn is what reaches this check with a closed
  // connection; the methods of this class test database_ before they get here.
  if (!database_) RaiseAdo(kErrConnectionInvalid, "ADODB.Recordset");
  return *database_;
}

// A property that can be read and written has two entries under one name, told apart by
// InvokeKind. Open and Execute are bound to their Dispatch forms, which fill in omitted arguments.
const MethodTable& Connection::methods() const {
  static const MethodTable table("Connection",
                                 {
                                     {"Open", &MethodThunk<&Connection::OpenDispatch>},
                                     {"Execute", &MethodThunk<&Connection::ExecuteDispatch>},
                                     {"Close", &MethodThunk<&Connection::Close>},
                                     {"BeginTrans", &MethodThunk<&Connection::BeginTrans>},
                                     {"CommitTrans", &MethodThunk<&Connection::CommitTrans>},
                                     {"RollbackTrans", &MethodThunk<&Connection::RollbackTrans>},
                                     {"State", &MethodThunk<&Connection::State>, InvokeKind::kPropertyGet},
                                     {"CommandTimeout", &MethodThunk<&Connection::CommandTimeout>,
                                      InvokeKind::kPropertyGet},
                                     {"CommandTimeout", &MethodThunk<&Connection::SetCommandTimeout>,
                                      InvokeKind::kPropertyPut},
                                     {"ConnectionString", &MethodThunk<&Connection::ConnectionString>,
                                      InvokeKind::kPropertyGet},
                                     {"ConnectionString", &MethodThunk<&Connection::SetConnectionString>,
                                      InvokeKind::kPropertyPut},
                                 });
  return table;
}

}  // namespace nw::ado
