/*
 * Holds the installed probe in a function-local static. ProbeMediaDuration calls it, or answers 0
 * while it is empty.
 */
#include "common/components/MediaDuration.h"

namespace lecture {
namespace {
TMediaDurationProbe& Probe() {
  static TMediaDurationProbe probe;
  return probe;
}
}  // namespace

void SetMediaDurationProbe(TMediaDurationProbe probe) {
  Probe() = std::move(probe);
}

double ProbeMediaDuration(const std::string& url) {
  return Probe() ? Probe()(url) : 0.0;
}

}  // namespace lecture
