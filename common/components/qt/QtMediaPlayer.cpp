/*
 * Builds the newer media player component inside its host: a borderless frame with the picture
 * above and the control bar below. The GStreamer engine drives both through callbacks: each new
 * frame goes to the picture, each state is turned into a play-state code for the bar and the host,
 * and a position jump refreshes the bar before the host hears of it. The widgets sit behind
 * QPointer because the host may free the frame first, so every callback checks them before use.
 */
#include "common/components/qt/QtMediaPlayer.h"

#include <QVBoxLayout>
#include <algorithm>

#include "common/components/qt/QtFillParent.h"

namespace lecture {

TQtMediaPlayer::TQtMediaPlayer(QWidget* Parent)
    : FFrame(new QWidget(Parent)), FEngine(std::make_unique<TGstMediaEngine>()) {
  FFrame->setObjectName("MediaPlayer");
  if (Parent) new TQtFillParent(FFrame, Parent);
  auto* column = new QVBoxLayout(FFrame);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  FVideo = new TQtVideoWidget(FFrame);
  FVideo->setObjectName("VideoArea");
  FVideo->SetFit(false);
  column->addWidget(FVideo, 1);
  // The bar is given this component, so it can read and drive the engine through it.
  FBar = new TQtMediaControlBar(*this, FFrame);
  column->addWidget(FBar);
  // Shown with its host, even when the host is on screen already.
  if (Parent) FFrame->show();

  auto& engine = FEngine->Callbacks();
  // Fetches the engine's current frame on each notice and hands it to the picture; it is dropped
  // once the host has freed the picture.
  engine.Frame = [this] {
    if (FVideo) FVideo->SetFrame(FEngine->CurrentFrame());
  };
  engine.StateChange = [this](TGstMediaEngine::EState, TGstMediaEngine::EState New) {
    if (FBar) FBar->ShowState(StateCode(New));
    // The host handler is copied before the call, so it still runs whole if the host replaces the
    // event during it.
    if (auto handler = FEvents.PlayStateChange) handler(StateCode(New));
  };
  engine.PositionJump = [this](double Old, double New) {
    if (FBar) FBar->Refresh();
    if (auto handler = FEvents.PositionChange) handler(Old, New);
  };
  engine.ScriptCommand = [this](const std::string& Type, const std::string& Param) {
    if (auto handler = FEvents.ScriptCommand) handler(Type, Param);
  };
  engine.Buffering = [this](bool Start) {
    if (auto handler = FEvents.Buffering) handler(Start);
  };
}

TQtMediaPlayer::~TQtMediaPlayer() {
  // The bar first: stopping the engine reports a last position, which the bar must not read from an
  // engine on its way out. The picture goes with the frame.
  delete FBar.data();
  FEngine.reset();
  delete FFrame.data();
}

void TQtMediaPlayer::SetVolume(int Volume) {
  // Only the clamped 0..100 value is kept and returned by GetVolume; 150 becomes 100, which
  // reaches the engine as 1.0.
  FVolume = std::clamp(Volume, 0, 100);
  FEngine->SetVolume(FVolume / 100.0);
  if (FBar) FBar->Refresh();
}

void TQtMediaPlayer::SetMute(bool Value) {
  FEngine->SetMuted(Value);
  if (FBar) FBar->Refresh();
}

void TQtMediaPlayer::SetUiMode(const std::string& Mode) {
  FUiMode = Mode;
  if (FBar) FBar->setVisible(Mode != "none");
}

void TQtMediaPlayer::SetStretchToFit(bool Value) {
  if (FVideo) FVideo->SetFit(Value);
}

void TQtMediaPlayer::SetFullScreen(bool Value) {
  if (FVideo) FVideo->SetFullScreen(Value);
}

void TQtMediaPlayer::SetVisible(bool Value) {
  if (FFrame) FFrame->setVisible(Value);
}

void TQtMediaPlayer::SetFocus() {
  if (FVideo) FVideo->setFocus();
}

int TQtMediaPlayer::StateCode(TGstMediaEngine::EState State) {
  switch (State) {
    case TGstMediaEngine::EState::Paused:
      return psPaused;
    case TGstMediaEngine::EState::Playing:
      return psPlaying;
    case TGstMediaEngine::EState::Buffering:
      return psBuffering;
    // Stopped, and any state not listed, reads as stopped.
    default:
      return psStopped;
  }
}

}  // namespace lecture
