/*
 * Holds one process-wide callback that callers run with a step's name; while none is set, a step
 * does nothing.
 */
#include "attachments/row_write_hook.h"

#include <utility>

namespace nw {

namespace {

std::function<void(std::string_view)>& Hook() {
  static std::function<void(std::string_view)> hook;
  return hook;
}

}  // namespace

void SetRowWriteHook(std::function<void(std::string_view step)> hook) { Hook() = std::move(hook); }

void RunRowWriteHook(std::string_view step) {
  if (Hook()) Hook()(step);
}

}  // namespace nw
