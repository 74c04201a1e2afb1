/*
 * Asks the GStreamer discoverer for the length of the media at a path or address, waiting at most
 * WaitNs, and returns it in seconds; 0 when the address yields no URI, no discoverer can be made,
 * or the length is unknown.
 */
#include "common/components/gst/GstMediaDuration.h"

#include <gst/pbutils/pbutils.h>

#include "common/components/gst/GstMediaEngine.h"
#include "common/components/gst/GstSetup.h"

namespace lecture {
namespace {
constexpr GstClockTime WaitNs = 3 * GST_SECOND;
}  // namespace

double GstProbeMediaDuration(const std::string& Url) {
  EnsureGstreamer();
  const std::string uri = TGstMediaEngine::UriOf(Url);
  if (uri.empty()) return 0;
  GError* error = nullptr;
  GstDiscoverer* discoverer = gst_discoverer_new(WaitNs, &error);
  if (!discoverer) {
    if (error) g_error_free(error);
    return 0;
  }
  double seconds = 0;
  // Info may come back for media that failed, so its result is checked before the duration is
  // read.
  if (GstDiscovererInfo* info = gst_discoverer_discover_uri(discoverer, uri.c_str(), &error)) {
    if (gst_discoverer_info_get_result(info) == GST_DISCOVERER_OK) {
      const GstClockTime duration = gst_discoverer_info_get_duration(info);
      // For example, a duration of 90,000,000,000 ns gives 90.0 seconds.
      if (GST_CLOCK_TIME_IS_VALID(duration)) seconds = static_cast<double>(duration) / GST_SECOND;
    }
    g_object_unref(info);
  }
  // Error is freed here once, whether discovery succeeded or not.
  if (error) g_error_free(error);
  g_object_unref(discoverer);
  return seconds;
}

}  // namespace lecture
