#pragma once
// libcurl plumbing shared by the FTP client and the mail sender: one-time library set-up,
// the options every transfer carries, host checks for URLs, and error texts built only
// from our own words, libcurl's fixed texts and the server's reply code, so they can
// never hold a password.
#include <curl/curl.h>

#include <string>
#include <string_view>

namespace nw::transfer::detail {

// Seconds before a dead or silent server turns a call into a failure instead of a hang.
constexpr long kConnectTimeoutSeconds = 15;
constexpr long kResponseTimeoutSeconds = 30;
constexpr long kLowSpeedTimeSeconds = 30;  // as long as a silent reply: one wait a stall is given up after

// A shorter wait for a stalled transfer (at least 1 second), so a test of a stalling server
// ends quickly; 0 brings back kLowSpeedTimeSeconds. Process-wide.
void SetStallSecondsForTests(long seconds);

// The stall limit in force: kLowSpeedTimeSeconds, or the tests' shorter one.
long StallSeconds();

// Shortens every wait of the request set up on `curl` (connect, reply, data connection,
// stall) to at most `milliseconds`.
void BoundWaits(CURL* curl, long milliseconds);

// BoundWaits for a transfer, except its stall and its replies, which wait their own limits:
// once the last byte is handed to the kernel the server may still be reading for a while, and
// only then answers. The caller bounds the silence before data moves.
void BoundTransferWaits(CURL* curl, long milliseconds);

// Safe to call from any thread, any number of times.
void InitCurl();

// Options common to every request: only `protocol`, no proxy, no signals, timeouts.
// Verbose output stays off: it would show the FTP PASS line.
void SetCommonOptions(CURL* curl, const char* protocol);

// `host` as the authority of a URL (IPv6 literals in brackets), or "" when it holds
// anything else than a host name or an address.
std::string UrlHost(std::string_view host);

bool HasLineBreakOrNul(std::string_view text);

// "<what>: <libcurl's text> (server reply <n>)" for the failed request on `curl`.
// libcurl's error buffer is not used: in active FTP mode it can hold a stale message.
std::string CurlErrorText(std::string_view what, CURL* curl, CURLcode code);

}  // namespace nw::transfer::detail
