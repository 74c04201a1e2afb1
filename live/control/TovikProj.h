#pragma once
// Entry of the TovikProj component library.
#include "common/com/ComServer.h"

namespace tovik {

lecture::TComServer& TovikProjServer();

}  // namespace tovik
