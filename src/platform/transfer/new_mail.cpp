/*
 * Composes a plain-text message and sends it through an SMTP relay with libcurl. From, To, Subject
 * and Body only store text; Send() checks the addresses, subject and relay, joins the header lines
 * and the converted body into one string, and has libcurl pull that string through ReadUpload. All
 * this is done before a session starts, so bad input throws with nothing sent. The string, the
 * recipient list and the QuitWatch are locals that libcurl reaches by pointer, so they have to
 * live until curl_easy_perform returns.
 */
#include "platform/transfer/new_mail.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include "automation/ascii.h"
#include "automation/convert.h"
#include "automation/encoding.h"
#include "platform/transfer/curl_support.h"

namespace nw::transfer {
namespace {

// Windows-1252 to UTF-8 with every line end made CRLF, ending in CRLF unless empty.
std::string BodyText(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16 + 2);
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      // A CR takes a LF right behind it along, so the pair counts as one line end: "a\r\n\nb"
      // becomes "a\r\n\r\nb\r\n".
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out += "\r\n";
    } else {
      AppendCp1252AsUtf8(static_cast<unsigned char>(c), out);
    }
  }
  if (!out.empty() && out.back() != '\n') out += "\r\n";
  return out;
}

// The subject as is when it is plain ASCII, else as UTF-8 encoded words of at most 75
// characters on folded lines.
std::string SubjectHeader(std::string_view text) {
  bool plain = true;
  for (unsigned char c : text) plain = plain && c >= 0x20 && c < 0x7F;
  if (plain) return "Subject: " + std::string(text) + "\r\n";

  constexpr size_t kMaxPayload = 75 - 12;  // less "=?UTF-8?Q?" and "?="
  std::vector<std::string> words(1);
  for (unsigned char c : text) {
    std::string utf8;
    AppendCp1252AsUtf8(c, utf8);
    std::string encoded;
    for (unsigned char b : utf8) {
      // Bytes that stand for themselves in a Q word. "=", "?" and "_" are not among them: they
      // mark an escape, the edges of the word and a blank, so they go out as hex, "_" as "=5F".
      if (IsAsciiAlnum(b) || b == '!' || b == '*' || b == '+' || b == '-' || b == '/') {
        encoded += static_cast<char>(b);
      } else if (b == ' ') {
        encoded += '_';
      } else {
        char hex[4];
        std::snprintf(hex, sizeof hex, "=%02X", b);
        encoded += hex;
      }
    }
    // A character moves to the next word whole, since an encoded word may not end inside a UTF-8
    // sequence. Of the 63 characters of payload, ten times 0xE9 ("=C3=A9", 6 characters) fill 60;
    // the eleventh would make 66, so it starts a new word.
    if (words.back().size() + encoded.size() > kMaxPayload) words.emplace_back();
    words.back() += encoded;
  }
  std::string header = "Subject:";
  for (size_t i = 0; i < words.size(); ++i) {
    header += (i == 0 ? " " : "\r\n ");
    header += "=?UTF-8?Q?" + words[i] + "?=";
  }
  return header + "\r\n";
}

std::string DateHeader() {
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_gmtoff is in seconds east of UTC. The sign is taken off before the split, since / and %
  // would both give negative parts: -12600 seconds is -210 minutes, printed as "-0330".
  long offset = local.tm_gmtoff / 60;
  char sign = offset < 0 ? '-' : '+';
  if (offset < 0) offset = -offset;
  char text[64];
  std::snprintf(text, sizeof text, "Date: %s, %d %s %04d %02d:%02d:%02d %c%02ld%02ld\r\n",
                kDays[local.tm_wday], local.tm_mday, kMonths[local.tm_mon], local.tm_year + 1900,
                local.tm_hour, local.tm_min, local.tm_sec, sign, offset / 60, offset % 60);
  return text;
}

// The time in hex and 64 random bits tell messages apart, the host name follows. At its longest
// the line takes 13 + 16 + 1 + 16 + 1 + 255 + 3 = 305 characters, which fits text[320] with its
// NUL.
std::string MessageIdHeader() {
  char host[256] = {};
  if (::gethostname(host, sizeof host - 1) != 0 || host[0] == '\0')
    std::snprintf(host, sizeof host, "localhost");
  for (char* p = host; *p != '\0'; ++p) {
    if (!IsAsciiAlnum(*p) && *p != '-' && *p != '.') *p = '-';
  }
  std::random_device random;
  char text[320];
  std::snprintf(text, sizeof text, "Message-ID: <%lx.%08x%08x@%s>\r\n",
                static_cast<long>(std::time(nullptr)), random(), random(), host);
  return text;
}

std::string TrimBlanks(std::string_view text) {
  size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string_view::npos) return "";
  size_t end = text.find_last_not_of(" \t");
  return std::string(text.substr(begin, end - begin + 1));
}

}  // namespace

// A line break or angle bracket would let an address rewrite the SMTP envelope or the
// headers; a comma would smuggle in a second address.
std::string CheckedAddress(std::string_view raw, const char* role) {
  std::string address = TrimBlanks(raw);
  // The length 7 is given because the set holds a NUL: read as a C string it would end after
  // "\r\n" and leave "<>,;" unchecked.
  bool bad = address.empty() ||
             address.find_first_of(std::string_view("\r\n\0<>,;", 7)) != std::string::npos;
  if (bad) {
    throw MailError(std::string("Mail not sent: bad ") + role + " address \"" + Printable(raw) +
                    "\"");
  }
  return address;
}

namespace {

// The entries of a ";" list that are not blank, as they stand.
std::vector<std::string_view> ListedAddresses(std::string_view addresses) {
  std::vector<std::string_view> list;
  size_t start = 0;
  // start may equal the size: that round takes the empty piece behind a closing ";", and the next
  // start, size + 1, ends the loop. The pieces are views into `addresses` and must not outlive it.
  while (start <= addresses.size()) {
    size_t end = addresses.find(';', start);
    if (end == std::string_view::npos) end = addresses.size();
    std::string_view piece = addresses.substr(start, end - start);
    if (!TrimBlanks(piece).empty()) list.push_back(piece);
    start = end + 1;
  }
  return list;
}

}  // namespace

// ListedAddresses has dropped the blank entries, so "a;;b" gives two recipients and ";;" none,
// which throws. One bad entry refuses the whole list.
std::vector<std::string> CheckedRecipients(std::string_view to) {
  std::vector<std::string> list;
  for (std::string_view piece : ListedAddresses(to)) list.push_back(CheckedAddress(piece, "recipient"));
  if (list.empty()) throw MailError("Mail not sent: no recipient address");
  return list;
}

std::string FirstListedAddress(std::string_view addresses) {
  std::vector<std::string_view> list = ListedAddresses(addresses);
  return list.empty() ? std::string() : TrimBlanks(list.front());
}

namespace {

// Borrows the message. offset must not pass data->size(), or the subtraction in ReadUpload would
// wrap around.
struct Upload {
  const std::string* data;
  size_t offset = 0;
};

// Hands out the next piece and moves offset on; the answer 0 tells libcurl there is no more. A
// 20000-byte message read through a 16384-byte buffer goes out as 16384 and 3616 bytes.
size_t ReadUpload(char* buffer, size_t size, size_t count, void* user) {
  auto* upload = static_cast<Upload*>(user);
  size_t n = std::min(size * count, upload->data->size() - upload->offset);
  std::copy_n(upload->data->data() + upload->offset, n, buffer);
  upload->offset += n;
  return n;
}

// Cuts the wait for the answer to QUIT short. libcurl says QUIT when it closes the session, after
// a reply that timed out too, and waits a whole reply timeout for its answer, which a relay that
// went silent never gives: the message is accepted or refused by then, so that answer changes
// nothing. Once QUIT is out, a progress call after kQuitGrace ends the wait (libcurl makes one
// about every second while it waits).
class QuitWatch {
 public:
  explicit QuitWatch(CURL* curl) {
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);  // feeds OnDebug alone: nothing is printed
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, OnDebug);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, this);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
    // The session is closed inside curl_easy_perform, where these callbacks still run.
    curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
  }

 private:
  static constexpr std::chrono::milliseconds kQuitGrace{500};  // a relay that answers does so by then

  static int OnDebug(CURL*, curl_infotype type, char* data, size_t size, void* user) {
    auto* watch = static_cast<QuitWatch*>(user);
    // Commands arrive as CURLINFO_HEADER_OUT and message text as CURLINFO_DATA_OUT, so a body line
    // beginning with QUIT does not start the clock. data has no closing NUL, hence the sized view.
    if (type == CURLINFO_HEADER_OUT && std::string_view(data, size).starts_with("QUIT"))
      watch->quit_sent_ = std::chrono::steady_clock::now();
    return 0;
  }

  static int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // Until QUIT is out quit_sent_ is empty and the answer is 0, so a slow transfer of the message
    // is not cut off here. A nonzero answer makes libcurl give up.
    const auto& sent = static_cast<QuitWatch*>(user)->quit_sent_;
    return sent && std::chrono::steady_clock::now() - *sent >= kQuitGrace ? 1 : 0;
  }

  std::optional<std::chrono::steady_clock::time_point> quit_sent_;
};

struct CurlDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

}  // namespace

NewMail::NewMail(MailRelay relay) : relay_(std::move(relay)) {}

// The setters copy their text, so the caller's buffer may go at once; its content is not checked
// before Send().
void NewMail::From(std::string_view address) { from_ = std::string(address); }
void NewMail::To(std::string_view addresses) { to_ = std::string(addresses); }
void NewMail::Subject(std::string_view text) { subject_ = std::string(text); }
void NewMail::Body(std::string_view text) { body_ = std::string(text); }

void NewMail::BodyFormat(int format) {
  if (format != kBodyFormatText) {
    throw MailError("Mail body format " + std::to_string(format) + " is not supported (text only)");
  }
}

void NewMail::Send() {
  std::string from = CheckedAddress(from_, "sender");
  std::vector<std::string> recipients = CheckedRecipients(to_);
  if (detail::HasLineBreakOrNul(subject_)) {
    throw MailError("Mail not sent: the subject holds a line break or NUL");
  }
  std::string host = detail::UrlHost(relay_.server);
  if (host.empty() || relay_.port < 1 || relay_.port > 65535) {
    throw MailError("Mail not sent: bad mail relay \"" + Printable(relay_.server) + "\" port " +
                    std::to_string(relay_.port));
  }
  std::string where = host + ":" + std::to_string(relay_.port);

  std::string to_header;
  for (const std::string& r : recipients) to_header += (to_header.empty() ? "" : ", ") + r;
  // Each header helper ends its own line, and the lone CRLF before the body closes the header
  // block: a header added after it would be read as text.
  std::string message = DateHeader() + "From: " + from + "\r\nTo: " + to_header + "\r\n" +
                        SubjectHeader(subject_) + MessageIdHeader() +
                        "MIME-Version: 1.0\r\n"
                        "Content-Type: text/plain; charset=UTF-8\r\n"
                        "Content-Transfer-Encoding: 8bit\r\n"
                        "\r\n" +
                        BodyText(body_);

  detail::InitCurl();
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (curl == nullptr) throw MailError("Mail not sent: cannot start an SMTP session");
  std::unique_ptr<curl_slist, SlistDeleter> rcpt;
  for (const std::string& r : recipients) {
    // curl_slist_append hands back the head of the list. Ownership is released first, or reset()
    // would free the very list it is being given.
    rcpt.reset(curl_slist_append(rcpt.release(), r.c_str()));
  }
  Upload upload{&message};
  std::string url = "smtp://" + where;
  detail::SetCommonOptions(curl.get(), "smtp");
  curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_MAIL_FROM, from.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_MAIL_RCPT, rcpt.get());
  curl_easy_setopt(curl.get(), CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_READFUNCTION, ReadUpload);
  curl_easy_setopt(curl.get(), CURLOPT_READDATA, &upload);
  curl_easy_setopt(curl.get(), CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(message.size()));
  // Made after SetCommonOptions, so that its debug and progress options are the last ones set.
  // libcurl holds its address, so it has to stay in scope through the transfer.
  QuitWatch quit(curl.get());
  CURLcode rc = curl_easy_perform(curl.get());
  if (rc != CURLE_OK) {
    throw MailError(
        detail::CurlErrorText("Mail not sent through the relay " + where, curl.get(), rc));
  }
}

}  // namespace nw::transfer
