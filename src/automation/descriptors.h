#pragma once
// Running out of file descriptors, told apart from other reasons a file does not open: a
// process that leaks them would otherwise see "not found" or "no index" for files that exist.
#include <string>
#include <string_view>

namespace nw {

// Whether err (an errno value) says the process (EMFILE) or the system (ENFILE) has no file
// descriptor left.
bool OutOfDescriptors(int err);

// The description of that error: "Too many files: " and which of the two ran out.
std::string DescriptorShortage(int err);

// Raises error 67 (Too many files) with that description when err says descriptors ran out;
// otherwise returns.
void RaiseIfOutOfDescriptors(int err, std::string_view source = "");

}  // namespace nw
