// The layout modes (video side, video only, screen only) come with the layout work; until then the
// form keeps its designed layout when they are asked for.
#include "live/control/TovikImpl.h"

namespace tovik {

void TTovik::ApplyVideoSide() {}
void TTovik::ShowVideoOnly() {}
void TTovik::ShowScreenOnly() {}

}  // namespace tovik
