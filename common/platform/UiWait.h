#pragma once
// Work the UI thread has to wait for, done without freezing the window: the work runs on a thread of
// its own while the calling thread keeps processing its messages (timers, posted messages, paint and
// input), as the stop flow does while its loader threads finish. What runs meanwhile may call back
// into the waiting code's objects; callers check afterwards that what they work on still exists.
#include <functional>
#include <string>

#include "common/platform/HttpClient.h"
#include "common/platform/Scheduler.h"

namespace lecture {

// Runs work on another thread and returns when it is done, processing pump's messages meanwhile;
// an error that leaves work is thrown here. An error that leaves a message handler is thrown too,
// once work is done.
void RunWhileProcessingMessages(IMessagePump& pump, const std::function<void()>& work);

// HttpGet run that way.
std::string HttpGetWhileProcessingMessages(IMessagePump& pump, const std::string& url,
                                           const RHttpOptions& options = {});

}  // namespace lecture
