/*
 * Carries the thread's error text through an engine call. A fixed record is filled beforehand and
 * its destructor writes it back, after which CheckFailed reads it. The record must be gone before
 * that check, or the check sees the text from before the call.
 */
#include "listings/fulltext_calls.h"

#include <algorithm>

#include "automation/convert.h"
#include "component/globals.h"
#include "component/host_services.h"
#include "component/literals.h"
#include "platform/fulltext/engine.h"

namespace nw {

FullTextState& FullText() {
  thread_local FullTextState state;
  return state;
}

EngineErrorRecord::EngineErrorRecord() {
  const std::string& text = Globals().gstrISYSError;
  // Zeroed first so a shorter text is followed by NULs; a longer one is cut to the record's size.
  std::memset(record_.text, 0, sizeof record_.text);
  std::memcpy(record_.text, text.data(), std::min(text.size(), sizeof record_.text));
}

EngineErrorRecord::~EngineErrorRecord() { Globals().gstrISYSError.assign(record_.text, sizeof record_.text); }

void ClearErrorRecord() { Globals().gstrISYSError.assign(kISYSErrorSize, '\0'); }

std::string ErrorRecordText() { return TrimAtNull(Globals().gstrISYSError); }

bool CheckFailed(std::string* text) {
  // Must precede CheckISYSError, which clears the record.
  if (text) *text = ErrorRecordText();
  CheckISYSError();
  return Globals().gintISYSError == 1;
}

void SwitchInstance(const Variant& handle) {
  const int16_t instance = CInt(handle);
  EngineErrorRecord record;
  fulltext::Switch_Instance(instance, record.get());
}

bool SwitchToInstance(const Variant& handle, Variant* message) {
  SwitchInstance(handle);
  std::string text;
  if (!CheckFailed(&text)) return true;
  if (message) *message = Variant(text);
  return false;
}

}  // namespace nw
