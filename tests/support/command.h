#pragma once
// Test support: a shell command run to its end, for the tests that drive the programs.
#include <string>

namespace nw::test {

// Runs cmd with the shell and answers its standard output; status gets its exit status.
std::string RunCommand(const std::string& cmd, int& status);

}  // namespace nw::test
