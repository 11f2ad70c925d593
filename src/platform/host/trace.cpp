#include "platform/host/trace.h"

#include <syslog.h>

#include "platform/host/sink.h"

namespace nw::host {
namespace {
detail::LineSink& trace_sink() {
  static detail::LineSink s("NW_TRACE", "off");
  return s;
}

// Control characters as escapes (\r, \n, \t, \xHH), so that text a caller put in a line
// cannot end it and start a forged one.
std::string Escaped(std::string_view line) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(line.size());
  for (char c : line) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b != 0x7F) {
      out += c;
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else {
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 0xF];
    }
  }
  return out;
}
}  // namespace

void Trace(std::string_view line) {
  // Tracing is mostly off: a line that goes nowhere is not escaped (a statement costs thousands of steps).
  if (trace_sink().wanted()) trace_sink().write(Escaped(line), LOG_DEBUG);
}

TraceCapture::TraceCapture() { trace_sink().beginCapture(); }
TraceCapture::~TraceCapture() { trace_sink().endCapture(); }
std::vector<std::string> TraceCapture::lines() const { return trace_sink().captured(); }
bool TraceCapture::contains(std::string_view fragment) const {
  for (const auto& l : lines())
    if (l.find(fragment) != std::string::npos) return true;
  return false;
}

}  // namespace nw::host
