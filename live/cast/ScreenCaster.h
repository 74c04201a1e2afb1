#pragma once
// The teacher's side of the screen channel: takes a picture at a steady pace, stamps it with its
// time on the media time line and puts it out, as datagrams to a multicast group or as files of
// the HTTP channel. Runs on the scheduler's thread, so its pacing is tested in virtual time.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/platform/Scheduler.h"

namespace tovik {

class TLiveChannelWriter;

// Where frames go. SendFrame returns the bytes it put out and throws to end the cast.
class IFrameSink {
 public:
  virtual ~IFrameSink() = default;
  virtual std::uint64_t SendFrame(std::uint32_t stamp, const std::vector<std::uint8_t>& jpeg) = 0;
};

// Frames of the multicast channel: the 4-byte little-endian stamp and the JPEG, cut into
// datagrams of at most payloadPerDatagram bytes behind the 32-byte header, frame identifiers from 1.
class TDatagramFrameSink : public IFrameSink {
 public:
  using TSend = std::function<void(const std::uint8_t* data, std::size_t size)>;
  // Throws std::invalid_argument for a payload size the channel cannot carry.
  TDatagramFrameSink(TSend send, std::size_t payloadPerDatagram);
  std::uint64_t SendFrame(std::uint32_t stamp, const std::vector<std::uint8_t>& jpeg) override;
  // The largest picture one frame can carry at this datagram size.
  std::size_t MaxPicture() const;

 private:
  TSend FSend;
  std::size_t FPayload;
  std::uint32_t FNextId = 1;
};

// Pictures of the HTTP channel, written by a live channel writer.
class TChannelFileSink : public IFrameSink {
 public:
  explicit TChannelFileSink(TLiveChannelWriter& writer) : FWriter(writer) {}
  std::uint64_t SendFrame(std::uint32_t stamp, const std::vector<std::uint8_t>& jpeg) override;

 private:
  TLiveChannelWriter& FWriter;
};

struct RCastOptions {
  double Fps = 2;            // frames per second, above 0
  std::uint64_t Frames = 0;  // frames to send; 0 until stopped
  std::uint32_t Clock = 0;   // the first frame's stamp (ms); later ones add the real time passed
};

struct RCastStatus {
  std::uint64_t Frames = 0;    // sent so far
  std::uint64_t Bytes = 0;     // put out so far
  double FramesPerSecond = 0;  // over the frames of the last few seconds
  double BytesPerSecond = 0;
};

class TScreenCaster {
 public:
  // The next picture to send (a JPEG file); throws to end the cast.
  using TSource = std::function<std::vector<std::uint8_t>()>;

  TScreenCaster(lecture::IScheduler& scheduler, const RCastOptions& options, TSource source,
                IFrameSink& sink);
  ~TScreenCaster();
  TScreenCaster(const TScreenCaster&) = delete;
  TScreenCaster& operator=(const TScreenCaster&) = delete;

  // Called every second while casting.
  void OnStatus(std::function<void(const RCastStatus&)> handler) { FOnStatus = std::move(handler); }
  // Called once when the cast ends by itself: error is empty when every frame asked for was sent,
  // otherwise it says what went wrong.
  void OnFinished(std::function<void(const std::string& error)> handler) { FOnFinished = std::move(handler); }

  // Sends the first frame at once and the others at the pace asked for.
  void Start();
  // The same, with the stamps and the pace counted from zero (a tick now or before), so that the
  // pictures share a clock that started earlier (the video's).
  void Start(lecture::TTick zero);
  // Ends the cast; no frame is sent after it.
  void Stop();
  bool Running() const { return FRunning; }
  RCastStatus Status() const { return FStatus; }

 private:
  void Step();
  void Report();
  void Finish(const std::string& error);

  lecture::IScheduler& FScheduler;
  RCastOptions FOptions;
  TSource FSource;
  IFrameSink& FSink;
  std::unique_ptr<lecture::ITimer> FFrameTimer, FStatusTimer;
  std::function<void(const RCastStatus&)> FOnStatus;
  std::function<void(const std::string&)> FOnFinished;
  bool FRunning = false;
  lecture::TTick FStart = 0;
  std::uint64_t FSlot = 0;  // the frame slot of the last frame sent (slot k is due at k / Fps s)
  RCastStatus FStatus;
  // When each frame of the last few seconds was sent, and its bytes: the rates are taken over them.
  struct RSent {
    lecture::TTick At;
    std::uint64_t Bytes;
  };
  std::deque<RSent> FRecent;
};

}  // namespace tovik
