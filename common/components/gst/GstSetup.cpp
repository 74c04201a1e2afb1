/*
 * Runs gst_init and registers the script-command decoder once per process, through std::call_once.
 */
#include "common/components/gst/GstSetup.h"

#include <gst/gst.h>

#include <mutex>

#include "common/components/gst/KlvCue.h"

namespace lecture {

void EnsureGstreamer() {
  static std::once_flag once;
  std::call_once(once, [] {
    gst_init(nullptr, nullptr);
    RegisterKlvCueDecoder();
  });
}

}  // namespace lecture
