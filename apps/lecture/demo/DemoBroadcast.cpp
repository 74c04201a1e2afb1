/*
 * Runs the demonstration's live screen: the constructor chains the caster's output into the
 * channel writer, passing first through a session recorder when a recording folder is given. Each
 * picture the caster asks for is the slide due at the lecture's elapsed time. Start must come
 * before pictures are wanted, as it fixes the tick they count from.
 */
#include "apps/lecture/demo/DemoBroadcast.h"

#include "apps/lecture/demo/DemoSlides.h"
#include "common/platform/AtomicFile.h"
#include "live/cast/JpegEncoder.h"
#include "live/cast/LivingConfig.h"

namespace lecture {

namespace {
constexpr QSize kScreenSize(1024, 768);
}

TDemoBroadcast::TDemoBroadcast(IScheduler& scheduler, const std::filesystem::path& folder, double fps,
                               const std::filesystem::path& recording)
    : FScheduler(scheduler), FFolder(folder), FWriter(folder), FSink(FWriter) {
  // Pictures go straight to the channel sink unless a recording is asked for; then the recording
  // sink, built around FSink and the recorder, takes its place.
  tovik::IFrameSink* out = &FSink;
  if (!recording.empty()) {
    FRecorder = std::make_unique<tovik::TSessionRecorder>(recording);
    FRecording = std::make_unique<tovik::TRecordingFrameSink>(
        FSink, *FRecorder, [this] { return FRecordOrigin ? FRecordOrigin() : 0u; },
        [this] { return std::string(DemoSlide(FSlide).Title); },
        [this](const std::string& error) {
          if (FOnFailed) FOnFailed(error);
        });
    out = FRecording.get();
  }
  tovik::RCastOptions options;
  options.Fps = fps;
  FCaster = std::make_unique<tovik::TScreenCaster>(
      scheduler, options,
      [this] {
        RLiveOverlay live;
        live.ElapsedMs = FScheduler.Now() - FStart;
        // Kept so the recording sink's title callback names the slide of the picture just made.
        FSlide = SlideAt(live.ElapsedMs);
        return tovik::EncodeJpeg(RenderDemoSlide(FSlide, kScreenSize, &live), 80);
      },
      *out);
  FCaster->OnFinished([this](const std::string& error) {
    if (!error.empty() && FOnFailed) FOnFailed(error);
  });
}

TDemoBroadcast::~TDemoBroadcast() {
  FCaster->Stop();
}

int TDemoBroadcast::SlideAt(std::uint32_t ms) {
  // For example, 13000 ms gives 13000 / 6000 = 2, so slide 2; with five slides, 31000 ms gives 5 %
  // 5 = 0 and wraps back to slide 0.
  return static_cast<int>(ms / SlideMs % static_cast<std::uint32_t>(DemoSlideCount()));
}

std::string TDemoBroadcast::ConfigDocument(const std::string& mediaUrl, const std::string& screenUrl) {
  return tovik::LivingConfigDocument(mediaUrl, screenUrl, "Lenses");
}

void TDemoBroadcast::Start(const std::string& mediaUrl, const std::string& folderUrl) {
  WriteFileAtomically((FFolder / ConfigName).string(),
                      ConfigDocument(mediaUrl, folderUrl + tovik::TLiveChannelWriter::IndexName));
  // Set before the caster starts, because its first picture is taken at once and its ElapsedMs
  // counts from FStart.
  FStart = FScheduler.Now();
  FCaster->Start();
}

void TDemoBroadcast::Stop() {
  FCaster->Stop();
}

}  // namespace lecture
