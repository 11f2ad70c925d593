/*
 * Writes an event as one JSON line with a syslog priority, and lets tests read such lines back.
 * LogEvent and EventLogCapture work on the same sink; capturing lasts from the capture's
 * constructor to its destructor, and its entries are parsed again from the lines written.
 */
#include "platform/host/event_log.h"

#include <syslog.h>

#include <nlohmann/json.hpp>

#include "automation/encoding.h"
#include "platform/host/sink.h"

namespace nw::host {
namespace {
detail::LineSink& sink() {
  static detail::LineSink s("NW_EVENTLOG", "syslog");
  return s;
}

int Priority(EventType t) {
  switch (t) {
    case EventType::kError: return LOG_ERR;
    case EventType::kWarning: return LOG_WARNING;
    default: return LOG_INFO;
  }
}
}  // namespace

std::string EscapeControls(std::string_view line) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(line.size());
  for (size_t i = 0; i < line.size(); ++i) {
    const auto b = static_cast<unsigned char>(line[i]);
    unsigned code = 0;
    if (b == 0x7F) {
      code = b;
    } else if (b == 0xC2 && i + 1 < line.size() && static_cast<unsigned char>(line[i + 1]) < 0xA0 &&
               static_cast<unsigned char>(line[i + 1]) >= 0x80) {
      code = static_cast<unsigned char>(line[++i]);
    } else {
      out += line[i];
      continue;
    }
    out += "\\u00";
    out += kHex[code >> 4];
    out += kHex[code & 0xF];
  }
  return out;
}

void LogEvent(EventType type, std::string_view text) {
  // The text is cut while it still has one byte per character, so the limit counts characters and
  // no UTF-8 sequence is split.
  nlohmann::json j = {{"type", static_cast<int>(type)},
                      {"source", "VestrolaNW"},
                      {"text", Cp1252ToUtf8(text.substr(0, kMaxEventText))}};
  // Escaping has to follow dump(): done on the text before, its backslashes would themselves be
  // escaped.
  sink().write(EscapeControls(j.dump()), Priority(type));
}

EventLogCapture::EventLogCapture() { sink().beginCapture(); }
EventLogCapture::~EventLogCapture() { sink().endCapture(); }

std::vector<std::string> EventLogCapture::lines() const { return sink().captured(); }

std::vector<EventEntry> EventLogCapture::entries() const {
  std::vector<EventEntry> out;
  for (const auto& line : sink().captured()) {
    // With exceptions off, a line that is not JSON yields a discarded value.
    auto j = nlohmann::json::parse(line, nullptr, false);
    if (j.is_discarded()) continue;
    out.push_back({static_cast<EventType>(j.value("type", 0)), j.value("text", std::string())});
  }
  return out;
}

bool EventLogCapture::contains(std::string_view fragment) const {
  for (const auto& e : entries())
    if (e.text.find(fragment) != std::string::npos) return true;
  return false;
}

}  // namespace nw::host
