#include "live/screen/IncrementFollower.h"

#include <algorithm>
#include <chrono>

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

TIncrementFollower::TIncrementFollower(std::string indexAddress, std::uint32_t now, TFetch fetchText,
                                       TFetch fetchIndex, RLoadIncDelays delays)
    : FIndexAddress(std::move(indexAddress)),
      FFetchText(std::move(fetchText)),
      FFetchIndex(std::move(fetchIndex)),
      FDelays(delays),
      FIndexTick(now),
      FIndexKnown(true),
      FIndexNewest(NextIncrementNumber.load()) {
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
    FLastOk = false;
    ++FFailureCount;
    ApplyProbeRule(FFailureCount);
    return FDelays.DamagedMs;
  }
  FFailureCount = 0;
  FLastOk = true;
  NextIncrementNumber.fetch_add(1);
  AddResource(inc.Url, inc.Curl, inc.Time, inc.Type, 0, nullptr);
  WakeLiveStep();
  // Following a backlog one file at a time is slower than jumping to its end: a while without
  // having the newest increment asks the index how far behind that is.
  if (now - HeadTick.load() > FDelays.BehindMs && RefreshDue(now)) {
    RefreshIndex(now);
    if (FIndexKnown && FIndexNewest - NextIncrementNumber.load() > kFewFrames) Rejoin();
  }
  return 0;
}

std::uint32_t TIncrementFollower::Missed(std::uint32_t now) {
  const bool afterSuccess = FLastOk;
  FLastOk = false;
  ++FFailureCount;
  if (afterSuccess) {
    // The one before was there, so this one is not written yet: the follower has the newest.
    HeadTick = now;
    return FDelays.MissMs;
  }
  const std::int32_t n = NextIncrementNumber.load();
  if (RefreshDue(now)) RefreshIndex(now);
  if (FIndexKnown && n < FIndexNewest) {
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
  return std::max(FDelays.MissMs, std::min(wait, FDelays.MissMaxMs));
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

void TIncrementFollower::Rejoin() {
  const std::int32_t from = NextIncrementNumber.load();
  if (FIndexNewest > from) FramesSkipped.fetch_add(FIndexNewest - from);
  NextIncrementNumber = FIndexNewest;
  FFailureCount = 0;
}

}  // namespace tovik
