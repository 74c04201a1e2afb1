#pragma once
// Entry of the TovikProj component library.
#include <functional>

#include "common/com/ComServer.h"

namespace tovik {

lecture::TComServer& TovikProjServer();
// Runs just before a control is made (when the host's application object exists) while no
// component factory is installed: the library's own components come up there.
void SetControlCreationHook(std::function<void()> hook);

}  // namespace tovik
