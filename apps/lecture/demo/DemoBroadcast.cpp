#include "apps/lecture/demo/DemoBroadcast.h"

#include "apps/lecture/demo/DemoSlides.h"
#include "common/platform/AtomicFile.h"
#include "live/cast/JpegEncoder.h"
#include "live/cast/LivingConfig.h"

namespace lecture {

namespace {
constexpr QSize kScreenSize(1024, 768);
}

TDemoBroadcast::TDemoBroadcast(IScheduler& scheduler, const std::filesystem::path& folder, double fps)
    : FScheduler(scheduler), FFolder(folder), FWriter(folder), FSink(FWriter) {
  tovik::RCastOptions options;
  options.Fps = fps;
  FCaster = std::make_unique<tovik::TScreenCaster>(
      scheduler, options,
      [this] {
        RLiveOverlay live;
        live.ElapsedMs = FScheduler.Now() - FStart;
        return tovik::EncodeJpeg(RenderDemoSlide(SlideAt(live.ElapsedMs), kScreenSize, &live), 80);
      },
      FSink);
  FCaster->OnFinished([this](const std::string& error) {
    if (!error.empty() && FOnFailed) FOnFailed(error);
  });
}

TDemoBroadcast::~TDemoBroadcast() {
  FCaster->Stop();
}

int TDemoBroadcast::SlideAt(std::uint32_t ms) {
  return static_cast<int>(ms / SlideMs % static_cast<std::uint32_t>(DemoSlideCount()));
}

std::string TDemoBroadcast::ConfigDocument(const std::string& mediaUrl, const std::string& screenUrl) {
  return tovik::LivingConfigDocument(mediaUrl, screenUrl, "Lenses");
}

void TDemoBroadcast::Start(const std::string& mediaUrl, const std::string& folderUrl) {
  WriteFileAtomically((FFolder / ConfigName).string(),
                      ConfigDocument(mediaUrl, folderUrl + tovik::TLiveChannelWriter::IndexName));
  FStart = FScheduler.Now();
  FCaster->Start();
}

void TDemoBroadcast::Stop() {
  FCaster->Stop();
}

}  // namespace lecture
