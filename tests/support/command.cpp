/*
 * Reads the command's output through a pipe until it ends, and then waits for the shell to get its
 * exit status.
 */
#include "support/command.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>

namespace nw::test {

std::string RunCommand(const std::string& cmd, int& status) {
  std::string out;
  FILE* p = ::popen(cmd.c_str(), "r");
  std::array<char, 4096> buf;
  while (size_t n = std::fread(buf.data(), 1, buf.size(), p)) out.append(buf.data(), n);
  status = WEXITSTATUS(::pclose(p));
  return out;
}

}  // namespace nw::test
