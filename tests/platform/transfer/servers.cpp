/*
 * Runs a Python server script as a child process and ties its life to an object. Two pipes link
 * them: the child's stdout brings back one PORT line, and its stdin stays open until the parent
 * closes the other end. The constructor spawns, waits for the port and probes it with a
 * connection, and on failure it cleans up before it throws. Stopping closes the stdin pipe,
 * signals the child and reaps it. Mail comes back through files: the script gets a folder, and
 * numbered file pairs in it become ReceivedMail values whose text is parsed on request.
 */
#include "platform/transfer/servers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace nw::test {
namespace {

// Debian's interpreter: the first python3 on the PATH may not see Debian's packages.
constexpr char kPython[] = "/usr/bin/python3";
constexpr int kStartTimeoutMs = 20000;
constexpr auto kStopTimeout = std::chrono::seconds(3);

std::string ScriptPath(const char* name) { return std::string(NW_TEST_SERVERS_DIR) + "/" + name; }

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool Answers(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return ok;
}

// Reads the "PORT <n>" line the script prints once it listens; 0 when it never comes.
int ReadPort(int fd) {
  std::string line;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
  // The line may arrive in pieces, so they are gathered until a newline is seen.
  while (line.find('\n') == std::string::npos) {
    // The time left is worked out anew each round, so pieces and interrupted polls cannot stretch
    // the total wait.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return 0;
    pollfd p{fd, POLLIN, 0};
    int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return 0;
    char buffer[64];
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) return 0;  // the script died, its error is on stderr
    line.append(buffer, static_cast<size_t>(n));
  }
  int port = 0;
  // "PORT 40213" gives 40213; a line of another form gives 0, the same answer as a timeout.
  return std::sscanf(line.c_str(), "PORT %d", &port) == 1 ? port : 0;
}

}  // namespace

ServerProcess::ServerProcess(const std::string& script, const std::vector<std::string>& args) {
  int out[2];
  int in[2];
  // Close-on-exec keeps these ends out of other children. If a second server inherited the write
  // end of this one's stdin, closing it here would no longer give end of file.
  if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  if (::pipe2(in, O_CLOEXEC) != 0) {
    ::close(out[0]);
    ::close(out[1]);
    throw std::runtime_error("pipe failed");
  }
  std::vector<std::string> words = {kPython, ScriptPath(script.c_str())};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // argv points into words, so words must not change from here until the spawn.
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // dup2 clears close-on-exec on the copy, so the script keeps 0 and 1 while the original ends
  // vanish at exec. Its stderr is inherited.
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  // posix_spawn returns the error number itself, which is why rc and not errno goes to strerror.
  int rc = ::posix_spawn(&pid_, kPython, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  lifeline_ = in[1];
  if (rc != 0) {
    ::close(out[0]);
    ::close(lifeline_);
    throw std::runtime_error(std::string("cannot run ") + kPython + ": " + std::strerror(rc));
  }
  // The parent's copy of the write end is closed by now, so a script that dies gives end of file
  // at once instead of the full wait.
  port_ = ReadPort(out[0]);
  ::close(out[0]);
  if (port_ == 0 || !Answers(port_)) {
    // The destructor does not run when a constructor throws, so the child is stopped here.
    Stop();
    throw std::runtime_error("test server " + script +
                             " did not start; is its Debian package "
                             "(python3-pyftpdlib / python3-aiosmtpd) installed? See stderr.");
  }
}

ServerProcess::~ServerProcess() { Stop(); }

void ServerProcess::Stop() {
  if (lifeline_ >= 0) ::close(lifeline_);
  lifeline_ = -1;
  // Makes a second call harmless, and keeps kill from getting -1, which would signal every process
  // it may reach.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  auto deadline = std::chrono::steady_clock::now() + kStopTimeout;
  // Zero means still running. SIGTERM gets three seconds; SIGKILL cannot be ignored, so the wait
  // after it may block.
  while (::waitpid(pid_, nullptr, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  pid_ = -1;
}

// root_ is declared before process_: the folder exists before the script starts and is removed
// only after it has stopped.
FtpServer::FtpServer(const std::string& user, const std::string& password, const std::string& cut)
    : process_("ftp_server.py", {root_.path().string(), user, password, cut}) {}

SmtpServer::SmtpServer(const std::string& mode)
    : process_("smtp_server.py", {folder_.path().string(), mode}) {}

std::vector<ReceivedMail> SmtpServer::messages() const {
  std::vector<ReceivedMail> list;
  // Numbers start at 1, and the first missing .eml ends the list, so a message after a gap would
  // not be seen.
  for (int n = 1;; ++n) {
    std::filesystem::path base = folder_.path() / ("msg" + std::to_string(n));
    std::filesystem::path eml = base;
    eml += ".eml";
    if (!std::filesystem::exists(eml)) break;
    std::filesystem::path envelope = base;
    envelope += ".envelope";
    ReceivedMail mail;
    std::istringstream lines(ReadFile(envelope));
    // The first line of the envelope is the sender, each further line one recipient.
    std::getline(lines, mail.sender);
    for (std::string line; std::getline(lines, line);) mail.recipients.push_back(line);
    mail.content = ReadFile(eml);
    list.push_back(std::move(mail));
  }
  return list;
}

std::string ReceivedMail::header(const std::string& name) const {
  size_t end = content.find("\r\n\r\n");
  // Keeps the last header's own line end; without a blank line the whole content counts as
  // headers.
  std::string head = content.substr(0, end == std::string::npos ? content.size() : end + 2);
  std::string value;
  bool in_header = false;
  for (size_t at = 0; at < head.size();) {
    size_t eol = head.find("\r\n", at);
    if (eol == std::string::npos) eol = head.size();
    std::string line = head.substr(at, eol - at);
    at = eol + 2;
    if (!line.empty() && (line[0] == ' ' || line[0] == '\t')) {
      if (in_header) value += line;  // folded continuation
      continue;
    }
    // A line that is no continuation closes the header found, so a later one of the same name is
    // not read.
    if (in_header) break;
    // The colon must stand right after the name: "Subject" does not match "Subject-X: a".
    size_t colon = line.find(':');
    if (colon != std::string::npos && strncasecmp(line.c_str(), name.c_str(), name.size()) == 0 &&
        colon == name.size()) {
      in_header = true;
      value = line.substr(colon + 1);
      if (!value.empty() && value[0] == ' ') value.erase(0, 1);
    }
  }
  return value;
}

std::string ReceivedMail::body() const {
  size_t end = content.find("\r\n\r\n");
  return end == std::string::npos ? "" : content.substr(end + 4);
}

// The port left at 0 lets the kernel choose a free one, and getsockname reads back which.
int UnusedLoopbackPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

}  // namespace nw::test
