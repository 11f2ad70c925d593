#pragma once
// The application event log. By default entries go to syslog; NW_EVENTLOG=stderr or
// NW_EVENTLOG=/path/file writes one JSON line per entry ({"type":N,"source":..,"text":..}),
// control characters (C0, DEL and C1) of its text written as JSON escapes ("\u0081").
// Tests capture entries with an EventLogCapture.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace nw::host {

enum class EventType : int { kError = 1, kWarning = 2, kInformation = 4 };

struct EventEntry {
  EventType type;
  std::string text;
};

// The most characters of one entry's text, as the platform's event log keeps them; the rest
// of a longer text is left out.
inline constexpr size_t kMaxEventText = 31839;

void LogEvent(EventType type, std::string_view text);

// UTF-8 text (a JSON line, or what a terminal shows) with DEL and the C1 controls, which an
// 8-bit terminal obeys, written as JSON escapes ("\u0085"), as the JSON writer writes the C0
// ones: text shown on a terminal cannot drive it.
std::string EscapeControls(std::string_view text);

class EventLogCapture {
 public:
  EventLogCapture();
  ~EventLogCapture();
  EventLogCapture(const EventLogCapture&) = delete;
  EventLogCapture& operator=(const EventLogCapture&) = delete;
  std::vector<EventEntry> entries() const;
  // The entries as written, one JSON line each.
  std::vector<std::string> lines() const;
  bool contains(std::string_view fragment) const;
};

}  // namespace nw::host
