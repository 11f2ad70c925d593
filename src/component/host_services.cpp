#include "component/host_services.h"

#include <algorithm>

#include "automation/convert.h"
#include "component/failure.h"
#include "component/globals.h"
#include "component/literals.h"
#include "platform/host/event_log.h"
#include "platform/host/files.h"
#include "platform/host/paths.h"
#include "platform/host/trace.h"

namespace nw {

namespace {
constexpr const char* kSetupIniName = "setupNW.ini";
}  // namespace

void TraceMsg(std::string_view text) { host::Trace(text); }

std::string GetAppPath() {
  std::string dir = host::ComponentDir();
  std::string trimmed = Trim(dir);
  if (trimmed.empty() || trimmed.back() != '\\') dir += '\\';
  return dir;
}

void CheckISYSError() {
  ThreadGlobals& g = Globals();
  // The record is a fixed text: what stands before the NUL, padded with blanks. Every
  // full-text call is checked, so a clean record costs no copies.
  const std::string& text = g.gstrISYSError;
  const std::string_view before_nul(text.data(), std::min(text.find('\0'), text.size()));
  if (before_nul.find_first_not_of(' ') != std::string_view::npos) {
    std::string record(before_nul);
    record.resize(kISYSErrorSize, ' ');
    host::LogEvent(host::EventType::kError, "ISYS Error " + record);
    g.gintISYSError = 1;
  } else {
    g.gintISYSError = 0;
  }
  g.gstrISYSError.assign(kISYSErrorSize, '\0');
}

std::string GetSetupIniPath() {
  // The system directory as the platform hands it, up to its first NUL.
  std::string system_dir = host::SystemDir();
  system_dir = system_dir.substr(0, system_dir.find('\0'));
  std::string component_dir = host::ComponentDir();
  const std::string candidates[] = {
      system_dir + "\\" + kSetupIniName,
      component_dir + "\\" + kSetupIniName,
      component_dir + "\\vestrolaNW\\" + kSetupIniName,
  };
  // The component's folders may differ in letter case from these names, as they may on Windows.
  for (const std::string& path : candidates)
    if (host::FileExists(host::LocalPathAnyCase(path))) return path;
  host::LogEvent(host::EventType::kError, "Error - setupNW.ini file not found: " + candidates[2]);
  return candidates[2];
}

bool fsoFileExists(std::string_view path, Variant* strError) {
  return WithFailureHandler(" fsoFileExists ", strError, [&] { return host::FileExists(path); });
}

}  // namespace nw
