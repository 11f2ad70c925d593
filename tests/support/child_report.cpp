/*
 * Runs a function in a forked child and returns its text through a pipe, so that whatever the
 * function does to its process leaves the caller's untouched. Exceptions and abnormal ends come
 * back as text too.
 */
#include "support/child_report.h"

#include <sys/wait.h>
#include <unistd.h>

#include <exception>

namespace nw::test {

std::string ReportOfChild(const std::function<std::string()>& body) {
  int ends[2];
  if (::pipe(ends) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(ends[0]);
    ::close(ends[1]);
    return "no fork";
  }
  if (child == 0) {
    ::close(ends[0]);
    std::string report;
    try {
      report = body();
    } catch (const std::exception& e) {
      report = std::string("raised ") + e.what();
    } catch (...) {
      report = "raised";
    }
    const ssize_t written = ::write(ends[1], report.data(), report.size());
    ::_exit(written == static_cast<ssize_t>(report.size()) ? 0 : 1);
  }
  ::close(ends[1]);
  std::string report;
  char buf[4096];
  // Reads to the end before waiting: a child whose report overfills the pipe blocks in write until
  // someone reads, so waiting first could hang.
  for (ssize_t n; (n = ::read(ends[0], buf, sizeof buf)) > 0;) report.append(buf, static_cast<size_t>(n));
  ::close(ends[0]);
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return "child lost: " + report;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return "child ended with status " + std::to_string(status) + ": " + report;
  }
  return report;
}

}  // namespace nw::test
