#pragma once
#include <string>

namespace lecture {

// The length in seconds of the media at Url (a path or an address), 0 when it cannot be told within
// a few seconds. It blocks its caller while GStreamer looks at the media on threads of its own, and
// runs no event loop: a property read that asks for a length cannot have timers, layout passes or
// host calls run inside it.
double GstProbeMediaDuration(const std::string& Url);

}  // namespace lecture
