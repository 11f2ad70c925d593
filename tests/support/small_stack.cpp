/*
 * Runs the body on a pthread, whose attributes allow a chosen stack size, and waits for it.
 */
#include "support/small_stack.h"

#include <pthread.h>

#include <stdexcept>

namespace nw::test {
namespace {

void* Run(void* body) {
  (*static_cast<const std::function<void()>*>(body))();
  return nullptr;
}

}  // namespace

void RunOnSmallStack(const std::function<void()>& body, size_t stack_bytes) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, stack_bytes);
  pthread_t thread;
  int rc = pthread_create(&thread, &attr, Run, const_cast<std::function<void()>*>(&body));
  pthread_attr_destroy(&attr);
  if (rc != 0) throw std::runtime_error("cannot start a thread");
  // The thread works on the caller's body by address, so the call must not return earlier.
  pthread_join(thread, nullptr);
}

}  // namespace nw::test
