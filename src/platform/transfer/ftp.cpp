#include "platform/transfer/ftp.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "automation/convert.h"
#include "automation/encoding.h"
#include "automation/errno_text.h"
#include "automation/temporary_name.h"
#include "platform/transfer/curl_support.h"

namespace nw::transfer {
namespace {

using detail::CurlErrorText;
using detail::HasLineBreakOrNul;

thread_local std::string t_last_error;
thread_local bool t_list_refused = false;  // what FtpListRefused answers

bool Fail(std::string text) {
  t_last_error = std::move(text);
  return false;
}

bool Succeed() {
  t_last_error.clear();
  return true;
}

std::string Quoted(std::string_view text) { return "\"" + Printable(text) + "\""; }

// A local (Linux, UTF-8) name in a message, which is the component's text.
std::string LocalQuoted(std::string_view local) { return Quoted(Utf8ToCp1252(local)); }

// One logged-in FTP session; its mutex keeps two threads off the same easy handle.
struct Connection {
  Connection() = default;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() { Close(); }

  void Close() {
    if (curl != nullptr) curl_easy_cleanup(curl);  // sends QUIT
    curl = nullptr;
    std::fill(password.begin(), password.end(), '\0');
  }

  std::mutex mu;
  CURL* curl = nullptr;  // null once closed
  std::string base_url;  // "ftp://host:port/"
  std::string where;     // "host:port", for error texts
  std::string user;
  std::string password;
  std::shared_ptr<FtpBudget> budget;  // null: each request waits its own limits
};

// Process-wide table of the handles given out; an Internet handle lists its connections.
class HandleTable {
 public:
  InternetHandle AddInternet() {
    std::lock_guard<std::mutex> lock(mu_);
    InternetHandle h = NewHandleLocked();
    internets_[h];
    return h;
  }

  InternetHandle AddConnection(InternetHandle parent, std::shared_ptr<Connection> connection) {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = internets_.find(parent);
    if (it == internets_.end()) return 0;
    InternetHandle h = NewHandleLocked();
    it->second.push_back(h);
    connections_[h] = std::move(connection);
    return h;
  }

  std::shared_ptr<Connection> FindConnection(InternetHandle h) {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = connections_.find(h);
    return it == connections_.end() ? nullptr : it->second;
  }

  // Removes `h` (and, for an Internet handle, its connections); false when unknown.
  bool Remove(InternetHandle h, std::vector<std::shared_ptr<Connection>>* closed) {
    std::lock_guard<std::mutex> lock(mu_);
    if (auto it = internets_.find(h); it != internets_.end()) {
      for (InternetHandle child : it->second) TakeConnectionLocked(child, closed);
      internets_.erase(it);
      return true;
    }
    return TakeConnectionLocked(h, closed);
  }

 private:
  bool TakeConnectionLocked(InternetHandle h, std::vector<std::shared_ptr<Connection>>* closed) {
    auto it = connections_.find(h);
    if (it == connections_.end()) return false;
    closed->push_back(std::move(it->second));
    connections_.erase(it);
    return true;
  }

  InternetHandle NewHandleLocked() {
    do {
      ++next_;
    } while (next_ == 0 || internets_.count(next_) != 0 || connections_.count(next_) != 0);
    return next_;
  }

  std::mutex mu_;
  InternetHandle next_ = 0;
  std::map<InternetHandle, std::vector<InternetHandle>> internets_;
  std::map<InternetHandle, std::shared_ptr<Connection>> connections_;
};

HandleTable& Handles() {
  static HandleTable* table = new HandleTable();  // never destroyed: no exit-order issues
  return *table;
}

// A remote name split into folders and file; "." and ".." are refused so a name cannot
// climb out of the folder it was built under.
struct RemotePath {
  bool absolute = false;
  std::vector<std::string> segments;
};

std::optional<RemotePath> ParseRemote(std::string_view name, std::string* error) {
  if (HasLineBreakOrNul(name)) {
    *error = "remote name " + Quoted(name) + " holds a line break or NUL";
    return std::nullopt;
  }
  RemotePath path;
  path.absolute = !name.empty() && (name[0] == '\\' || name[0] == '/');
  std::string segment;
  auto flush = [&] {
    if (!segment.empty()) path.segments.push_back(segment);
    segment.clear();
  };
  for (char c : name) {
    if (c == '\\' || c == '/') {
      flush();
    } else {
      segment += c;
    }
  }
  flush();
  if (path.segments.empty()) {
    *error = "remote name " + Quoted(name) + " is empty";
    return std::nullopt;
  }
  for (const std::string& s : path.segments) {
    if (s == "." || s == "..") {
      *error = "remote name " + Quoted(name) + " holds a \".\" or \"..\" folder";
      return std::nullopt;
    }
  }
  return path;
}

// The path as the server's commands take it.
std::string ServerPath(const RemotePath& path) {
  std::string text = path.absolute ? "/" : "";
  for (size_t i = 0; i < path.segments.size(); ++i) {
    if (i > 0) text += '/';
    text += path.segments[i];
  }
  return text;
}

// The URL of the path; "%2F" makes libcurl start from the server's root.
std::string PathUrl(const Connection& c, const RemotePath& path) {
  std::string url = c.base_url + (path.absolute ? "%2F" : "");
  for (size_t i = 0; i < path.segments.size(); ++i) {
    if (i > 0) url += '/';
    const std::string& s = path.segments[i];
    char* escaped = curl_easy_escape(c.curl, s.data(), static_cast<int>(s.size()));
    url += escaped;
    curl_free(escaped);
  }
  return url;
}

// The connection behind `h`, locked and still open; null (with the reason set) otherwise.
std::shared_ptr<Connection> OpenConnection(InternetHandle h, std::unique_lock<std::mutex>* lock) {
  std::shared_ptr<Connection> c = Handles().FindConnection(h);
  if (c == nullptr) {
    Fail("FTP connection handle " + std::to_string(h) + " is not open");
    return nullptr;
  }
  *lock = std::unique_lock<std::mutex>(c->mu);
  if (c->curl == nullptr) {
    Fail("FTP connection handle " + std::to_string(h) + " is not open");
    return nullptr;
  }
  return c;
}

// Every request starts from clean options on the same easy handle, which keeps the
// logged-in control connection between requests.
void PrepareRequest(Connection& c, const std::string& url) {
  curl_easy_reset(c.curl);
  detail::SetCommonOptions(c.curl, "ftp");
  curl_easy_setopt(c.curl, CURLOPT_URL, url.c_str());
  if (!c.user.empty()) {
    curl_easy_setopt(c.curl, CURLOPT_USERNAME, c.user.c_str());
    curl_easy_setopt(c.curl, CURLOPT_PASSWORD, c.password.c_str());
  }
  curl_easy_setopt(c.curl, CURLOPT_FTPPORT, "-");  // active mode from the control address
  curl_easy_setopt(c.curl, CURLOPT_ACCEPTTIMEOUT_MS, detail::kConnectTimeoutSeconds * 1000);
  curl_easy_setopt(c.curl, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_NOCWD));
}

// Whether a failure means the server could not be reached or did not answer in time.
bool IsSilence(CURLcode rc) {
  switch (rc) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
      return true;
    default:
      return false;
  }
}

enum class Request { kCommand, kTransfer };

// A transfer's wait before its data moves, bounded by what its budget has left (checked by
// libcurl's progress calls, about once a second while nothing moves).
struct SilenceBound {
  std::chrono::steady_clock::time_point start;
  std::chrono::milliseconds left;
  bool over = false;
};

int EndLongSilence(void* user, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded) {
  auto* bound = static_cast<SilenceBound*>(user);
  if (downloaded > 0 || uploaded > 0) return 0;
  bound->over = std::chrono::steady_clock::now() - bound->start >= bound->left;
  return bound->over ? 1 : 0;
}

// Runs the request prepared on c within its budget, if it has one; on failure *error says
// what failed (`what`, e.g. "FTP delete of \"x\" on host:port") and why.
CURLcode Perform(Connection& c, Request kind, const std::string& what, std::string* error) {
  FtpBudget* budget = c.budget.get();
  const auto start = std::chrono::steady_clock::now();
  SilenceBound silence{start, std::chrono::milliseconds(0)};
  if (budget != nullptr) {
    if (const std::string why = budget->stopped(); !why.empty()) {
      *error = what + " not tried: " + why;
      return CURLE_OPERATION_TIMEDOUT;
    }
    const long left = static_cast<long>(budget->left().count());
    if (kind == Request::kCommand) {
      detail::BoundWaits(c.curl, left);
      curl_easy_setopt(c.curl, CURLOPT_TIMEOUT_MS, left);
    } else {
      // The budget charges only silence: a transfer's stall and the reply after its last byte
      // wait the stall limit, however little is left.
      detail::BoundTransferWaits(c.curl, left);
      silence.left = budget->left();
      curl_easy_setopt(c.curl, CURLOPT_NOPROGRESS, 0L);
      curl_easy_setopt(c.curl, CURLOPT_XFERINFOFUNCTION, EndLongSilence);
      curl_easy_setopt(c.curl, CURLOPT_XFERINFODATA, &silence);
    }
  }
  CURLcode rc = curl_easy_perform(c.curl);
  if (silence.over) rc = CURLE_OPERATION_TIMEDOUT;  // as a reply given up
  if (rc != CURLE_OK) *error = CurlErrorText(what + " failed", c.curl, rc);
  if (budget == nullptr) return rc;
  curl_off_t up = 0, down = 0;
  curl_easy_getinfo(c.curl, CURLINFO_SIZE_UPLOAD_T, &up);
  curl_easy_getinfo(c.curl, CURLINFO_SIZE_DOWNLOAD_T, &down);
  const bool moved = kind == Request::kTransfer && (up > 0 || down > 0);
  if (moved) {
    curl_off_t before = 0;  // microseconds until the data began to move
    curl_easy_getinfo(c.curl, CURLINFO_PRETRANSFER_TIME_T, &before);
    budget->Spend(std::chrono::milliseconds(before / 1000));
  } else {
    budget->Spend(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start));
  }
  if (rc != CURLE_OK && !moved && IsSilence(rc)) budget->Stop(*error);
  return rc;
}

bool CheckLocalName(std::string_view local, std::string* error) {
  if (local.empty() || HasLineBreakOrNul(local)) {
    *error = "local name " + LocalQuoted(local) + " is empty or holds a line break or NUL";
    return false;
  }
  return true;
}

bool CheckTransferFlags(std::uint32_t flags, std::string* error) {
  if (flags != kTransferBinary) {
    *error = "transfer flags " + std::to_string(flags) + " are not supported (binary only)";
    return false;
  }
  return true;
}

struct FileSink {
  int fd;
  std::int64_t most = -1;  // bytes the fetch takes at most; -1 for no bound
  bool (*stop)() = nullptr;
  std::int64_t written = 0;
  int error = 0;
  bool over = false;
  bool stopped = false;
};

size_t WriteToFile(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<FileSink*>(user);
  size_t total = size * count;
  if (sink->stop != nullptr && sink->stop()) {
    sink->stopped = true;
    return 0;  // makes libcurl stop with a write error
  }
  if (sink->most >= 0 && sink->written + static_cast<std::int64_t>(total) > sink->most) {
    sink->over = true;
    return 0;  // makes libcurl stop with a write error
  }
  sink->written += static_cast<std::int64_t>(total);
  for (size_t done = 0; done < total;) {
    ssize_t n = ::write(sink->fd, data + done, total - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      sink->error = errno;
      return 0;  // makes libcurl stop with a write error
    }
    done += static_cast<size_t>(n);
  }
  return total;
}


// Where a fetch into `local` is written first: local & ".part", or, where that would pass the
// bytes a folder entry's name may hold, a fresh ".part-PID-N" in its folder. A local name is
// the host's: only "/" parts it.
std::string PartName(const std::string& local) {
  if (FitsBeside(local, ".part", "/")) return local + ".part";
  static std::atomic<unsigned> next{0};
  return TemporaryName(local, ".part", "/") + "-" + std::to_string(::getpid()) + "-" + std::to_string(++next);
}

void SyncFolderOf(const std::string& file) {
  size_t slash = file.rfind('/');
  std::string folder =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : file.substr(0, slash));
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

}  // namespace

InternetHandle InternetOpen(std::string_view agent, std::uint32_t access_type,
                            std::string_view proxy, std::string_view proxy_bypass,
                            std::uint32_t flags) {
  if (access_type != kOpenTypeDirect || !proxy.empty() || !proxy_bypass.empty() || flags != 0) {
    Fail("only direct Internet access without a proxy is supported");
    return 0;
  }
  detail::InitCurl();
  Succeed();
  return Handles().AddInternet();
}

InternetHandle InternetConnect(InternetHandle internet, std::string_view server, int port,
                               std::string_view user, std::string_view password,
                               std::uint32_t service, std::uint32_t flags, std::uintptr_t context) {
  if (service != kServiceFtp || flags != kConnectActive) {
    Fail("only FTP in active mode is supported");
    return 0;
  }
  if (port < 0 || port > 65535) {
    Fail("FTP port " + std::to_string(port) + " is outside 1 to 65535");
    return 0;
  }
  std::string host = detail::UrlHost(server);
  if (host.empty()) {
    Fail("FTP server name " + Quoted(server) + " is not a host name or address");
    return 0;
  }
  if (HasLineBreakOrNul(user) || HasLineBreakOrNul(password)) {
    Fail("FTP user name or password holds a line break or NUL");
    return 0;
  }
  auto c = std::make_shared<Connection>();
  c->curl = curl_easy_init();
  if (c->curl == nullptr) {
    Fail("cannot start an FTP session");
    return 0;
  }
  c->where = host + ":" + std::to_string(port == 0 ? kDefaultFtpPort : port);
  c->base_url = "ftp://" + c->where + "/";
  c->user = std::string(user);
  c->password = std::string(password);
  InternetHandle h = Handles().AddConnection(internet, c);
  if (h == 0) {
    Fail("Internet handle " + std::to_string(internet) + " is not open");
    return 0;
  }
  Succeed();
  return h;
}

namespace {

// Runs FTP commands on the control connection alone (no transfer); the names in them were
// checked for line breaks by ParseRemote.
bool RunCommands(Connection& c, const std::vector<std::string>& commands, const std::string& what) {
  curl_slist* quote = nullptr;
  for (const std::string& command : commands) quote = curl_slist_append(quote, command.c_str());
  PrepareRequest(c, c.base_url);
  curl_easy_setopt(c.curl, CURLOPT_NOBODY, 1L);
  curl_easy_setopt(c.curl, CURLOPT_QUOTE, quote);
  std::string error;
  CURLcode rc = Perform(c, Request::kCommand, what + " on " + c.where, &error);
  curl_easy_setopt(c.curl, CURLOPT_QUOTE, nullptr);
  curl_slist_free_all(quote);
  if (rc != CURLE_OK) return Fail(error);
  return Succeed();
}

size_t AppendToString(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

// A listing read into memory, up to kListingLimitBytes.
struct ListingSink {
  std::string* text;
  bool over = false;
};

size_t AppendToListing(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<ListingSink*>(user);
  if (sink->text->size() + size * count > kListingLimitBytes) {
    sink->over = true;
    return 0;  // makes libcurl stop with a write error
  }
  sink->text->append(data, size * count);
  return size * count;
}

// The listing of a folder: NLST when `command` is null (the names only), else that command.
bool ReadListing(Connection& c, const RemotePath& path, const char* command, std::string* listing) {
  PrepareRequest(c, PathUrl(c, path) + "/");
  if (command == nullptr) curl_easy_setopt(c.curl, CURLOPT_DIRLISTONLY, 1L);
  if (command != nullptr) curl_easy_setopt(c.curl, CURLOPT_CUSTOMREQUEST, command);
  ListingSink sink{listing};
  curl_easy_setopt(c.curl, CURLOPT_WRITEFUNCTION, AppendToListing);
  curl_easy_setopt(c.curl, CURLOPT_WRITEDATA, &sink);
  std::string error;
  const std::string what =
      std::string("FTP ") + (command ? command : "list") + " of " + Quoted(ServerPath(path)) + " on " + c.where;
  const CURLcode rc = Perform(c, Request::kCommand, what, &error);
  long reply = 0;
  curl_easy_getinfo(c.curl, CURLINFO_RESPONSE_CODE, &reply);
  t_list_refused = rc == CURLE_FTP_COULDNT_RETR_FILE || rc == CURLE_REMOTE_FILE_NOT_FOUND ||
                   rc == CURLE_REMOTE_ACCESS_DENIED;
  if (sink.over) return Fail(what + " failed: the listing passes " + std::to_string(kListingLimitBytes) + " bytes");
  if (rc != CURLE_OK) return Fail(error);
  // libcurl takes a 450 to a listing for "no files"; servers also give it for a listing they
  // will not make now.
  if (reply == 450) {
    t_list_refused = true;
    return Fail(what + " refused: the server answered 450");
  }
  return Succeed();
}

// The non-empty lines of a listing, without their line ends.
std::vector<std::string> Lines(const std::string& listing) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < listing.size()) {
    size_t end = listing.find('\n', start);
    if (end == std::string::npos) end = listing.size();
    std::string line = listing.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

std::optional<std::int64_t> Digits(std::string_view text) {
  if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string_view::npos)
    return std::nullopt;
  return std::stoll(std::string(text));
}

// An MLSD line: "fact=value;fact=value; name"; a folder's answers nullopt.
std::optional<RemoteFile> MachineListed(const std::string& line) {
  const size_t blank = line.find(' ');
  if (blank == std::string::npos) return std::nullopt;
  RemoteFile file{line.substr(blank + 1), -1};
  std::string_view facts(line.data(), blank);
  while (!facts.empty()) {
    const size_t end = std::min(facts.find(';'), facts.size());
    const std::string fact = UCase(std::string(facts.substr(0, end)));
    if (fact.rfind("TYPE=", 0) == 0 && fact != "TYPE=FILE") return std::nullopt;
    if (fact.rfind("SIZE=", 0) == 0) file.size = Digits(std::string_view(fact).substr(5)).value_or(-1);
    facts.remove_prefix(std::min(end + 1, facts.size()));
  }
  return file;
}

// Listing words are parted by blanks or tabs.
constexpr std::string_view kBlanks = " \t";

bool AllDigits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// "Dec", "dec", "DEC": an English month, as every server lists it whatever its locale.
bool IsMonth(std::string_view word) {
  static constexpr std::string_view kMonths = "janfebmaraprmayjunjulaugsepoctnovdec";
  if (word.size() != 3) return false;
  std::string lower(word);
  for (char& ch : lower)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  const size_t at = kMonths.find(lower);
  return at != std::string_view::npos && at % 3 == 0;
}

// "7:49", "07:49", "07:49:05", "07:49:05.123".
bool IsClock(std::string_view word) {
  const size_t colon = word.find(':');
  if (colon == std::string_view::npos || colon == 0 || colon > 2 || !AllDigits(word.substr(0, colon))) return false;
  std::string_view rest = word.substr(colon + 1);
  rest = rest.substr(0, rest.find('.'));
  return rest.size() == 2 ? AllDigits(rest) : rest.size() == 5 && rest[2] == ':' && AllDigits(rest.substr(0, 2)) &&
                                                  AllDigits(rest.substr(3));
}

// Digits parted by two dashes: "2026-12-18" (ISO) or "12-18-26" (DOS).
bool IsDashedDate(std::string_view word) {
  const size_t first = word.find('-');
  const size_t second = first == std::string_view::npos ? first : word.find('-', first + 1);
  return second != std::string_view::npos && AllDigits(word.substr(0, first)) &&
         AllDigits(word.substr(first + 1, second - first - 1)) && AllDigits(word.substr(second + 1));
}

// A Unix mode column: a type, nine permission letters, perhaps a "+", "." or "@" after them.
bool IsModeColumn(std::string_view word) {
  return word.size() >= 10 && word.size() <= 11 && std::string_view("-dlbcpsD").find(word[0]) != std::string_view::npos &&
         word.substr(1, 9).find_first_not_of("rwxsStTlL-") == std::string_view::npos;
}

}  // namespace

std::optional<RemoteFile> ListLineFile(const std::string& line) {
  std::vector<std::string_view> words;
  const std::string_view text(line);
  for (size_t at = text.find_first_not_of(kBlanks); at != std::string_view::npos;) {
    const size_t end = std::min(text.find_first_of(kBlanks, at), text.size());
    words.push_back(text.substr(at, end - at));
    at = text.find_first_not_of(kBlanks, end);
  }
  // The name: from the word after `last` to the end of the line.
  auto after = [&](size_t last) -> std::optional<std::string> {
    if (last + 1 >= words.size()) return std::nullopt;
    return line.substr(static_cast<size_t>(words[last + 1].data() - line.data()));
  };
  if (!words.empty() && IsModeColumn(words[0])) {
    // The date is the anchor: the size stands before it, the name after it.
    for (size_t i = 2; i + 1 < words.size(); ++i) {
      size_t last = 0;
      if (IsMonth(words[i]) && i + 2 < words.size() && words[i + 1].size() <= 2 && AllDigits(words[i + 1]) &&
          (IsClock(words[i + 2]) || (words[i + 2].size() == 4 && AllDigits(words[i + 2]))))
        last = i + 2;
      else if (IsDashedDate(words[i]) && IsClock(words[i + 1]))
        last = i + 1;
      if (last == 0) continue;
      std::optional<std::string> name = after(last);
      if (!name) break;
      if (words[0][0] != '-') return std::nullopt;  // a folder, link or device
      return RemoteFile{*name, Digits(words[i - 1]).value_or(-1)};
    }
    if (words[0][0] == 'd') return std::nullopt;
  } else if (words.size() >= 4 && IsDashedDate(words[0]) && IsClock(words[1].substr(0, words[1].find_first_of("AaPp")))) {
    if (words[2] == "<DIR>") return std::nullopt;
    if (std::optional<std::string> name = after(2)) return RemoteFile{*name, Digits(words[2]).value_or(-1)};
  }
  return RemoteFile{line, -1};
}

bool FtpCreateDirectory(InternetHandle connection, std::string_view directory) {
  std::string error;
  std::optional<RemotePath> path = ParseRemote(directory, &error);
  if (!path) return Fail("FTP create folder refused: " + error);
  std::unique_lock<std::mutex> lock;
  std::shared_ptr<Connection> c = OpenConnection(connection, &lock);
  if (c == nullptr) return false;

  // The name goes to the server raw in the command, hence the line-break check above.
  return RunCommands(*c, {"MKD " + ServerPath(*path)}, "FTP create folder " + Quoted(ServerPath(*path)));
}

bool FtpRenameFile(InternetHandle connection, std::string_view existing, std::string_view new_name) {
  std::string error;
  std::optional<RemotePath> from = ParseRemote(existing, &error);
  std::optional<RemotePath> to = from ? ParseRemote(new_name, &error) : std::nullopt;
  if (!from || !to) return Fail("FTP rename refused: " + error);
  std::unique_lock<std::mutex> lock;
  std::shared_ptr<Connection> c = OpenConnection(connection, &lock);
  if (c == nullptr) return false;
  return RunCommands(*c, {"RNFR " + ServerPath(*from), "RNTO " + ServerPath(*to)},
                     "FTP rename of " + Quoted(ServerPath(*from)) + " to " + Quoted(ServerPath(*to)));
}

bool FtpDeleteFile(InternetHandle connection, std::string_view remote_file) {
  std::string error;
  std::optional<RemotePath> path = ParseRemote(remote_file, &error);
  if (!path) return Fail("FTP delete refused: " + error);
  std::unique_lock<std::mutex> lock;
  std::shared_ptr<Connection> c = OpenConnection(connection, &lock);
  if (c == nullptr) return false;
  return RunCommands(*c, {"DELE " + ServerPath(*path)}, "FTP delete of " + Quoted(ServerPath(*path)));
}

std::int64_t FtpFileSize(InternetHandle connection, std::string_view remote_file) {
  std::string error;
  std::optional<RemotePath> path = ParseRemote(remote_file, &error);
  if (!path) {
    Fail("FTP size refused: " + error);
    return -1;
  }
  std::unique_lock<std::mutex> lock;
  std::shared_ptr<Connection> c = OpenConnection(connection, &lock);
  if (c == nullptr) return -1;
  std::string ignored;  // libcurl hands the size over as header lines too
  PrepareRequest(*c, PathUrl(*c, *path));
  curl_easy_setopt(c->curl, CURLOPT_NOBODY, 1L);
  curl_easy_setopt(c->curl, CURLOPT_WRITEFUNCTION, AppendToString);
  curl_easy_setopt(c->curl, CURLOPT_WRITEDATA, &ignored);
  CURLcode rc = Perform(*c, Request::kCommand,
                        "FTP size of " + Quoted(ServerPath(*path)) + " on " + c->where, &error);
  curl_off_t size = -1;
  if (rc == CURLE_OK) curl_easy_getinfo(c->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &size);
  if (rc != CURLE_OK) {
    Fail(error);
    return -1;
  }
  // libcurl passes over a SIZE reply other than 213 and 550 (a missing file) and goes on.
  if (size < 0) {
    Fail("FTP size of " + Quoted(ServerPath(*path)) + " on " + c->where + ": the server gives no size (SIZE)");
    return kSizeNotGiven;
  }
  Succeed();
  return static_cast<std::int64_t>(size);
}

namespace {

// The listing of the folder `directory`: its names (NLST), or with `sized` MLSD, or LIST from
// a server that refuses MLSD (*machine tells which).
bool ListFolder(InternetHandle connection, std::string_view directory, bool sized, std::string* listing,
                bool* machine) {
  t_list_refused = false;
  std::string error;
  std::optional<RemotePath> path = ParseRemote(directory, &error);
  if (!path) return Fail("FTP list refused: " + error);
  std::unique_lock<std::mutex> lock;
  std::shared_ptr<Connection> c = OpenConnection(connection, &lock);
  if (c == nullptr) return false;
  *machine = false;
  if (!sized) return ReadListing(*c, *path, nullptr, listing);
  if (ReadListing(*c, *path, "MLSD", listing)) return *machine = true;
  const std::string refused = t_last_error;
  long reply = 0;
  curl_easy_getinfo(c->curl, CURLINFO_RESPONSE_CODE, &reply);
  // Only a server that refuses the command is asked the other way; then LIST's own failure tells.
  listing->clear();
  if (reply != 500 && reply != 502) return Fail(refused);
  return ReadListing(*c, *path, "LIST", listing);
}

}  // namespace

bool FtpListFiles(InternetHandle connection, std::string_view directory, std::vector<RemoteFile>* files) {
  std::string listing;
  bool machine = false;
  if (!ListFolder(connection, directory, true, &listing, &machine)) return false;
  files->clear();
  for (const std::string& line : Lines(listing)) {
    std::optional<RemoteFile> file = machine ? MachineListed(line) : ListLineFile(line);
    if (file) files->push_back(*file);
  }
  return Succeed();
}

bool ListedAs(const RemoteFile& file, std::string_view name) {
  if (file.name == name) return true;
  const std::string_view line(file.name);
  return file.size < 0 && !name.empty() && line.size() > name.size() && line.ends_with(name) &&
         kBlanks.find(line[line.size() - name.size() - 1]) != std::string_view::npos;
}

bool FtpListNames(InternetHandle connection, std::string_view directory, std::vector<std::string>* names) {
  std::string listing;
  bool machine = false;
  if (!ListFolder(connection, directory, false, &listing, &machine)) return false;
  names->clear();
  for (std::string name : Lines(listing)) {
    if (size_t slash = name.rfind('/'); slash != std::string::npos) name.erase(0, slash + 1);
    if (!name.empty()) names->push_back(name);
  }
  return Succeed();
}

bool FtpPutFile(InternetHandle connection, std::string_view local_file,
                std::string_view remote_file, std::uint32_t flags, std::uintptr_t context) {
  std::string error;
  std::optional<RemotePath> path = ParseRemote(remote_file, &error);
  if (!path || !CheckLocalName(local_file, &error) || !CheckTransferFlags(flags, &error)) {
    return Fail("FTP put refused: " + error);
  }
  std::unique_lock<std::mutex> lock;
  std::shared_ptr<Connection> c = OpenConnection(connection, &lock);
  if (c == nullptr) return false;

  std::string local(local_file);
  FILE* in = std::fopen(local.c_str(), "rbe");
  if (in == nullptr) {
    return Fail("FTP put: cannot open local file " + LocalQuoted(local) + ": " + ErrnoText(errno));
  }
  struct stat st {};
  if (::fstat(::fileno(in), &st) != 0 || !S_ISREG(st.st_mode)) {
    std::fclose(in);
    return Fail("FTP put: local file " + LocalQuoted(local) + " is not a regular file");
  }
  PrepareRequest(*c, PathUrl(*c, *path));
  curl_easy_setopt(c->curl, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(c->curl, CURLOPT_READDATA, in);
  curl_easy_setopt(c->curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(st.st_size));
  CURLcode rc = Perform(*c, Request::kTransfer,
                        "FTP put of " + Quoted(ServerPath(*path)) + " to " + c->where, &error);
  std::fclose(in);
  if (rc != CURLE_OK) return Fail(error);
  return Succeed();
}

bool FtpGetFile(InternetHandle connection, std::string_view remote_file,
                std::string_view local_file, bool fail_if_exists, std::uint32_t attributes,
                std::uint32_t flags, std::uintptr_t context, std::int64_t most_bytes, bool (*stop)()) {
  std::string error;
  std::optional<RemotePath> path = ParseRemote(remote_file, &error);
  if (!path || !CheckLocalName(local_file, &error) || !CheckTransferFlags(flags, &error)) {
    return Fail("FTP get refused: " + error);
  }
  std::unique_lock<std::mutex> lock;
  std::shared_ptr<Connection> c = OpenConnection(connection, &lock);
  if (c == nullptr) return false;

  std::string local(local_file);
  struct stat st {};
  if (fail_if_exists && ::lstat(local.c_str(), &st) == 0) {
    return Fail("FTP get: local file " + LocalQuoted(local) + " already exists");
  }
  std::string temp = PartName(local);
  const bool fresh = temp != local + ".part";  // its own: no other fetch may share it
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | (fresh ? O_EXCL : O_TRUNC) | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) {
    return Fail("FTP get: cannot write " + Quoted(temp) + ": " + ErrnoText(errno));
  }
  FileSink sink{fd, most_bytes, stop};
  PrepareRequest(*c, PathUrl(*c, *path));
  curl_easy_setopt(c->curl, CURLOPT_WRITEFUNCTION, WriteToFile);
  curl_easy_setopt(c->curl, CURLOPT_WRITEDATA, &sink);
  const std::string what = "FTP get of " + Quoted(ServerPath(*path)) + " from " + c->where;
  CURLcode rc = Perform(*c, Request::kTransfer, what, &error);

  std::string failure;
  if (sink.over) {
    failure = what + " failed: the server sent more than " + std::to_string(most_bytes) + " bytes";
  } else if (sink.stopped) {
    failure = what + " stopped: the process is ending";
  } else if (rc != CURLE_OK) {
    failure = sink.error != 0 ? "FTP get: cannot write " + Quoted(temp) + ": " + ErrnoText(sink.error) : error;
  } else if (::fsync(fd) != 0) {  // write-through: the data is on disk before it replaces
    failure = "FTP get: cannot flush " + Quoted(temp) + ": " + ErrnoText(errno);
  }
  ::close(fd);
  if (failure.empty() && fail_if_exists) {
    // link() refuses an existing target, which is what fail_if_exists asks for.
    if (::link(temp.c_str(), local.c_str()) != 0) {
      failure = "FTP get: cannot create " + LocalQuoted(local) + ": " + ErrnoText(errno);
    }
  } else if (failure.empty() && ::rename(temp.c_str(), local.c_str()) == 0) {
    temp.clear();
  } else if (failure.empty()) {
    failure = "FTP get: cannot replace " + LocalQuoted(local) + ": " + ErrnoText(errno);
  }
  if (!temp.empty()) ::unlink(temp.c_str());
  if (!failure.empty()) return Fail(failure);
  SyncFolderOf(local);
  return Succeed();
}

FtpBudget::FtpBudget() : FtpBudget(std::chrono::seconds(detail::StallSeconds())) {}

std::string FtpBudget::stopped() const {
  if (!failure_.empty()) return "the server failed before in this call (" + failure_ + ")";
  if (left_.count() <= 0)
    return "the time allowed for the call's FTP work (" + std::to_string(allowance_.count() / 1000) + " s) is spent";
  return "";
}

void FtpBudget::Stop(std::string failure) {
  if (failure_.empty()) failure_ = std::move(failure);
}

bool FtpUseBudget(InternetHandle connection, std::shared_ptr<FtpBudget> budget) {
  std::unique_lock<std::mutex> lock;
  std::shared_ptr<Connection> c = OpenConnection(connection, &lock);
  if (c == nullptr) return false;
  c->budget = std::move(budget);
  return Succeed();
}

bool InternetCloseHandle(InternetHandle handle) {
  std::vector<std::shared_ptr<Connection>> closed;
  if (handle == 0 || !Handles().Remove(handle, &closed)) {
    return Fail("handle " + std::to_string(handle) + " is not open");
  }
  for (const std::shared_ptr<Connection>& c : closed) {
    std::lock_guard<std::mutex> lock(c->mu);  // waits for a transfer still running
    c->Close();
  }
  return Succeed();
}

std::string InternetLastError() { return t_last_error; }

bool FtpListRefused() { return t_list_refused; }

}  // namespace nw::transfer
