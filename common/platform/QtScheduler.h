#pragma once
// The scheduler of the programs: the tick count of the monotonic system clock, precise QTimers and
// the Qt event loop of the thread that creates it (a QCoreApplication must exist).
#include <memory>

#include "common/platform/Scheduler.h"

class QObject;

namespace lecture {

class TQtScheduler : public IScheduler {
 public:
  TQtScheduler();
  ~TQtScheduler() override;
  TTick Now() const override;
  std::unique_ptr<ITimer> CreateTimer() override;
  void Sleep(std::uint32_t ms) override;
  void ProcessMessages() override;
  void Post(std::function<void()> fn) override;

 private:
  std::unique_ptr<QObject> FContext;  // posted messages are delivered to it
};

// The scheduler of the running program: the one installed with SetScheduler, else a TQtScheduler
// made on first use. Code that is handed a scheduler explicitly never needs this.
IScheduler& DefaultScheduler();
// Installs a scheduler for DefaultScheduler (not owned); nullptr restores the Qt one.
void SetDefaultScheduler(IScheduler* scheduler);

// AbandonFetches for every copy of the platform code in the process: the program's and those the
// control libraries carry, each of which listens once it has made a Qt scheduler. Call it on the
// UI thread while the application exists.
void AbandonFetchesEverywhere();

}  // namespace lecture
