#include "common/components/qt/QtMediaPlayer64.h"

#include <algorithm>
#include <cmath>

namespace lecture {
namespace {
constexpr int SilentVolume = -10000;
}

TQtMediaPlayer64::TQtMediaPlayer64(QWidget* Parent) : FEngine(std::make_unique<TQtMediaEngine>(Parent)) {
  auto& engine = FEngine->Callbacks();
  engine.StateChange = [this](TQtMediaEngine::EState Old, TQtMediaEngine::EState New) {
    if (auto handler = FEvents.PlayStateChange) handler(StateCode(Old), StateCode(New));
  };
  engine.ScriptCommand = [this](const std::string& Type, const std::string& Param) {
    if (auto handler = FEvents.ScriptCommand) handler(Type, Param);
  };
  engine.Buffering = [this](bool Start) {
    if (auto handler = FEvents.Buffering) handler(Start);
  };
}

TQtMediaPlayer64::~TQtMediaPlayer64() = default;

double TQtMediaPlayer64::LinearVolume(int Volume) {
  if (Volume <= SilentVolume) return 0.0;
  return std::pow(10.0, std::min(Volume, 0) / 2000.0);
}

void TQtMediaPlayer64::SetVolume(int Volume) {
  FVolume = std::clamp(Volume, SilentVolume, 0);
  FEngine->SetVolume(LinearVolume(FVolume));
}

void TQtMediaPlayer64::SetDisplaySize(int Size) {
  FDisplaySize = Size;
  FEngine->SetFullScreen(Size == mpFullScreen);
}

int TQtMediaPlayer64::GetDisplaySize() const {
  // The viewer may have left full screen by itself.
  if (FDisplaySize == mpFullScreen && !FEngine->FullScreen()) return 0;
  return FDisplaySize;
}

int TQtMediaPlayer64::StateCode(TQtMediaEngine::EState State) {
  switch (State) {
    case TQtMediaEngine::EState::Paused:
      return mpPaused;
    case TQtMediaEngine::EState::Playing:
      return mpPlaying;
    case TQtMediaEngine::EState::Buffering:
      return mpWaiting;
    default:
      return mpStopped;
  }
}

}  // namespace lecture
