#include "apps/lecture/demo/DemoBroadcast.h"

#include <pugixml.hpp>
#include <sstream>

#include "apps/lecture/demo/DemoSlides.h"
#include "common/platform/AtomicFile.h"
#include "live/cast/JpegEncoder.h"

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
  pugi::xml_document doc;
  auto decl = doc.append_child(pugi::node_declaration);
  decl.append_attribute("version") = "1.0";
  decl.append_attribute("encoding") = "UTF-8";
  auto item = doc.append_child("living").append_child("item");
  item.append_attribute("room") = "101";
  item.append_attribute("teacher") = "Li Wen";
  item.append_attribute("title") = "Lenses";
  item.append_attribute("start") = "now";
  item.append_attribute("media") = mediaUrl.c_str();
  item.append_attribute("spare") = "";
  item.append_attribute("screen") = screenUrl.c_str();
  std::ostringstream out;
  doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
  return out.str();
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
