/*
 * Defines the viewer interface's identifier and maps a playing position to the index entry whose
 * stretch holds it.
 */
#include "common/com/ViewerControl.h"

#include <algorithm>

namespace lecture {

const IID IID_IViewerControl = GUID::FromString("666e40d5-ebef-4ea6-94a7-97b70a600381");

std::int32_t EntryAt(const std::vector<RViewerEntry>& entries, std::int32_t position) {
  auto after = std::upper_bound(entries.begin(), entries.end(), position,
                                [](std::int32_t p, const RViewerEntry& e) { return p < e.Time; });
  // With entries at 0, 5000 and 9000 ms, position 6000 makes upper_bound stop at index 2, so the
  // result is 1. An empty list or an earlier position gives -1.
  return static_cast<std::int32_t>(after - entries.begin()) - 1;
}

}  // namespace lecture
