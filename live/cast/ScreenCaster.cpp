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
  if (FRunning) return;
  FRunning = true;
  FStatus = {};
  FLastReport = {};
  FStart = FLastReportTick = FScheduler.Now();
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
    FStatus.Bytes += FSink.SendFrame(FOptions.Clock + elapsed, jpeg);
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
  const lecture::TTick now = FScheduler.Now();
  const double seconds = static_cast<std::uint32_t>(now - FLastReportTick) / 1000.0;
  if (seconds > 0) {
    FStatus.FramesPerSecond = static_cast<double>(FStatus.Frames - FLastReport.Frames) / seconds;
    FStatus.BytesPerSecond = static_cast<double>(FStatus.Bytes - FLastReport.Bytes) / seconds;
  }
  FLastReport = FStatus;
  FLastReportTick = now;
  if (FOnStatus) FOnStatus(FStatus);
}

void TScreenCaster::Finish(const std::string& error) {
  Stop();
  if (FOnFinished) FOnFinished(error);
}

}  // namespace tovik
