#include "common/components/qt/QtMediaDuration.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include "common/components/qt/QtMediaEngine.h"

namespace lecture {
namespace {
constexpr qint64 WaitMs = 3000;
constexpr unsigned long StepMs = 10;
}  // namespace

double QtProbeMediaDuration(const std::string& Url) {
  TQtMediaEngine engine(nullptr);
  // Playing is only the way to learn the length; nobody should hear it.
  engine.SetMuted(true);
  engine.SetAutoStart(true);
  engine.Open(Url);
  QElapsedTimer waited;
  waited.start();
  double duration = engine.Duration();
  while (duration == 0 && waited.elapsed() < WaitMs) {
    QCoreApplication::processEvents();
    QThread::msleep(StepMs);
    duration = engine.Duration();
  }
  engine.Stop();
  return duration;
}

}  // namespace lecture
