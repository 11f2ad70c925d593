#pragma once
// The automation error: number, source and description, as a caller sees them. Inside the
// component every failure is a ComError; methods with a failure handler catch it at their edge.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace nw {

// Classic error numbers the component and its callers rely on.
enum ErrorNumber : int32_t {
  kErrInvalidProcCall = 5,
  kErrOverflow = 6,
  kErrOutOfMemory = 7,
  kErrSubscriptRange = 9,
  kErrDivisionByZero = 11,
  kErrTypeMismatch = 13,
  kErrBadFileNameOrNumber = 52,
  kErrFileNotFound = 53,
  kErrFileAlreadyExists = 58,
  kErrDiskFull = 61,
  kErrTooManyFiles = 67,
  kErrPermissionDenied = 70,
  kErrPathNotFound = 76,
  kErrObjectVariableNotSet = 91,
  kErrInvalidUseOfNull = 94,
  kErrObjectRequired = 424,
  kErrCantCreateObject = 429,
  kErrNotSupported = 438,
  kErrActionNotSupported = 445,
  kErrArgumentNotOptional = 449,
  kErrWrongNumberOfArguments = 450,
  // RPC_E_WRONG_THREAD
  kErrWrongThread = -2147417842,
  // DISP_E_UNKNOWNNAME
  kErrUnknownName = -2147352570,
  // REGDB_E_CLASSNOTREG
  kErrClassNotRegistered = -2147221164,
  // CO_E_CLASSSTRING: the ProgID is not registered
  kErrInvalidClassString = -2147221005,
};

class ComError : public std::runtime_error {
 public:
  // The description keeps its control characters as "?": it may quote a caller's text,
  // and a line break in it must not start a forged line wherever the message goes.
  ComError(int32_t number, std::string source, std::string description);
  int32_t number() const { return number_; }
  const std::string& source() const { return source_; }
  const std::string& description() const { return description_; }

 private:
  int32_t number_;
  std::string source_;
  std::string description_;
};

// The platform's description of a classic error number ("Type mismatch" for 13).
std::string ErrorDescription(int32_t number);

// Raises a classic error with its standard description.
[[noreturn]] void RaiseError(int32_t number, std::string_view source = "");
[[noreturn]] void RaiseError(int32_t number, std::string_view source, std::string_view description);

}  // namespace nw
