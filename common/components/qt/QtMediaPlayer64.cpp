/*
 * Builds the older media player component: a single picture filling its host, fed by the GStreamer
 * engine. Volume comes in hundredths of a decibel and is turned into a linear amplitude. The
 * display size is stored as given, with full screen handed to the picture's own window. Engine
 * states are mapped to this component's play-state codes.
 */
#include "common/components/qt/QtMediaPlayer64.h"

#include <algorithm>
#include <cmath>

#include "common/components/qt/QtFillParent.h"

namespace lecture {
namespace {
// Hundredths of a decibel (-100 dB): this value and anything below it is silence.
constexpr int SilentVolume = -10000;
}

TQtMediaPlayer64::TQtMediaPlayer64(QWidget* Parent)
    : FVideo(new TQtVideoWidget(Parent)), FEngine(std::make_unique<TGstMediaEngine>()) {
  if (Parent) new TQtFillParent(FVideo, Parent);
  auto& engine = FEngine->Callbacks();
  engine.Frame = [this] {
    if (FVideo) FVideo->SetFrame(FEngine->CurrentFrame());
  };
  engine.StateChange = [this](TGstMediaEngine::EState Old, TGstMediaEngine::EState New) {
    if (auto handler = FEvents.PlayStateChange) handler(StateCode(Old), StateCode(New));
  };
  engine.ScriptCommand = [this](const std::string& Type, const std::string& Param) {
    if (auto handler = FEvents.ScriptCommand) handler(Type, Param);
  };
  engine.Buffering = [this](bool Start) {
    if (auto handler = FEvents.Buffering) handler(Start);
  };
}

TQtMediaPlayer64::~TQtMediaPlayer64() {
  FEngine.reset();
  // The picture may live in a host that outlives us; it goes with the component.
  delete FVideo.data();
}

double TQtMediaPlayer64::LinearVolume(int Volume) {
  if (Volume <= SilentVolume) return 0.0;
  // 10 raised to the volume over 2000: -2000 gives 0.1, 0 gives 1.0, and values above 0 are capped
  // at 1.0.
  return std::pow(10.0, std::min(Volume, 0) / 2000.0);
}

void TQtMediaPlayer64::SetVolume(int Volume) {
  // The clamped value is kept for GetVolume: 500 is stored as 0 and -20000 as -10000.
  FVolume = std::clamp(Volume, SilentVolume, 0);
  FEngine->SetVolume(LinearVolume(FVolume));
}

void TQtMediaPlayer64::SetDisplaySize(int Size) {
  FDisplaySize = Size;
  // Any size other than full screen leaves full screen.
  if (FVideo) FVideo->SetFullScreen(Size == mpFullScreen);
}

int TQtMediaPlayer64::GetDisplaySize() const {
  // The viewer may have left full screen by itself.
  if (FDisplaySize == mpFullScreen && !(FVideo && FVideo->FullScreen())) return 0;
  return FDisplaySize;
}

int TQtMediaPlayer64::StateCode(TGstMediaEngine::EState State) {
  switch (State) {
    case TGstMediaEngine::EState::Paused:
      return mpPaused;
    case TGstMediaEngine::EState::Playing:
      return mpPlaying;
    case TGstMediaEngine::EState::Buffering:
      // Buffering reads as waiting.
      return mpWaiting;
    default:
      return mpStopped;
  }
}

}  // namespace lecture
