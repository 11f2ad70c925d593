#pragma once
// The system's reason for an errno value, in the "C" locale's words: strerror speaks the
// host process's language (LC_MESSAGES), and an error text must read the same in any host.
#include <string>

namespace nw {

std::string ErrnoText(int err);

}  // namespace nw
