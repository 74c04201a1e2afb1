/*
 * Runs an event handler so that an error it throws goes to the installed exception handler, else
 * to stderr, or out to the caller when the scheduler propagates unhandled errors.
 */
#include "common/platform/Scheduler.h"

#include <cstdio>
#include <exception>

namespace lecture {

void IScheduler::Dispatch(const std::function<void()>& fn) {
  std::string message;
  try {
    fn();
    return;
  } catch (const std::exception& e) {
    if (!FExceptionHandler && PropagatesUnhandled()) throw;
    message = e.what();
  } catch (...) {
    if (!FExceptionHandler && PropagatesUnhandled()) throw;
    message = "unknown error";
  }
  if (FExceptionHandler) {
    FExceptionHandler(message);
  } else {
    std::fprintf(stderr, "error: %s\n", message.c_str());
  }
}

}  // namespace lecture
