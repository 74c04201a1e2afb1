#pragma once
// The resource tree needs the duration of a video to know how long a stream ending in one lasts.
// The tree cannot depend on a media engine, so it asks through this seam; programs install the
// probe of the media engine, and until they do the answer is 0 at once.
#include <functional>
#include <string>

namespace lecture {

// Duration in seconds of the media at url; 0 when it cannot be told.
using TMediaDurationProbe = std::function<double(const std::string& url)>;

// An empty probe restores the default.
void SetMediaDurationProbe(TMediaDurationProbe probe);
double ProbeMediaDuration(const std::string& url);

}  // namespace lecture
