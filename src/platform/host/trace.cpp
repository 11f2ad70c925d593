#include "platform/host/trace.h"

#include <syslog.h>

#include "automation/encoding.h"
#include "platform/host/sink.h"

namespace nw::host {
namespace {
detail::LineSink& trace_sink() {
  static detail::LineSink s("NW_TRACE", "off");
  return s;
}

// The line as UTF-8 from the code page, with control characters (C1 included, which an 8-bit
// terminal obeys) as escapes (\r, \n, \t, \xHH) and the backslash doubled, so that text a
// caller put in a line can neither end it and start a forged one nor pass for an escape.
std::string Escaped(std::string_view line) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(line.size());
  for (char c : line) {
    const auto b = static_cast<unsigned char>(c);
    const char32_t cp = Cp1252CodePoint(b);
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) {
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 0xF];
    } else {
      AppendCp1252AsUtf8(b, out);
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
