#pragma once
// Test support: a body run in a forked child, for what cannot be undone in the test's own
// process (a stop of reads is one way and process-wide).
#include <functional>
#include <string>

namespace nw::test {

// Runs body in a forked child and answers the text it returned, sent back through a pipe. A
// body that throws answers "raised " and what(); a child that ends otherwise than with 0 puts
// "child ended with status N: " before its text.
std::string ReportOfChild(const std::function<std::string()>& body);

}  // namespace nw::test
