#include "common/platform/QtScheduler.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <QTimer>
#include <ctime>

namespace lecture {

namespace {

class TQtTimer : public ITimer {
 public:
  explicit TQtTimer(IScheduler& owner) {
    // Coarse timers may fire 5% late; the play clock wants resource starts on the millisecond.
    FTimer.setTimerType(Qt::PreciseTimer);
    FTimer.setInterval(kDefaultTimerInterval);
    QObject::connect(&FTimer, &QTimer::timeout, [this, &owner] {
      // A copy: the handler may replace its own handler or free this timer.
      auto handler = FHandler;
      if (handler) owner.Dispatch(handler);
    });
  }
  void SetInterval(std::uint32_t ms) override {
    if (ms == FInterval) return;
    FInterval = ms;
    Update();
  }
  std::uint32_t Interval() const override { return FInterval; }
  void SetEnabled(bool enabled) override {
    if (enabled == FEnabled) return;
    FEnabled = enabled;
    Update();
  }
  bool Enabled() const override { return FEnabled; }
  void OnTimer(std::function<void()> handler) override { FHandler = std::move(handler); }

 private:
  void Update() {
    // A QTimer of interval 0 fires whenever the loop is idle; ours stays silent instead.
    if (FEnabled && FInterval != 0) {
      FTimer.start(static_cast<int>(std::min<std::uint32_t>(FInterval, INT32_MAX)));
    } else {
      FTimer.stop();
    }
  }

  QTimer FTimer;
  std::uint32_t FInterval = kDefaultTimerInterval;
  bool FEnabled = false;
  std::function<void()> FHandler;
};

IScheduler* GInstalled = nullptr;

}  // namespace

TQtScheduler::TQtScheduler() : FContext(std::make_unique<QObject>()) {}
TQtScheduler::~TQtScheduler() = default;

TTick TQtScheduler::Now() const {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  auto ms = static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
  return static_cast<TTick>(ms);
}

std::unique_ptr<ITimer> TQtScheduler::CreateTimer() {
  return std::make_unique<TQtTimer>(*this);
}

void TQtScheduler::Sleep(std::uint32_t ms) {
  QThread::msleep(ms);
}

void TQtScheduler::ProcessMessages() {
  QCoreApplication::processEvents();
}

void TQtScheduler::Post(std::function<void()> fn) {
  QMetaObject::invokeMethod(
      FContext.get(), [this, fn = std::move(fn)] { Dispatch(fn); }, Qt::QueuedConnection);
}

IScheduler& DefaultScheduler() {
  if (GInstalled) return *GInstalled;
  static TQtScheduler qt;
  return qt;
}

void SetDefaultScheduler(IScheduler* scheduler) {
  GInstalled = scheduler;
}

}  // namespace lecture
