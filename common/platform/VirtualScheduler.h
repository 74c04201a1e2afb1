#pragma once
// A scheduler whose clock moves only when a test says so. Advance(ms) walks the clock forward and
// fires every timer that comes due on the way, in time order (ties in arming order), with Now()
// equal to the moment each one is due. Handlers may arm and stop timers, post messages, call
// ProcessMessages and free timers (even their own).
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "common/platform/Scheduler.h"

namespace lecture {

class TVirtualScheduler : public IScheduler {
 public:
  // start is the first tick count; a value near 2^32 lets a test cross the wrap-around.
  explicit TVirtualScheduler(TTick start = 0);
  ~TVirtualScheduler() override;

  TTick Now() const override { return static_cast<TTick>(FStart + FElapsed); }
  std::unique_ptr<ITimer> CreateTimer() override;
  void ProcessMessages() override;
  void Post(std::function<void()> fn) override;
  void Sleep(std::uint32_t ms) override { Advance(ms); }

  // Moves the clock ms forward, running posted messages and due timers on the way; the clock ends
  // exactly ms later. A handler may call it too (a sleep inside a timer event): the time passes
  // inside the handler and the outer walk goes on from there; the clock never goes back.
  void Advance(std::uint64_t ms);
  // Milliseconds that passed since construction (does not wrap).
  std::uint64_t Elapsed() const { return FElapsed; }
  // Milliseconds until the next timer is due, or -1 when none is armed.
  std::int64_t NextDue() const;

 protected:
  bool PropagatesUnhandled() const override { return true; }

 private:
  class TTimer;
  friend class TTimer;
  void Arm(TTimer* t);
  void Forget(TTimer* t);
  TTimer* NextTimer(std::uint64_t limit) const;
  void RunPosted();
  void RunDue(std::uint64_t limit);

  TTick FStart;
  std::uint64_t FElapsed = 0;
  std::uint64_t FSequence = 0;
  std::vector<TTimer*> FTimers;
  std::mutex FPostedLock;  // worker threads post while the test's thread runs the messages
  std::deque<std::function<void()>> FPosted;
};

}  // namespace lecture
