#pragma once
// A step that must run on every way out of a scope (a location switched back, a file or
// connection closed), failures included. What the step raises is dropped: the way out
// already carries the answer or the error that matters.
#include <utility>

namespace nw {

template <class F>
class OnExit {
 public:
  explicit OnExit(F step) : step_(std::move(step)) {}
  ~OnExit() {
    try {
      step_();
    } catch (...) {
    }
  }
  OnExit(const OnExit&) = delete;
  OnExit& operator=(const OnExit&) = delete;

 private:
  F step_;
};

}  // namespace nw
