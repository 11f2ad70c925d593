/*
 * Recognises the two errno values for exhausted descriptors and raises an error naming the limit
 * reached; other values pass through.
 */
#include "automation/descriptors.h"

#include <cerrno>
#include <string>

#include "calvexinary/error.h"

namespace nw {

bool OutOfDescriptors(int err) { return err == EMFILE || err == ENFILE; }

std::string DescriptorShortage(int err) {
  // Every value but ENFILE gets the process text, so callers test err first.
  return err == ENFILE ? "Too many files: the system has run out of file descriptors"
                       : "Too many files: the process has run out of file descriptors";
}

void RaiseIfOutOfDescriptors(int err, std::string_view source) {
  if (OutOfDescriptors(err)) RaiseError(kErrTooManyFiles, source, DescriptorShortage(err));
}

}  // namespace nw
