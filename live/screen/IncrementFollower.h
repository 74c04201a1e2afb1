#pragma once
// Following the increment files of a live HTTP channel. The follower learns the cast's rhythm from
// the increments' own times (the period between frames, and how long after its time an increment
// can be fetched) and asks for each one when it is due, so that a viewer keeps within a frame or two
// of a cast of many frames a second while asking for a file not written yet only now and then. An
// increment that is late is asked for again shortly, within a budget of a few failed requests a
// second. When the one needed is gone (the live index names newer ones) or the viewer has fallen
// more than a few frames behind, the live index is read again and the follower goes straight to its
// newest entry instead of asking for a lost file forever.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace tovik {

// How far the screen of a live HTTP channel is behind the newest frame, for the status strip and
// the host (any thread).
struct RLiveProgress {
  bool Following = false;          // an HTTP channel is being followed
  std::uint32_t BehindMs = 0;      // since the follower last had the newest increment
  std::int32_t FramesSkipped = 0;  // increments stepped over to catch up, this session
  // A multicast channel is followed instead: FramesSkipped counts the frames lost on the way.
  bool Multicast = false;
};
// "live" within a second of the newest frame, otherwise "N s behind"; then ", M frames skipped"
// (multicast: "lost") once any were. Empty when no channel is followed.
std::string LiveStatusText(const RLiveProgress& progress);

// The clock of the loader thread and of whoever asks for its progress, in ms.
std::uint32_t LoaderTick();
// The progress of the channel followed now, at time now of LoaderTick's clock (or of the clock that
// drives the follower in tests).
RLiveProgress LiveProgress(std::uint32_t now);

// Pauses of the increment loader, in ms. Programs keep the defaults; tests shorten them.
struct RLoadIncDelays {
  // After a request that failed while the cast's rhythm is not known: an increment not written yet
  // or one that is gone. Failed requests stay at three a second, also over the probe rule's
  // alternation: one may be made every MissMs, with a burst of five for frames written late.
  std::uint32_t MissMs = 334;
  // Consecutive failures double the pause up to this while the server stays silent; no wait for the
  // next increment on the rhythm is longer.
  std::uint32_t MissMaxMs = 1000;
  std::uint32_t DamagedMs = 2000;  // after a file that could not be read
  // The live index is read again at most this often, with an address that passes any cache.
  std::uint32_t RefreshMs = 1000;
  // Longer than this without having the newest increment reads the index to see how far behind,
  // while the rhythm is not known.
  std::uint32_t BehindMs = 1000;
};
extern RLoadIncDelays LoadIncDelays;

// More increments behind than this and the follower jumps to the newest.
inline constexpr std::int32_t kFewFrames = 3;

class TIncrementFollower {
 public:
  // Blocking GETs: the increment's text (empty on any failure) and the index's bytes (throws on
  // any failure).
  using TFetch = std::function<std::string(const std::string& url)>;

  // Follows the channel whose increments lie under BaseUrl from NextIncrementNumber, which the
  // live index at indexAddress, read at now, named as its newest.
  TIncrementFollower(std::string indexAddress, std::uint32_t now, TFetch fetchText, TFetch fetchIndex,
                     RLoadIncDelays delays = LoadIncDelays);
  ~TIncrementFollower();

  // One request at now; returns how long to wait before the next one.
  std::uint32_t Step(std::uint32_t now);
  std::int32_t FailureCount() const { return FFailureCount; }

 private:
  std::uint32_t Missed(std::uint32_t now);
  std::uint32_t MissedOnRhythm(std::uint32_t now, bool waitedForDue);
  void Learn(std::int32_t number, std::uint32_t time, std::uint32_t now, bool onSchedule);
  bool RhythmKnown() const { return FPeriod > 0 && FDelayKnown; }
  // Frames the increment of time lies behind the newest one written, by the rhythm.
  std::int32_t FramesBehind(std::uint32_t time, std::uint32_t now) const;
  // The pause before a failed request may be made, taking one from the budget.
  std::uint32_t SpendMiss(std::uint32_t now);
  void RefreshIndex(std::uint32_t now);
  // Reads the index and goes to its newest increment when that is more than a few ahead; true then.
  bool CatchUp(std::uint32_t now);
  bool RefreshDue(std::uint32_t now) const { return now - FIndexTick >= FDelays.RefreshMs; }
  void Rejoin();

  const std::string FIndexAddress;
  TFetch FFetchText, FFetchIndex;
  const RLoadIncDelays FDelays;
  std::int32_t FFailureCount = 0;
  bool FLastOk = false;       // the last request brought an increment
  std::uint32_t FIndexTick;   // when the index was last read
  bool FIndexKnown;           // the last reading succeeded
  std::int32_t FIndexNewest;  // the newest increment it names
  std::uint32_t FRefreshes = 0;

  // The rhythm. Times of the cast and ticks of the loader have different origins; their difference
  // is taken modulo 2^32, so the cast's clock may be anything.
  std::int32_t FLastNumber = -1;  // the increment fetched last, and its time
  std::uint32_t FLastTime = 0;
  std::array<std::uint32_t, 8> FGaps{};  // times between the latest consecutive increments
  std::size_t FGapCount = 0;
  std::uint32_t FPeriod = 0;  // their median; 0 while unknown
  // An increment of time T can be fetched from tick T + FDelay: the least that worked, raised by a
  // failure, lowered a little now and then.
  bool FDelayKnown = false;
  bool FSettled = false;  // a failure and the success after it have bracketed the delay
  std::uint32_t FDelay = 0;
  std::uint32_t FFoundAtOnce = 0;  // increments found when first asked for
  bool FWaitedForDue = false;      // the request now made is one waited for until it was due
  std::int32_t FMissNumber = -1;   // the increment last found missing: how often, the last when
  std::int32_t FMissCount = 0;
  std::uint32_t FMissAt = 0;
  std::uint32_t FFirstMissAt = 0;  // the first failure since the last increment
  // Failed requests allowed now, refilled one per MissMs up to three.
  std::uint32_t FMissBudget = 3;
  std::uint32_t FMissTick;
};

}  // namespace tovik
