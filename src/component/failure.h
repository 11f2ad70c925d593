#pragma once
// The failure convention of a BusLogic method with a failure handler: the error text
// "VestrolaNW error: " & number & " " & source & label & description goes into the
// optional strError and (for most methods) to the event log as an error, and the method
// answers its default result. Nothing reaches the caller.
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "calvexinary/error.h"
#include "calvexinary/variant.h"

namespace nw {

// The source the component's own errors carry, as its project name.
inline constexpr const char* kComponentSource = "QuorvixNWBO";

// What most error texts start with; a few methods write it with a leading blank.
inline constexpr std::string_view kErrorPrefix = "VestrolaNW error: ";
// What the full-text methods' error texts start with.
inline constexpr std::string_view kFullTextErrorPrefix = "Quorvix NW error: ";

// prefix & number & " " & source & label & description.
std::string ErrorText(const ComError& e, std::string_view label, std::string_view prefix = kErrorPrefix);

enum class LogFailure { kYes, kNo };

// Records a caught failure: strError (when given) and the event log.
void ReportFailure(const ComError& e, std::string_view label, Variant* strError, LogFailure log = LogFailure::kYes);
// The same for an error text the method made itself. The text goes out with its control
// characters as "?" (it may quote a caller's), and that form is answered.
std::string ReportFailureText(const std::string& text, Variant* strError, LogFailure log = LogFailure::kYes);

// Whether a read of the call by name under way was cancelled by a stop (the process is
// ending). A failure handler of a step that reads rethrows then instead of answering its
// default: a stop ends the call, never one step of it.
bool CallCanceled();

// Raises the provider's "Operation canceled" when CallCanceled: a step that writes (a file, a
// row) checks before it begins.
void EndIfCallCanceled();

// Converts whatever a method body throws into a ComError, so handlers see one type.
ComError AsComError(std::exception_ptr ex);

// Runs the body of a method without a failure handler: an error leaves it as AsComError
// makes it, so the caller sees the component's source where the error named none.
template <class F>
std::invoke_result_t<F> WithComponentSource(F&& body) {
  try {
    return std::forward<F>(body)();
  } catch (...) {
    throw AsComError(std::current_exception());
  }
}

// Runs body; on failure reports it and answers fallback.
template <class F, class R = std::invoke_result_t<F>>
R WithFailureHandler(std::string_view label, Variant* strError, F&& body, R fallback = R{},
                     LogFailure log = LogFailure::kYes) {
  try {
    return std::forward<F>(body)();
  } catch (...) {
    ReportFailure(AsComError(std::current_exception()), label, strError, log);
    return fallback;
  }
}

}  // namespace nw
