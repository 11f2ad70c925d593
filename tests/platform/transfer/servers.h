#pragma once
// Real FTP and SMTP servers for tests, each a Debian python3 process on a free loopback
// port with its own temporary folder. A constructor returns once the server answers and
// throws when it cannot start (e.g. python3-pyftpdlib or python3-aiosmtpd is missing);
// the destructor stops the server and removes its folder.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace nw::test {

inline constexpr char kLoopbackHost[] = "127.0.0.1";

// A fresh folder under the system temp folder, removed with everything in it.
// A python server script, started and stopped; internal to the two servers below.
class ServerProcess {
 public:
  ServerProcess(const std::string& script, const std::vector<std::string>& args);
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;
  int port() const { return port_; }

 private:
  void Stop();

  pid_t pid_ = -1;
  int lifeline_ = -1;  // the server's stdin; it exits when this closes
  int port_ = 0;
};

// One virtual user whose home, the FTP root "/", is root(). A server made with cut "drop"
// closes the session after the first MiB of a transfer (either way); "stall" stops reading
// and writing there and waits; "short" ends a download there as if it were complete.
// "size500" or "size502" (alone or after a comma) answers every SIZE so, as a server without it
// ("size500" refuses MLSD too).
// "slow:SECONDS" answers RNFR, RNTO and DELE that late; "mute" accepts a session and never
// greets; "deaf" greets and never answers a command; "truncate:BYTES" keeps only the first
// BYTES of an upload and answers 226 all the same.
// "deaf:COMMAND" (e.g. "deaf:NLST", also after a comma) never answers that command;
// "late:COMMAND:SECONDS" answers it that late; "throttle:BYTES" reads uploads at BYTES a
// second; "list:FORM" refuses MLSD and gives LIST lines in FORM ("nogroup", "iso", "tab",
// "year", "dos", or "odd": a date no parser reads); "refuse:COMMAND:CODE" answers that command
// with CODE alone (e.g. "refuse:NLST:550"); "endless:COMMAND" (NLST, LIST, MLSD or RETR) answers
// it with data that never ends.
class FtpServer {
 public:
  FtpServer(const std::string& user, const std::string& password, const std::string& cut = "");
  int port() const { return process_.port(); }
  const std::filesystem::path& root() const { return root_.path(); }

 private:
  TempDir root_;
  ServerProcess process_;
};

struct ReceivedMail {
  std::string sender;                   // envelope MAIL FROM
  std::vector<std::string> recipients;  // envelope RCPT TO, in order
  std::string content;                  // headers and body as received, CRLF line ends
  std::string header(const std::string& name) const;  // first such header's value
  std::string body() const;                           // after the blank line
};

// A relay made with mode "silent:MAIL" or "silent:DATA" never answers that command (DATA: the
// message's end) nor any after it, QUIT included.
class SmtpServer {
 public:
  explicit SmtpServer(const std::string& mode = "");
  int port() const { return process_.port(); }
  // Messages accepted so far, in arrival order.
  std::vector<ReceivedMail> messages() const;

 private:
  TempDir folder_;
  ServerProcess process_;
};

// A loopback port on which nothing listens (bound once, then released).
int UnusedLoopbackPort();

}  // namespace nw::test
