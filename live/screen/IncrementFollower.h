#pragma once
// Following the increment files of a live HTTP channel. The next increment is asked for as soon as
// the previous one arrived, so the viewer keeps up with a cast of many frames a second; only an
// increment that is not written yet is waited for. When the one needed is gone (the live index names
// newer ones) or the viewer has fallen more than a few frames behind, the live index is read again
// and the follower goes straight to its newest entry instead of asking for a lost file forever.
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
  // After a request that failed: an increment not written yet or one that is gone. Failed requests
  // therefore stay at three a second at most, also over the probe rule's alternation.
  std::uint32_t MissMs = 334;
  // Consecutive failures double the pause up to this while the server stays silent.
  std::uint32_t MissMaxMs = 1000;
  std::uint32_t DamagedMs = 2000;  // after a file that could not be read
  // The live index is read again at most this often, with an address that passes any cache.
  std::uint32_t RefreshMs = 1000;
  // Longer than this without having the newest increment reads the index to see how far behind.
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
  void RefreshIndex(std::uint32_t now);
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
};

}  // namespace tovik
