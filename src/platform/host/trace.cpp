#include "platform/host/trace.h"

#include <syslog.h>

#include "platform/host/sink.h"

namespace nw::host {
namespace {
detail::LineSink& sink() {
  static detail::LineSink s("NW_TRACE", "off");
  return s;
}
}  // namespace

void Trace(std::string_view line) { sink().write(line, LOG_DEBUG); }

TraceCapture::TraceCapture() { sink().beginCapture(); }
TraceCapture::~TraceCapture() { sink().endCapture(); }
std::vector<std::string> TraceCapture::lines() const { return sink().captured(); }
bool TraceCapture::contains(std::string_view fragment) const {
  for (const auto& l : lines())
    if (l.find(fragment) != std::string::npos) return true;
  return false;
}

}  // namespace nw::host
