#include "attachments/row_write_hook.h"

#include <utility>

namespace nw {

namespace {

std::function<void()>& Hook() {
  static std::function<void()> hook;
  return hook;
}

}  // namespace

void SetRowWriteHook(std::function<void()> hook) { Hook() = std::move(hook); }

void RunRowWriteHook() {
  if (Hook()) Hook()();
}

}  // namespace nw
