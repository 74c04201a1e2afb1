#pragma once
// The KalvoraPlayer control library: its component server and the services its objects use.
#include <memory>

#include "common/com/ComServer.h"
#include "common/components/ComponentFactory.h"
#include "common/platform/MessageBox.h"
#include "common/platform/Scheduler.h"

namespace kalvora {

lecture::TComServer& KalvoraPlayerServer();

}  // namespace kalvora

// Hosts that bring their own scheduler and components (the tests do: virtual time and component
// fakes) hand them to the library before creating a control. Either may be null to keep what
// the library would use by itself: the Qt scheduler and the Qt components.
extern "C" __attribute__((visibility("default"))) void KalvoraPlayerUseServices(
    lecture::IScheduler* scheduler, std::shared_ptr<lecture::IComponentFactory>* components);
using TKalvoraPlayerUseServicesFn = void (*)(lecture::IScheduler*,
                                             std::shared_ptr<lecture::IComponentFactory>*);

// Message boxes of the library's controls go to box, which the host keeps (nullptr: to standard
// error, every question answered with its cautious button). Tests answer the questions of the
// marks tab and see its errors this way.
extern "C" __attribute__((visibility("default"))) void KalvoraPlayerUseMessageBox(lecture::IMessageBox* box);
using TKalvoraPlayerUseMessageBoxFn = void (*)(lecture::IMessageBox*);
