#include "common/platform/UiWait.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace lecture {

void RunWhileProcessingMessages(IMessagePump& pump, const std::function<void()>& work) {
  std::mutex lock;
  std::condition_variable finished;
  bool done = false;
  std::exception_ptr workError;
  std::thread worker([&] {
    try {
      work();
    } catch (...) {
      workError = std::current_exception();
    }
    std::lock_guard guard(lock);
    done = true;
    finished.notify_all();
  });
  std::exception_ptr handlerError;
  for (;;) {
    if (!handlerError) {
      try {
        pump.ProcessMessages();
      } catch (...) {
        // The worker still uses this frame: it is waited for before the error goes on.
        handlerError = std::current_exception();
      }
    }
    std::unique_lock guard(lock);
    // Short enough that the window repaints and answers input smoothly.
    if (finished.wait_for(guard, std::chrono::milliseconds(10), [&] { return done; })) break;
  }
  worker.join();
  if (workError) std::rethrow_exception(workError);
  if (handlerError) std::rethrow_exception(handlerError);
}

std::string HttpGetWhileProcessingMessages(IMessagePump& pump, const std::string& url,
                                           const RHttpOptions& options) {
  std::string body;
  // The worker has copies: what runs meanwhile on this thread may change or free the originals.
  RunWhileProcessingMessages(pump, [&body, url, options] { body = HttpGet(url, options); });
  return body;
}

}  // namespace lecture
