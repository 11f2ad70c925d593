/*
 * Raises data-access errors in two ways: RaiseAdo pairs a number with a fixed text from
 * Description, while RaiseProvider derives the number from the engine's error code and passes on
 * the engine's own message.
 */
#include "platform/ado/errors.h"

#include "calvexinary/error.h"

namespace nw::ado {
namespace {

// Covers only ADO's own numbers. A provider number given to RaiseAdo would read "Unspecified
// error", so those go through RaiseError with a text of their own.
const char* Description(int32_t number) {
  switch (number) {
    case kErrNoCurrentRecord:
      return "Either BOF or EOF is True, or the current record has been deleted. Requested operation requires a "
             "current record.";
    case kErrItemNotFound:
      return "Item cannot be found in the collection corresponding to the requested name or ordinal.";
    case kErrObjectClosed:
      return "Operation is not allowed when the object is closed.";
    case kErrObjectOpen:
      return "Operation is not allowed when the object is open.";
    case kErrProviderNotFound:
      return "Provider cannot be found. It may not be properly installed.";
    case kErrConnectionInvalid:
      return "The connection cannot be used to perform this operation. It is either closed or invalid in this "
             "context.";
    case kErrBadArguments:
      return "Arguments are of the wrong type, are out of acceptable range, or are in conflict with one another.";
    default:
      return "Unspecified error";
  }
}

}  // namespace

void RaiseAdo(int32_t number, std::string_view source) { RaiseError(number, source, Description(number)); }

std::string ProviderSource(sql::Dialect dialect) {
  return dialect == sql::Dialect::kSqlServer ? "NW SQL Server provider (MSDASQL.1)" : "NW Oracle provider (MSDAORA.1)";
}

void RaiseProvider(sql::Dialect dialect, const sql::Error& error) {
  // The starting value stands for each code not tested below, so an unlisted engine error is
  // reported as a failure of the command. An error has one code, so the order of the tests does
  // not matter.
  int32_t number = kErrInCommand;
  if (error.code() == sql::ErrorCode::kDataSource) number = kErrProviderFailed;
  if (error.code() == sql::ErrorCode::kTimeout) number = kErrTimeout;
  if (error.code() == sql::ErrorCode::kCanceled) number = kErrCanceled;
  if (error.code() == sql::ErrorCode::kNoDescriptors) number = kErrTooManyFiles;
  RaiseError(number, ProviderSource(dialect), error.what());
}

}  // namespace nw::ado
