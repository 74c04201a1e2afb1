#include "common/components/qt/QtMediaPlayer.h"

#include <QEvent>
#include <QVBoxLayout>
#include <QVideoSink>
#include <algorithm>

#include "common/components/qt/QtFillParent.h"

namespace lecture {

// Places the picture again whenever its area or its own window state changes.
class TQtMediaPlayer::TPlacer : public QObject {
 public:
  TPlacer(TQtMediaPlayer& Owner, QObject* Parent) : QObject(Parent), FOwner(Owner) {}

 protected:
  bool eventFilter(QObject*, QEvent* Event) override {
    switch (Event->type()) {
      case QEvent::Resize:
      case QEvent::Show:
      case QEvent::ParentChange:
      case QEvent::WindowStateChange:
        FOwner.PlaceVideo();
        break;
      default:
        break;
    }
    return false;
  }

 private:
  TQtMediaPlayer& FOwner;
};

TQtMediaPlayer::TQtMediaPlayer(QWidget* Parent) : FFrame(new QWidget(Parent)) {
  FFrame->setObjectName("MediaPlayer");
  if (Parent) new TQtFillParent(FFrame, Parent);
  auto* column = new QVBoxLayout(FFrame);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  FArea = new QWidget(FFrame);
  FArea->setObjectName("VideoArea");
  FArea->setAutoFillBackground(true);
  QPalette black = FArea->palette();
  black.setColor(QPalette::Window, Qt::black);
  FArea->setPalette(black);
  column->addWidget(FArea, 1);
  FEngine = std::make_unique<TQtMediaEngine>(FArea, false);
  FBar = new TQtMediaControlBar(*this, *FEngine->Player(), FFrame);
  column->addWidget(FBar);
  // Shown with its host, even when the host is on screen already.
  if (Parent) FFrame->show();

  auto* placer = new TPlacer(*this, FArea);
  FArea->installEventFilter(placer);
  if (QVideoWidget* video = FEngine->VideoWidget()) {
    video->installEventFilter(placer);
    // Queued: the sink reports a new size while it holds its own lock, which reading the size takes.
    QObject::connect(
        video->videoSink(), &QVideoSink::videoSizeChanged, placer, [this] { PlaceVideo(); },
        Qt::QueuedConnection);
  }
  PlaceVideo();

  auto& engine = FEngine->Callbacks();
  engine.StateChange = [this](TQtMediaEngine::EState, TQtMediaEngine::EState New) {
    if (FBar) FBar->ShowState(StateCode(New));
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
  // engine on its way out. The picture area goes with the frame.
  delete FBar.data();
  FEngine.reset();
  delete FFrame.data();
}

void TQtMediaPlayer::SetVolume(int Volume) {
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
  FEngine->SetStretch(Value);
  PlaceVideo();
}

void TQtMediaPlayer::SetFullScreen(bool Value) {
  FEngine->SetFullScreen(Value);
  PlaceVideo();
}

void TQtMediaPlayer::SetVisible(bool Value) {
  if (FFrame) FFrame->setVisible(Value);
  FEngine->SetVisible(Value);
}

void TQtMediaPlayer::PlaceVideo() {
  QVideoWidget* video = FEngine ? FEngine->VideoWidget() : nullptr;
  if (!video || !FArea || video->isWindow() || video->parentWidget() != FArea) return;
  const QRect area = FArea->rect();
  const QSize source = video->videoSink()->videoSize();
  if (FEngine->Stretch() || source.isEmpty()) {
    video->setGeometry(area);
    return;
  }
  QSize size = source;
  if (size.width() > area.width() || size.height() > area.height())
    size = source.scaled(area.size(), Qt::KeepAspectRatio);
  QRect placed(QPoint(0, 0), size);
  placed.moveCenter(area.center());
  video->setGeometry(placed);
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
