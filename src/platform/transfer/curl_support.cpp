/*
 * Sets the options, time limits and one-time start-up that libcurl requests share, and checks or
 * builds the text around them. SetCommonOptions gives a handle its default limits; BoundWaits or
 * BoundTransferWaits may then tighten them, and must come later because each call overwrites the
 * same options. One process-wide atomic can replace the stall and reply limits in all three.
 */
#include "platform/transfer/curl_support.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "automation/ascii.h"

namespace nw::transfer::detail {

namespace {
// 0 means no override, so the constants apply.
std::atomic<long> g_stall_seconds{0};
}  // namespace

void SetStallSecondsForTests(long seconds) { g_stall_seconds = seconds < 0 ? 0 : seconds; }

long StallSeconds() {
  const long stall = g_stall_seconds.load();
  return stall > 0 ? stall : kLowSpeedTimeSeconds;
}

namespace {
long ResponseSeconds() { return g_stall_seconds.load() > 0 ? StallSeconds() : kResponseTimeoutSeconds; }
}  // namespace

void BoundWaits(CURL* curl, long milliseconds) {
  // At least 1, because libcurl reads a 0 connect timeout as its own long default.
  const long ms = std::max(1L, milliseconds);
  // Rounded up, so 1500 ms gives 2 s and 1 ms gives 1 s, never 0, which would switch the stall
  // check off.
  const long seconds = (ms + 999) / 1000;  // these two take whole seconds
  const long stall = StallSeconds();
  const long response = ResponseSeconds();
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, std::min(ms, kConnectTimeoutSeconds * 1000));
  curl_easy_setopt(curl, CURLOPT_ACCEPTTIMEOUT_MS, std::min(ms, kConnectTimeoutSeconds * 1000));
  curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, std::min(seconds, response));
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, std::min(seconds, stall));
}

void BoundTransferWaits(CURL* curl, long milliseconds) {
  BoundWaits(curl, milliseconds);
  // Puts back the two limits BoundWaits has just cut, so this must follow it.
  curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, ResponseSeconds());
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, StallSeconds());
}

void InitCurl() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void SetCommonOptions(CURL* curl, const char* protocol) {
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, protocol);
  // An empty string also makes libcurl ignore proxy environment variables.
  curl_easy_setopt(curl, CURLOPT_PROXY, "");
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_VERBOSE, 0L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
  curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, kResponseTimeoutSeconds);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, StallSeconds());
  // Has to come after the fixed reply limit above, which it replaces.
  if (g_stall_seconds.load() > 0) curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, StallSeconds());
}

std::string UrlHost(std::string_view host) {
  if (host.empty() || host.size() > 253) return "";
  // A colon selects the IPv6 character set, so "host:21" is refused at its "h" rather than taken
  // as host and port.
  bool has_colon = host.find(':') != std::string_view::npos;
  for (unsigned char c : host) {
    bool ok = has_colon ? (IsAsciiXDigit(c) || c == ':' || c == '.')
                        : (IsAsciiAlnum(c) || c == '.' || c == '-' || c == '_');
    if (!ok) return "";
  }
  return has_colon ? "[" + std::string(host) + "]" : std::string(host);
}

bool HasLineBreakOrNul(std::string_view text) {
  // The explicit length 3 keeps the NUL in the set; a plain literal would end before it.
  return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

std::string CurlErrorText(std::string_view what, CURL* curl, CURLcode code) {
  std::string text(what);
  text += ": ";
  text += curl_easy_strerror(code);
  long reply = 0;
  // A reply code of 0 means no server answer was received, so none is quoted.
  if (curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply) == CURLE_OK && reply != 0) {
    text += " (server reply " + std::to_string(reply) + ")";
  }
  return text;
}

}  // namespace nw::transfer::detail
