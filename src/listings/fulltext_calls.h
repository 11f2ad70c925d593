#pragma once
// The component's side of the full-text engine: the thread's full-text state (beside the
// error record and its flag in ThreadGlobals), engine calls made on that error record, the
// check after a call and the switch to a caller's instance. All of it is per thread.
#include <cstdint>
#include <cstring>
#include <string>

#include "calvexinary/variant.h"
#include "platform/fulltext/records.h"

namespace nw {

struct FullTextState {
  fulltext::ISYSInitRecord init{};
  fulltext::ISYSFoundList found{};
  fulltext::ISYSDocumentRecord document{};
  std::string saved_drive;  // the drive of the folder the last open made current
};

FullTextState& FullText();

// The thread's error record in the engine's form for one call: filled from gstrISYSError
// when made, written back when it goes, whether or not the call failed.
class EngineErrorRecord {
 public:
  EngineErrorRecord();
  ~EngineErrorRecord();
  EngineErrorRecord(const EngineErrorRecord&) = delete;
  EngineErrorRecord& operator=(const EngineErrorRecord&) = delete;
  fulltext::ErrorRecord& get() { return record_; }

 private:
  fulltext::ErrorRecord record_;
};

// The thread's error record refilled with NULs.
void ClearErrorRecord();
// The error text: the record before its first NUL, trimmed.
std::string ErrorRecordText();
// The check after an engine call: takes the error text into text (when given), then runs
// CheckISYSError, which logs it and clears the record. True when there was an error.
bool CheckFailed(std::string* text = nullptr);

// Switch_Instance with handle converted to an Integer (a value that does not convert
// raises); not checked.
void SwitchInstance(const Variant& handle);
// Makes the caller's instance current: handle converted to an Integer (a value that does not
// convert raises), then Switch_Instance, then the check. False, with the error text in
// message (when given), when the switch failed.
bool SwitchToInstance(const Variant& handle, Variant* message);

}  // namespace nw
