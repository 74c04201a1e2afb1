#include "common/platform/VirtualScheduler.h"

#include <algorithm>

namespace lecture {

class TVirtualScheduler::TTimer : public ITimer {
 public:
  explicit TTimer(TVirtualScheduler* owner) : FOwner(owner) {}
  ~TTimer() override {
    if (FOwner) FOwner->Forget(this);
  }

  void SetInterval(std::uint32_t ms) override {
    if (ms == FInterval) return;
    FInterval = ms;
    if (FOwner) FOwner->Arm(this);
  }
  std::uint32_t Interval() const override { return FInterval; }
  void SetEnabled(bool enabled) override {
    if (enabled == FEnabled) return;
    FEnabled = enabled;
    if (FOwner) FOwner->Arm(this);
  }
  bool Enabled() const override { return FEnabled; }
  void OnTimer(std::function<void()> handler) override { FHandler = std::move(handler); }

  bool Armed() const { return FEnabled && FInterval != 0; }

  TVirtualScheduler* FOwner;
  std::uint32_t FInterval = kDefaultTimerInterval;
  bool FEnabled = false;
  std::uint64_t FDue = 0;       // elapsed time at which it fires next
  std::uint64_t FSequence = 0;  // arming order, for ties
  std::function<void()> FHandler;
};

TVirtualScheduler::TVirtualScheduler(TTick start) : FStart(start) {}

TVirtualScheduler::~TVirtualScheduler() {
  // Timers that outlive us must not call back into freed memory.
  for (TTimer* t : FTimers) t->FOwner = nullptr;
}

std::unique_ptr<ITimer> TVirtualScheduler::CreateTimer() {
  auto t = std::make_unique<TTimer>(this);
  FTimers.push_back(t.get());
  return t;
}

void TVirtualScheduler::Arm(TTimer* t) {
  t->FDue = FElapsed + t->FInterval;
  t->FSequence = ++FSequence;
}

void TVirtualScheduler::Forget(TTimer* t) {
  FTimers.erase(std::find(FTimers.begin(), FTimers.end(), t));
}

void TVirtualScheduler::Post(std::function<void()> fn) {
  std::lock_guard lock(FPostedLock);
  FPosted.push_back(std::move(fn));
}

TVirtualScheduler::TTimer* TVirtualScheduler::NextTimer(std::uint64_t limit) const {
  TTimer* best = nullptr;
  for (TTimer* t : FTimers) {
    if (!t->Armed() || t->FDue > limit) continue;
    if (!best || t->FDue < best->FDue || (t->FDue == best->FDue && t->FSequence < best->FSequence)) best = t;
  }
  return best;
}

std::int64_t TVirtualScheduler::NextDue() const {
  TTimer* t = NextTimer(UINT64_MAX);
  return t ? static_cast<std::int64_t>(t->FDue - FElapsed) : -1;
}

void TVirtualScheduler::RunPosted() {
  // Messages posted while these run wait for the next round, as in a real message queue.
  std::size_t n;
  {
    std::lock_guard lock(FPostedLock);
    n = FPosted.size();
  }
  while (n-- > 0) {
    std::function<void()> fn;
    {
      std::lock_guard lock(FPostedLock);
      if (FPosted.empty()) break;
      fn = std::move(FPosted.front());
      FPosted.pop_front();
    }
    Dispatch(fn);
  }
}

void TVirtualScheduler::RunDue(std::uint64_t limit) {
  for (;;) {
    RunPosted();
    TTimer* t = NextTimer(limit);
    if (!t) break;
    FElapsed = std::max(FElapsed, t->FDue);
    // Re-armed before the handler runs, so the handler sees a periodic timer and may change it.
    t->FDue = FElapsed + t->FInterval;
    t->FSequence = ++FSequence;
    // A copy: the handler may replace its own handler or free its timer.
    auto handler = t->FHandler;
    if (handler) Dispatch(handler);
  }
}

void TVirtualScheduler::ProcessMessages() {
  RunDue(FElapsed);
}

void TVirtualScheduler::Advance(std::uint64_t ms) {
  std::uint64_t target = FElapsed + ms;
  RunDue(target);
  FElapsed = std::max(FElapsed, target);
  RunPosted();
}

}  // namespace lecture
