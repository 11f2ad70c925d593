#pragma once
// The errors the data-access objects and the providers raise, with the numbers and texts
// callers see in Err.Number and Err.Description. Nothing here echoes a connection string.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/sql/dialect.h"
#include "platform/sql/error.h"

namespace nw::ado {

// ADO's own errors (the numbers are the signed 32-bit forms callers print).
inline constexpr int32_t kErrNoCurrentRecord = -2146825267;      // 3021
inline constexpr int32_t kErrItemNotFound = -2146825023;         // 3265
inline constexpr int32_t kErrObjectClosed = -2146824584;         // 3704
inline constexpr int32_t kErrObjectOpen = -2146824583;           // 3705
inline constexpr int32_t kErrProviderNotFound = -2146824582;     // 3706
inline constexpr int32_t kErrConnectionInvalid = -2146824579;    // 3709
inline constexpr int32_t kErrBadArguments = -2146825287;         // 3001
// Provider errors.
inline constexpr int32_t kErrInCommand = -2147217900;            // DB_E_ERRORSINCOMMAND
inline constexpr int32_t kErrTimeout = -2147217871;              // DB_E_ABORTLIMITREACHED
inline constexpr int32_t kErrCanceled = -2147217842;             // DB_E_CANCELED
inline constexpr int32_t kErrProviderFailed = -2147467259;       // E_FAIL
inline constexpr int32_t kErrNoTransaction = -2147168242;        // XACT_E_NOTRANSACTION
inline constexpr int32_t kErrTransactionOpen = -2147168237;      // XACT_E_XTIONEXISTS

// Raises one of ADO's own errors with its standard description; source is the object,
// such as "ADODB.Recordset".
[[noreturn]] void RaiseAdo(int32_t number, std::string_view source);

// Raises a provider failure of the dialect's provider.
[[noreturn]] void RaiseProvider(sql::Dialect dialect, const sql::Error& error);

// The source text of a dialect's provider errors.
std::string ProviderSource(sql::Dialect dialect);

}  // namespace nw::ado
