#pragma once
// The module procedures of the component's environment: the trace, the component's folder,
// the settings file and the full-text error check.
#include <string>
#include <string_view>

namespace nw {

// One line on the trace channel, unchanged.
void TraceMsg(std::string_view text);

// The component directory with a trailing backslash, as the product composes paths.
std::string GetAppPath();

}  // namespace nw
