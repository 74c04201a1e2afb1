#include "live/screen/IncrementFollower.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "live/screen/LiveTimeline.h"
#include "live/screen/ScreenChannel.h"
#include "live/screen/Session.h"

namespace tovik {

RLoadIncDelays LoadIncDelays;

namespace {

// One follower per process, like the rest of the session; its progress is read by the UI thread.
std::atomic<bool> Following{false};
std::atomic<std::uint32_t> HeadTick{0};  // when the follower last had the newest increment
std::atomic<std::int32_t> FramesSkipped{0};

}  // namespace

std::uint32_t LoaderTick() {
  using namespace std::chrono;
  return static_cast<std::uint32_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

RLiveProgress LiveProgress(std::uint32_t now) {
  RLiveProgress p;
  p.Following = Following;
  if (!p.Following) {
    p.Following = p.Multicast = MulticastProgress(now, p.BehindMs, p.FramesSkipped);
    return p;
  }
  const std::uint32_t since = now - HeadTick.load();
  // A reader whose clock lags the follower's by a little sees no wrap-around.
  p.BehindMs = since > 0x80000000u ? 0 : since;
  p.FramesSkipped = FramesSkipped;
  return p;
}

std::string LiveStatusText(const RLiveProgress& progress) {
  if (!progress.Following) return {};
  std::string text =
      progress.BehindMs < 1000 ? "live" : std::to_string(progress.BehindMs / 1000) + " s behind";
  if (progress.FramesSkipped > 0)
    text += ", " + std::to_string(progress.FramesSkipped) +
            (progress.FramesSkipped == 1 ? " frame " : " frames ") +
            (progress.Multicast ? "lost" : "skipped");
  return text;
}

namespace {

// Times between increments beyond this are pauses of the cast, not its rhythm.
constexpr std::uint32_t kLongestPeriodMs = 10000;
// The assumed delay is lowered by a millisecond every this many increments found at once and
// raised by kRaiseMs when one asked for at its due time is not there: it settles where about one
// increment in twenty-five is asked for too early (at 30 frames a second about one failed request a
// second), and follows a cast that became quicker or slower. A step rather than a jump to where the
// increment was missing keeps a loaded machine (frames written late, a loader that woke late) from
// pushing the delay ever further.
constexpr std::uint32_t kLowerEvery = 12;
constexpr std::uint32_t kRaiseMs = 2;
// A frame this late is still waited for on the cast's rhythm.
constexpr std::uint32_t kLateFrameMs = 500;
constexpr std::uint32_t kMissBudget = 5;

std::int32_t Signed(std::uint32_t v) {
  return static_cast<std::int32_t>(v);
}

}  // namespace

TIncrementFollower::TIncrementFollower(std::string indexAddress, std::uint32_t now, TFetch fetchText,
                                       TFetch fetchIndex, RLoadIncDelays delays)
    : FIndexAddress(std::move(indexAddress)),
      FFetchText(std::move(fetchText)),
      FFetchIndex(std::move(fetchIndex)),
      FDelays(delays),
      FIndexTick(now),
      FIndexKnown(true),
      FIndexNewest(NextIncrementNumber.load()),
      FMissTick(now) {
  HeadTick = now;
  FramesSkipped = 0;
  Following = true;
}

TIncrementFollower::~TIncrementFollower() {
  Following = false;
}

std::uint32_t TIncrementFollower::Step(std::uint32_t now) {
  const std::int32_t n = NextIncrementNumber.load();
  const std::string text = FFetchText(BaseUrl.Get() + IncrementFileName(n));
  if (text.empty()) return Missed(now);
  RIncrement inc;
  if (!ReadIncrement(text, inc)) {
    FLastOk = FWaitedForDue = false;
    FLastNumber = -1;
    ++FFailureCount;
    ApplyProbeRule(FFailureCount);
    return FDelays.DamagedMs;
  }
  FFailureCount = 0;
  FLastOk = true;
  NextIncrementNumber.fetch_add(1);
  AddResource(inc.Url, inc.Curl, inc.Time, inc.Type, 0, nullptr);
  WakeLiveStep();
  Learn(n, inc.Time, now, std::exchange(FWaitedForDue, false));
  const bool rhythm = RhythmKnown();
  const std::int32_t behind = rhythm ? FramesBehind(inc.Time, now) : 0;
  // Following a backlog one file at a time is slower than jumping to its end: more than a few
  // frames behind by the rhythm (before it is known, a while without having the newest increment)
  // asks the index how far behind that is.
  const bool farBehind = rhythm ? behind > kFewFrames : now - HeadTick.load() > FDelays.BehindMs;
  if (farBehind && RefreshDue(now) && CatchUp(now)) return 0;
  if (!rhythm || behind > 0) return 0;  // the next one is there already, or may be
  // The follower has the newest increment; the next is asked for when it is due.
  HeadTick = now;
  FWaitedForDue = true;
  const std::int32_t due = Signed(inc.Time + FPeriod + FDelay - now);
  return static_cast<std::uint32_t>(std::clamp<std::int32_t>(due, 0, Signed(FDelays.MissMaxMs)));
}

void TIncrementFollower::Learn(std::int32_t number, std::uint32_t time, std::uint32_t now, bool onSchedule) {
  if (FLastNumber >= 0 && number == FLastNumber + 1) {
    const std::uint32_t gap = time - FLastTime;
    if (gap > 0 && gap <= kLongestPeriodMs) {
      FGaps[FGapCount++ % FGaps.size()] = gap;
      std::array<std::uint32_t, 8> sorted = FGaps;
      const std::size_t count = std::min(FGapCount, sorted.size());
      std::nth_element(sorted.begin(), sorted.begin() + count / 2, sorted.begin() + count);
      FPeriod = sorted[count / 2];
    }
  }
  FLastNumber = number;
  FLastTime = time;
  const std::uint32_t delay = now - time;
  // A request shortly after the one that found this increment missing brackets the delay between
  // them. Once the delay is known, one that needed more tries was a frame written late, which moves
  // the delay no further.
  const bool bracketed = FMissNumber == number && (FMissCount == 1 || !FSettled) &&
                         now - FMissAt <= std::max<std::uint32_t>(FPeriod / 4, 10);
  if (!FDelayKnown || (Signed(delay - FDelay) < 0 && !FSettled)) {
    FDelayKnown = true;
    FDelay = delay;
  } else if (Signed(delay - FDelay) < 0) {
    // There sooner than assumed: a frame written quickly. One such frame moves the delay a little
    // only, so that it keeps to the slower frames and is rarely asked for too early.
    --FDelay;
  } else if (bracketed && FPeriod > 0) {
    FDelay = delay;
    FSettled = true;
  } else if (onSchedule && FMissNumber != number && FPeriod > 0) {
    // Found when first asked for at its due time: it might have been there earlier. The first
    // delays seen are up to a period late (the newest had been written a while before it was asked
    // for), so until a failure brackets it the follower asks an eighth of a period earlier each
    // time. (An increment of a backlog says nothing about when it could first be had.)
    if (!FSettled)
      FDelay -= std::max<std::uint32_t>(FPeriod / 8, 1);
    else if (++FFoundAtOnce % kLowerEvery == 0)
      --FDelay;
  }
}

std::int32_t TIncrementFollower::FramesBehind(std::uint32_t time, std::uint32_t now) const {
  const std::int32_t since = Signed(now - time - FDelay);
  return since <= 0 ? 0 : since / static_cast<std::int32_t>(FPeriod);
}

std::uint32_t TIncrementFollower::SpendMiss(std::uint32_t now) {
  const std::uint32_t every = std::max<std::uint32_t>(FDelays.MissMs, 1);
  const std::uint32_t refill = (now - FMissTick) / every;
  if (refill > 0) {
    FMissBudget = std::min(kMissBudget, FMissBudget + refill);
    FMissTick += refill * every;
  }
  if (FMissBudget == kMissBudget) FMissTick = now;
  if (FMissBudget > 0) --FMissBudget;
  return FMissBudget > 0 ? 0 : every - (now - FMissTick);
}

std::uint32_t TIncrementFollower::Missed(std::uint32_t now) {
  const bool afterSuccess = FLastOk, waitedForDue = std::exchange(FWaitedForDue, false);
  FLastOk = false;
  ++FFailureCount;
  const std::int32_t missing = NextIncrementNumber.load();
  if (afterSuccess) FFirstMissAt = now;
  if (FMissNumber != missing) FMissCount = 0;
  ++FMissCount;
  FMissNumber = missing;
  FMissAt = now;
  // A frame written late by a busy teacher's machine is asked for again shortly; a cast that stops
  // for longer than this is waited for as one that is not known.
  if (RhythmKnown() && FLastNumber + 1 == missing && now - FFirstMissAt < std::max(2 * FPeriod, kLateFrameMs))
    return MissedOnRhythm(now, waitedForDue);
  if (afterSuccess) {
    // The one before was there, so this one is not written yet: the follower has the newest.
    HeadTick = now;
    return std::max(FDelays.MissMs, SpendMiss(now));
  }
  if (RefreshDue(now)) RefreshIndex(now);
  if (FIndexKnown && missing < FIndexNewest) {
    // Newer increments exist, so this one is gone (or was never written): waiting for it is waiting
    // forever.
    Rejoin();
    return 0;
  }
  // Not written yet: the follower has the newest increment there is.
  if (FIndexKnown) HeadTick = now;
  ApplyProbeRule(FFailureCount);
  std::uint32_t wait = FDelays.MissMs;
  for (std::int32_t i = 1; i < FFailureCount && wait < FDelays.MissMaxMs; ++i) wait *= 2;
  return std::max({FDelays.MissMs, std::min(wait, FDelays.MissMaxMs), SpendMiss(now)});
}

std::uint32_t TIncrementFollower::MissedOnRhythm(std::uint32_t now, bool waitedForDue) {
  HeadTick = now;
  // Asked for at its due time and not there: it comes later than assumed. The delay goes up a step
  // only, and only at the first failure, so that frames a loaded teacher's machine wrote late (or a
  // loader that woke late) do not delay all the others.
  if (waitedForDue && FMissCount == 1) {
    if (FSettled) {
      FDelay += kRaiseMs;
    } else {
      // While the delay was being lowered to find it: it lies beyond this try. Should no later try
      // bracket it closely, the search ends here.
      FDelay = now - (FLastTime + FPeriod) + kRaiseMs;
      FSettled = true;
    }
  }
  // While the delay is being learnt the tries are evenly spaced, so that the first success
  // brackets it; later ones space out threefold, as the frame is late: four tries cover a frame
  // written four periods late.
  std::uint32_t retry = std::max<std::uint32_t>(FPeriod / 8, 2);
  for (std::int32_t i = 1; FSettled && i < FMissCount && retry < FDelays.MissMs; ++i) retry *= 3;
  return std::max(std::min(retry, FDelays.MissMs), SpendMiss(now));
}

void TIncrementFollower::RefreshIndex(std::uint32_t now) {
  FIndexTick = now;
  FIndexKnown = false;
  if (FIndexAddress.empty()) return;
  // A distinct address each time, so that a cache between viewer and server cannot answer with an
  // index it kept from before.
  const std::string url = FIndexAddress + (FIndexAddress.find('?') == std::string::npos ? "?" : "&") +
                          "refresh=" + std::to_string(++FRefreshes);
  RLiveIndex index;
  try {
    if (!ReadLiveIndex(FFetchIndex(url), index) || index.Entries.empty()) return;
  } catch (...) {
    return;
  }
  FIndexNewest = index.NextIncrement;
  FIndexKnown = true;
}

bool TIncrementFollower::CatchUp(std::uint32_t now) {
  RefreshIndex(now);
  if (!FIndexKnown || FIndexNewest - NextIncrementNumber.load() <= kFewFrames) return false;
  Rejoin();
  return true;
}

void TIncrementFollower::Rejoin() {
  const std::int32_t from = NextIncrementNumber.load();
  if (FIndexNewest > from) FramesSkipped.fetch_add(FIndexNewest - from);
  NextIncrementNumber = FIndexNewest;
  FFailureCount = 0;
  FLastNumber = -1;
}

}  // namespace tovik
