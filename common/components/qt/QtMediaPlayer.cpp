#include "common/components/qt/QtMediaPlayer.h"

#include <algorithm>

namespace lecture {

TQtMediaPlayer::TQtMediaPlayer(QWidget* Parent) : FEngine(std::make_unique<TQtMediaEngine>(Parent)) {
  auto& engine = FEngine->Callbacks();
  engine.StateChange = [this](TQtMediaEngine::EState, TQtMediaEngine::EState New) {
    if (auto handler = FEvents.PlayStateChange) handler(StateCode(New));
  };
  engine.PositionJump = [this](double Old, double New) {
    if (auto handler = FEvents.PositionChange) handler(Old, New);
  };
  engine.ScriptCommand = [this](const std::string& Type, const std::string& Param) {
    if (auto handler = FEvents.ScriptCommand) handler(Type, Param);
  };
  engine.Buffering = [this](bool Start) {
    if (auto handler = FEvents.Buffering) handler(Start);
  };
}

TQtMediaPlayer::~TQtMediaPlayer() = default;

void TQtMediaPlayer::SetVolume(int Volume) {
  FVolume = std::clamp(Volume, 0, 100);
  FEngine->SetVolume(FVolume / 100.0);
}

int TQtMediaPlayer::StateCode(TQtMediaEngine::EState State) {
  switch (State) {
    case TQtMediaEngine::EState::Paused:
      return psPaused;
    case TQtMediaEngine::EState::Playing:
      return psPlaying;
    case TQtMediaEngine::EState::Buffering:
      return psBuffering;
    default:
      return psStopped;
  }
}

}  // namespace lecture
