/*
 * Turns whatever a method body throws into one ComError, and that into one line of text for an
 * optional out-parameter and the event log. AsComError normalises first; ReportFailure then builds
 * the text with ErrorText and passes it to ReportFailureText.
 */
#include "component/failure.h"

#include <new>

#include "automation/convert.h"
#include "platform/ado/errors.h"
#include "platform/host/event_log.h"
#include "platform/sql/read_stop.h"

namespace nw {

// No blank is put between source and label, so the label brings its own: 70 from QuorvixNWBO with
// " setupDBType:" gives "VestrolaNW error: 70 QuorvixNWBO setupDBType:" and the description.
std::string ErrorText(const ComError& e, std::string_view label, std::string_view prefix) {
  std::string text(prefix);
  text += std::to_string(e.number());
  text += ' ';
  text += e.source();
  text += label;
  text += e.description();
  return text;
}

void ReportFailure(const ComError& e, std::string_view label, Variant* strError, LogFailure log) {
  ReportFailureText(ErrorText(e, label), strError, log);
}

std::string ReportFailureText(const std::string& text, Variant* strError, LogFailure log) {
  std::string shown = Printable(text);
  if (strError) *strError = Variant(shown);
  if (log == LogFailure::kYes) host::LogEvent(host::EventType::kError, shown);
  return shown;
}

bool CallCanceled() { return sql::CallCanceled(); }

void EndIfCallCanceled() {
  if (CallCanceled()) RaiseError(ado::kErrCanceled, kComponentSource, "Operation canceled");
}

ComError AsComError(std::exception_ptr ex) {
  try {
    // ex must not be null: rethrowing a null exception_ptr is undefined.
    std::rethrow_exception(ex);
  } catch (const ComError& e) {
    if (e.source().empty()) return ComError(e.number(), kComponentSource, e.description());
    return e;
  } catch (const std::bad_alloc&) {
    // Caught ahead of std::exception, its base, which would otherwise turn it into
    // kErrInvalidProcCall.
    return ComError(kErrOutOfMemory, kComponentSource, ErrorDescription(kErrOutOfMemory));
  } catch (const std::exception& e) {
    return ComError(kErrInvalidProcCall, kComponentSource, e.what());
  } catch (...) {
    return ComError(kErrInvalidProcCall, kComponentSource, ErrorDescription(kErrInvalidProcCall));
  }
}

}  // namespace nw
