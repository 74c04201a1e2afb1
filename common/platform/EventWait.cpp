#include "common/platform/EventWait.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

namespace lecture {

bool RunEventsUntil(const std::function<bool()>& done, long boundMs) {
  QElapsedTimer waited;
  waited.start();
  QEventLoop loop;
  QTimer tick;
  // Wakes the loop even when nothing else happens, so that the bound is seen.
  QObject::connect(&tick, &QTimer::timeout, &loop, [] {});
  tick.start(10);
  while (!done()) {
    if (waited.elapsed() >= boundMs) return done();
    loop.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  return true;
}

}  // namespace lecture
