#pragma once
#include <string>

namespace lecture {

// Duration in seconds of the media at Url, found by playing it hidden and silent: waits up to
// 3000 ms for the engine to know it, running the event loop meanwhile (so timers and host calls may
// run inside). 0 when the media cannot be opened or tells no length in time.
double QtProbeMediaDuration(const std::string& Url);

}  // namespace lecture
