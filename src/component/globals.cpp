/*
 * Builds one ThreadGlobals per thread at that thread's first call.
 */
#include "component/globals.h"

namespace nw {

ThreadGlobals& Globals() {
  thread_local ThreadGlobals globals;
  return globals;
}

}  // namespace nw
