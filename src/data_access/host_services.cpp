/*
 * Passes trace text on as it is and adds the folder's closing backslash only where it is missing,
 * so C:\app becomes C:\app\.
 */
#include "data_access/host_services.h"

#include "automation/convert.h"
#include "platform/host/paths.h"
#include "platform/host/trace.h"

namespace nw {

void TraceMsg(std::string_view text) { host::Trace(text); }

std::string GetAppPath() {
  std::string dir = host::ComponentDir();
  std::string trimmed = Trim(dir);
  if (trimmed.empty() || trimmed.back() != '\\') dir += '\\';
  return dir;
}

}  // namespace nw
