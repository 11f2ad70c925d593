/*
 * Prepares folder paths, moves the thread's location and turns caught exceptions into logged
 * messages. CheckPath edits the caller's string in place, so the path it tested is also the one
 * used afterwards. Faults inside CheckPath and SetLocation go to ReportISYSError instead of
 * reaching the caller.
 */
#include "listings/isys_glob.h"

#include <exception>

#include "automation/convert.h"
#include "component/failure.h"
#include "platform/host/files.h"
#include "platform/host/location.h"

namespace nw {

namespace {

bool EndsWithBackslash(std::string_view path) {
  std::string trimmed = Trim(path);
  return !trimmed.empty() && trimmed.back() == '\\';
}

void DropFinalBackslash(std::string& path) {
  if (EndsWithBackslash(path)) path.pop_back();
}

}  // namespace

bool CheckPath(std::string& path, std::string_view file_name, int16_t mode, bool add_slash) {
  bool result = false;
  try {
    if (mode == 0 && !Trim(path).empty() && !Trim(file_name).empty()) {
      // The join below supplies its own separator: "C:\docs\" with "a.txt" is tested as
      // "C:\docs\a.txt".
      DropFinalBackslash(path);
      result = host::PathExists(path) && host::FileExists(path + "\\" + std::string(file_name));
    } else if (mode == 16 && !Trim(path).empty()) {
      DropFinalBackslash(path);
      result = host::PathExists(path);
    }
    // Runs for every mode and also after a failed test, so path can change although the answer is
    // False; an empty path with add_slash becomes "\".
    if (add_slash && !EndsWithBackslash(path)) path += '\\';
    if (!add_slash) DropFinalBackslash(path);
  } catch (...) {
    ReportISYSError("ISYSGLOB - CheckPath");
  }
  return result;
}

std::string GetDrive(std::string_view path) {
  const size_t colon = path.find(':');
  if (colon == std::string_view::npos || colon == 0) return "";
  // For "C:\isys" the colon is at 1, giving "C:"; a leading colon has no letter before it and
  // gives "".
  return std::string(path.substr(colon - 1, 2));
}

bool SetLocation(std::string_view drive, std::string_view dir) {
  try {
    if (Trim(dir).empty()) return false;
    host::ChangeLocation(dir);
    return true;
  } catch (...) {
    ReportISYSError("ISYSGLOB - SetLocation");
    return false;
  }
}

std::string ReportISYSError(std::string_view tag, const ComError& e) {
  std::string message(tag);
  message += kFullTextErrorPrefix;
  message += std::to_string(e.number()) + " " + e.description();
  return ReportFailureText(message, nullptr);
}

std::string ReportISYSError(std::string_view tag) { return ReportISYSError(tag, AsComError(std::current_exception())); }

}  // namespace nw
