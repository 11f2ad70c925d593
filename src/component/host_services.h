#pragma once
// The module procedures of the component's environment: the trace, the component's folder,
// the settings file and the full-text error check.
#include <string>
#include <string_view>

#include "calvexinary/variant.h"

namespace nw {

// One line on the trace channel, unchanged.
void TraceMsg(std::string_view text);

// The component directory with a trailing backslash, as the product composes paths.
std::string GetAppPath();

// Examines the thread's full-text error record: a message goes to the event log and sets
// gintISYSError to 1, none sets it to 0; the record is then refilled with NULs.
void CheckISYSError();

// Where setupNW.ini is: the system directory, the component directory or its vestrolaNW
// folder, searched afresh on every call; names are found whatever their letter case. When
// none holds it, the last of them, and the miss is logged as an error.
std::string GetSetupIniPath();

// Whether the file exists (files only, no wildcards). Has a failure handler (" fsoFileExists ").
bool fsoFileExists(std::string_view path, Variant* strError = nullptr);

}  // namespace nw
