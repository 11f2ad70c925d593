/*
 * Builds and throws the errors that the rest of the program reports by number. Both RaiseError
 * forms end in a thrown ComError and do not return; the shorter one takes its text from
 * ErrorDescription, the longer one uses the caller's.
 */
#include "calvexinary/error.h"

#include "automation/convert.h"

namespace nw {

// The base class is initialised before the members, so what() already holds the Printable form
// when description_ copies it. Both therefore carry the same text, not the raw argument.
ComError::ComError(int32_t number, std::string source, std::string description)
    : std::runtime_error(Printable(description)),
      number_(number),
      source_(std::move(source)),
      description_(what()) {}

// A number outside the list gets the general text, so the result is never empty.
std::string ErrorDescription(int32_t number) {
  switch (number) {
    case kErrInvalidProcCall: return "Invalid procedure call or argument";
    case kErrOverflow: return "Overflow";
    case kErrOutOfMemory: return "Out of memory";
    case kErrSubscriptRange: return "Subscript out of range";
    case kErrDivisionByZero: return "Division by zero";
    case kErrTypeMismatch: return "Type mismatch";
    case kErrBadFileNameOrNumber: return "Bad file name or number";
    case kErrFileNotFound: return "File not found";
    case kErrFileAlreadyExists: return "File already exists";
    case kErrDiskFull: return "Disk full";
    case kErrTooManyFiles: return "Too many files";
    case kErrPermissionDenied: return "Permission denied";
    case kErrPathNotFound: return "Path not found";
    case kErrObjectVariableNotSet: return "Object variable or With block variable not set";
    case kErrInvalidUseOfNull: return "Invalid use of Null";
    case kErrObjectRequired: return "Object required";
    case kErrCantCreateObject: return "ActiveX component can't create object";
    case kErrNotSupported: return "Object doesn't support this property or method";
    case kErrActionNotSupported: return "Object doesn't support this action";
    case kErrArgumentNotOptional: return "Argument not optional";
    case kErrWrongNumberOfArguments: return "Wrong number of arguments or invalid property assignment";
    case kErrWrongThread:
      return "The application called an interface that was marshalled for a different thread.";
    case kErrUnknownName: return "Unknown name.";
    case kErrClassNotRegistered: return "Class not registered";
    case kErrInvalidClassString: return "Invalid class string";
    default: return "Application-defined or object-defined error";
  }
}

void RaiseError(int32_t number, std::string_view source) {
  throw ComError(number, std::string(source), ErrorDescription(number));
}

// Keeps the number but replaces the standard wording, for callers that can say more, such as
// RaiseIfOutOfDescriptors.
void RaiseError(int32_t number, std::string_view source, std::string_view description) {
  throw ComError(number, std::string(source), std::string(description));
}

}  // namespace nw
