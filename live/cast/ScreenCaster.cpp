#include "live/cast/ScreenCaster.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "live/cast/LiveChannelWriter.h"
#include "live/intake/FrameSplitter.h"
#include "live/intake/IntakeTypes.h"

namespace tovik {

TDatagramFrameSink::TDatagramFrameSink(TSend send, std::size_t payloadPerDatagram)
    : FSend(std::move(send)), FPayload(payloadPerDatagram) {
  if (FPayload == 0 || FPayload > MaxUdpPayload)
    throw std::invalid_argument("a datagram carries 1 to " + std::to_string(MaxUdpPayload) +
                                " bytes of a frame");
}

std::size_t TDatagramFrameSink::MaxPicture() const {
  // A frame takes at most 65535 datagrams, and a viewer collects at most its frame bound.
  const std::uint64_t frame =
      std::min<std::uint64_t>(65535u * static_cast<std::uint64_t>(FPayload), TIntakeLimits{}.MaxFrameBytes);
  return static_cast<std::size_t>(frame - 4);
}

std::uint64_t TDatagramFrameSink::SendFrame(std::uint32_t stamp, const std::vector<std::uint8_t>& jpeg) {
  if (jpeg.size() > MaxPicture())
    throw std::invalid_argument("a picture of " + std::to_string(jpeg.size()) +
                                " bytes is larger than a frame of " + std::to_string(FPayload) +
                                "-byte datagrams can carry (" + std::to_string(MaxPicture()) + " bytes)");
  std::vector<std::uint8_t> frame(4 + jpeg.size());
  for (int i = 0; i < 4; ++i) frame[i] = static_cast<std::uint8_t>(stamp >> (8 * i));
  std::copy(jpeg.begin(), jpeg.end(), frame.begin() + 4);
  auto datagrams = SplitFrame(frame.data(), frame.size(), FNextId, FPayload);
  // Identifiers stay positive 32-bit numbers; 0 marks a free slot in the viewer.
  FNextId = FNextId == 2147483647u ? 1 : FNextId + 1;
  std::uint64_t bytes = 0;
  for (const auto& d : datagrams) {
    FSend(d.data(), d.size());
    bytes += d.size();
  }
  return bytes;
}

std::uint64_t TChannelFileSink::SendFrame(std::uint32_t stamp, const std::vector<std::uint8_t>& jpeg) {
  const std::uint64_t before = FWriter.BytesWritten();
  FWriter.AddPicture(stamp, jpeg.data(), jpeg.size());
  return FWriter.BytesWritten() - before;
}

TScreenCaster::TScreenCaster(lecture::IScheduler& scheduler, const RCastOptions& options, TSource source,
                             IFrameSink& sink)
    : FScheduler(scheduler), FOptions(options), FSource(std::move(source)), FSink(sink) {
  if (!(FOptions.Fps > 0) || !std::isfinite(FOptions.Fps))
    throw std::invalid_argument("frames per second must be above 0");
  FFrameTimer = FScheduler.CreateTimer();
  FFrameTimer->OnTimer([this] {
    FFrameTimer->SetEnabled(false);
    Step();
  });
  FStatusTimer = FScheduler.CreateTimer();
  FStatusTimer->SetInterval(1000);
  FStatusTimer->OnTimer([this] { Report(); });
}

TScreenCaster::~TScreenCaster() = default;

void TScreenCaster::Start() {
  Start(FScheduler.Now());
}

void TScreenCaster::Start(lecture::TTick zero) {
  if (FRunning) return;
  FRunning = true;
  FStatus = {};
  FRecent.clear();
  FStart = zero;
  FSlot = 0;
  FStatusTimer->SetEnabled(true);
  Step();
}

void TScreenCaster::Stop() {
  FRunning = false;
  FFrameTimer->SetEnabled(false);
  FStatusTimer->SetEnabled(false);
}

void TScreenCaster::Step() {
  if (!FRunning) return;
  // Casts longer than the tick count's 49 days are not expected; the stamp wraps as the viewer's
  // 32-bit media time does.
  const std::uint32_t elapsed = FScheduler.Now() - FStart;
  try {
    std::vector<std::uint8_t> jpeg = FSource();
    const std::uint64_t bytes = FSink.SendFrame(FOptions.Clock + elapsed, jpeg);
    FStatus.Bytes += bytes;
    FRecent.push_back({FScheduler.Now(), bytes});
  } catch (const std::exception& e) {
    Finish(e.what());
    return;
  } catch (...) {
    Finish("the frame could not be sent");
    return;
  }
  ++FStatus.Frames;
  if (FOptions.Frames != 0 && FStatus.Frames >= FOptions.Frames) {
    Finish("");
    return;
  }
  // Slot k is due k / Fps seconds after the start. A frame that took longer than its slot does not
  // bring a burst of late ones: the slots already past are skipped.
  const double period = 1000.0 / FOptions.Fps;
  const double now = static_cast<std::uint32_t>(FScheduler.Now() - FStart);
  std::uint64_t next = FSlot + 1;
  if (static_cast<double>(next) * period <= now)
    next = static_cast<std::uint64_t>(std::floor(now / period)) + 1;
  FSlot = next;
  const double delay = std::ceil(static_cast<double>(next) * period - now);
  FFrameTimer->SetInterval(static_cast<std::uint32_t>(std::clamp(delay, 1.0, 4.0e9)));
  FFrameTimer->SetEnabled(true);
}

void TScreenCaster::Report() {
  // The rates are taken from the frames' own times over the last few seconds (three frame periods
  // at a slow pace), not counted per status period: at one frame a second a status tick that falls
  // just before or after a frame would count 0, 1 or 2 frames in turn.
  const lecture::TTick now = FScheduler.Now();
  const double period = 1000.0 / FOptions.Fps;
  const double window = std::max(5000.0, 3 * period);
  while (!FRecent.empty() && static_cast<double>(now - FRecent.front().At) > window) FRecent.pop_front();
  const double n = static_cast<double>(FRecent.size());
  std::uint64_t bytes = 0;
  for (const RSent& s : FRecent) bytes += s.Bytes;
  if (FRecent.size() >= 2) {
    const double span = static_cast<double>(FRecent.back().At - FRecent.front().At);
    // While frames keep coming: from the first of them to the last.
    if (span > 0 && static_cast<double>(now - FRecent.back().At) <= 2 * span / (n - 1)) {
      FStatus.FramesPerSecond = (n - 1) * 1000 / span;
      FStatus.BytesPerSecond = static_cast<double>(bytes - FRecent.front().Bytes) * 1000 / span;
      if (FOnStatus) FOnStatus(FStatus);
      return;
    }
  }
  // A single frame, or none for a while: the frames over the time they had, which is no shorter
  // than the pace gives them, so that the figure falls when the frames stop coming.
  const double over = std::max({std::min(window, static_cast<double>(now - FStart)), n * period, 1.0});
  FStatus.FramesPerSecond = n * 1000 / over;
  FStatus.BytesPerSecond = static_cast<double>(bytes) * 1000 / over;
  if (FOnStatus) FOnStatus(FStatus);
}

void TScreenCaster::Finish(const std::string& error) {
  Stop();
  if (FOnFinished) FOnFinished(error);
}

}  // namespace tovik
