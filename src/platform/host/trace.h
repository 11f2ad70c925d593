#pragma once
// The trace: one plain line per call, for following a page's calls while it runs, in UTF-8;
// control characters in a line are written as escapes (\r, \n, \t, \xHH) and a backslash as
// "\\", so a call is one line and an escape is always the trace's own.
// Off by default; NW_TRACE=stderr or NW_TRACE=/path/file turns it on. Tests capture lines
// with a TraceCapture. Secrets (passwords) must never be handed to it.
#include <string>
#include <string_view>
#include <vector>

namespace nw::host {

void Trace(std::string_view line);

// While alive, every trace line of every thread is also appended to lines().
class TraceCapture {
 public:
  TraceCapture();
  ~TraceCapture();
  TraceCapture(const TraceCapture&) = delete;
  TraceCapture& operator=(const TraceCapture&) = delete;
  std::vector<std::string> lines() const;
  bool contains(std::string_view fragment) const;
};

}  // namespace nw::host
