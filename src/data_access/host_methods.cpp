// The public environment services of BusLogic: trace and event-log entries, the component's
// folder, the file utilities, the version and notice texts and the short-date order.
#include "automation/convert.h"
#include "automation/dates.h"
#include "calvexinary/buslogic.h"
#include "component/failure.h"
#include "component/host_services.h"
#include "platform/host/event_log.h"
#include "platform/host/files.h"

namespace nw {

namespace {

// Gives callers access to the machine around the component: files, trace, event log, version texts
// and date settings. The file methods turn exceptions into a return value and a strError text,
// mostly through WithFailureHandler; stdFileCopy does this by hand because it must keep the text
// already in strError. The remaining methods have no strError and answer directly.
constexpr const char* kCopyright =
    "VestrolaNW business rules component. Copyright (c) Quorvix. All rights reserved.\r\n"
    "Warning: this program is protected by copyright law and international treaties. Copying or "
    "distributing it, or any part of it, without permission is not allowed and may lead to civil "
    "and criminal proceedings.";

// What the caller already holds in strError, as text; Null and Empty hold nothing.
std::string PriorText(const Variant* strError) {
  if (!strError || strError->isNull() || strError->isEmpty() || strError->isMissing()) return "";
  try {
    // A value that cannot be turned into text counts as empty, so the failure being reported is
    // not replaced by a conversion error.
    return CStr(*strError);
  } catch (const ComError&) {
    return "";
  }
}

}  // namespace

std::string BusLogic::GetVersion() {
  // With major 7 and minor 3 the text is "7.3.0I"; the ending is fixed.
  return std::to_string(NW_VERSION_MAJOR) + "." + std::to_string(NW_VERSION_MINOR) + ".0I";
}

std::string BusLogic::GetCopyright() { return kCopyright; }

void BusLogic::DebugLogEvent(std::string strMessage) { host::LogEvent(host::EventType::kInformation, strMessage); }

std::string BusLogic::GetLocalDateFormat() {
  // The position of the day in a formatted sample shows the order, and 31 can be neither the month
  // 12 nor the year 1999. 31/12/1999 has it at 1 and gives "E", 12/31/1999 at 4 gives "A",
  // 1999/12/31 at 9 gives "J". Every other position also answers "J".
  std::string sample = FormatWindowsPattern(MakeDate(1999, 12, 31), ShortDateFormat());
  int64_t at = InStr(1, sample, "31");
  if (at == 1) return "E";
  if (at == 4) return "A";
  return "J";
}

bool BusLogic::stdFileExists(std::string strFileName, Variant* strError) {
  return WithFailureHandler(" stdFileExists:", strError, [&] { return host::AnyNormalFileMatches(strFileName); });
}

bool BusLogic::fsoFileCopy(std::string strSourceFileName, std::string strDestinationFileName, Variant* strError) {
  // A failed copy answers false and is reported through strError, without an event-log entry.
  return WithFailureHandler(
      " fsoFileCopy ", strError,
      [&] {
        host::CopyFile(strSourceFileName, strDestinationFileName);
        return true;
      },
      false, LogFailure::kNo);
}

bool BusLogic::stdFileCopy(std::string strSourceFileName, std::string strDestinationFileName, Variant* strError) {
  // The exception has to be converted inside the catch block, while it is still the current one.
  // The earlier text is read before the report overwrites strError.
  try {
    host::CopyFile(strSourceFileName, strDestinationFileName);
    return true;
  } catch (...) {
    // The report is appended to whatever the caller's strError held; logged even when omitted.
    ReportFailureText(PriorText(strError) + "Source:" + strSourceFileName + "Dest:" + strDestinationFileName +
                          ErrorText(AsComError(std::current_exception()), " stdFileCopy:"),
                      strError);
    return false;
  }
}

bool BusLogic::fsoFileDelete(std::string strFileName, Variant* strError) {
  return WithFailureHandler(
      " fsoFileDelete ", strError,
      [&] {
        host::DeleteFile(strFileName);
        return true;
      },
      false, LogFailure::kNo);
}

std::string BusLogic::fsoGetPath(std::string strPath, Variant* strError) {
  return WithFailureHandler(" fsoGetPath ", strError, [&] { return host::AbsolutePathName(strPath); });
}

void BusLogic::AddTraceMsg(std::string& strMessage) { TraceMsg(strMessage); }

std::string BusLogic::AppPath() { return GetAppPath(); }

bool BusLogic::fsoFileExists(std::string strFileName, Variant* strError) {
  // The nw:: is essential: without it the name would find this method again and the call would
  // never end.
  return nw::fsoFileExists(strFileName, strError);
}

}  // namespace nw
