// The on-demand index and its time line arrive with the media transport; until then an on-demand
// session plays its media without screen resources.
#include "live/screen/LiveTimeline.h"

namespace tovik {

void OnDemandScreenStep(ISessionHost&) {}
void LoadOnDemandIndex(ISessionHost&, const std::string&) {}

}  // namespace tovik
