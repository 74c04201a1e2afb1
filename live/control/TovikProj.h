#pragma once
// Entry of the TovikProj component library.
#include <functional>

#include "common/com/ComServer.h"

namespace tovik {

lecture::TComServer& TovikProjServer();
// Runs once, just before the first control is made (when the host's application object exists).
void SetControlCreationHook(std::function<void()> hook);

}  // namespace tovik
