#include "common/platform/QtScheduler.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <QTimer>
#include <ctime>

#include "common/platform/HttpClient.h"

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

// Each control library carries its own copy of this code, with its own fetch state, but all of
// them see the one application object: abandoning fetches is announced to every copy through it.
constexpr auto kAbandonFetchesEvent = static_cast<QEvent::Type>(QEvent::MaxUser - 17);

class TAbandonListener : public QObject {
 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == kAbandonFetchesEvent) AbandonFetches();
    return false;
  }
};

// Made on the UI thread; the application forgets a filter that is gone, so an unloaded copy
// leaves nothing behind.
void ListenForAbandonment() {
  static TAbandonListener listener;
  static bool installed = false;
  if (installed || !QCoreApplication::instance()) return;
  QCoreApplication::instance()->installEventFilter(&listener);
  installed = true;
}

}  // namespace

TQtScheduler::TQtScheduler() : FContext(std::make_unique<QObject>()) {
  ListenForAbandonment();
}

void AbandonFetchesEverywhere() {
  AbandonFetches();
  if (QCoreApplication* app = QCoreApplication::instance()) {
    QEvent announcement(kAbandonFetchesEvent);
    QCoreApplication::sendEvent(app, &announcement);
  }
}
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
