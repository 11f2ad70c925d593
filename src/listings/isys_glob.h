#pragma once
// The path helpers and the error reporter of the full-text methods. Paths are product paths
// ("\" separators); relative ones are taken from the thread's current location, which
// SetLocation changes (the process's working directory never changes).
#include <cstdint>
#include <string>
#include <string_view>

#include "calvexinary/error.h"

namespace nw {

// Mode 0: path and file_name are both given, the folder exists and holds that file. Mode 16:
// path names an existing entry. Other modes test nothing (False). A final "\" of path is
// removed before the test; afterwards add_slash decides whether path ends with one.
bool CheckPath(std::string& path, std::string_view file_name, int16_t mode, bool add_slash);

// The drive letter and colon before the first ":" of path; "" when there is none.
std::string GetDrive(std::string_view path);

// Makes dir the thread's current location; False when dir is blank. Drives only mark
// absolute paths here, so drive may be empty. A folder that does not exist is reported
// (tag "ISYSGLOB - SetLocation") and answers False.
bool SetLocation(std::string_view drive, std::string_view dir);

// tag & "Quorvix NW error: " & number & " " & description, written to the event log as an
// error; returns that message.
std::string ReportISYSError(std::string_view tag, const ComError& e);
// The same for the failure being handled (call inside a catch block).
std::string ReportISYSError(std::string_view tag);

}  // namespace nw
