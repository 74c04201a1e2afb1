#include "common/components/qt/QtMediaControlBar.h"

#include <QHBoxLayout>
#include <QMediaPlayer>
#include <QStyle>
#include <algorithm>
#include <cmath>

namespace lecture {
namespace {

QToolButton* Button(QWidget* Parent, const char* Name, QStyle::StandardPixmap Icon, const QString& Tip) {
  auto* b = new QToolButton(Parent);
  b->setObjectName(Name);
  b->setIcon(Parent->style()->standardIcon(Icon));
  b->setToolTip(Tip);
  b->setAutoRaise(true);
  b->setFocusPolicy(Qt::NoFocus);
  return b;
}

}  // namespace

TQtMediaControlBar::TQtMediaControlBar(IMediaPlayer& Player, QMediaPlayer& Engine, QWidget* Parent)
    : QWidget(Parent), FPlayer(Player) {
  setObjectName("MediaControlBar");
  setFixedHeight(BarHeight);
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
  p.setColor(QPalette::WindowText, QColor(0xe0, 0xe0, 0xe0));
  setPalette(p);

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(2, 0, 4, 0);
  row->setSpacing(2);
  FPlayPause = Button(this, "PlayPause", QStyle::SP_MediaPlay, "Play");
  FStop = Button(this, "Stop", QStyle::SP_MediaStop, "Stop");
  FPosition = new QSlider(Qt::Horizontal, this);
  FPosition->setObjectName("Position");
  FPosition->setFocusPolicy(Qt::NoFocus);
  FPosition->setRange(0, 0);
  FTime = new QLabel(this);
  FTime->setObjectName("Time");
  FMute = Button(this, "Mute", QStyle::SP_MediaVolume, "Mute");
  FVolume = new QSlider(Qt::Horizontal, this);
  FVolume->setObjectName("Volume");
  FVolume->setFocusPolicy(Qt::NoFocus);
  FVolume->setRange(0, 100);
  FVolume->setFixedWidth(60);
  row->addWidget(FPlayPause);
  row->addWidget(FStop);
  row->addWidget(FPosition, 1);
  row->addWidget(FTime);
  row->addWidget(FMute);
  row->addWidget(FVolume);

  connect(FPlayPause, &QToolButton::clicked, this, [this] { PlayPauseClicked(); });
  connect(FStop, &QToolButton::clicked, this, [this] { FPlayer.Stop(); });
  // A drag seeks once, where it is let go; a click or key on the groove seeks at once.
  connect(FPosition, &QSlider::sliderReleased, this, [this] { SeekToSlider(); });
  connect(FPosition, &QSlider::valueChanged, this, [this] {
    if (!FShowing && !FPosition->isSliderDown()) SeekToSlider();
  });
  connect(FPosition, &QSlider::sliderMoved, this, [this](int Ms) {
    FTime->setText(FormatTime(Ms / 1000.0) + " / " + FormatTime(FPosition->maximum() / 1000.0));
  });
  connect(FMute, &QToolButton::clicked, this, [this] {
    FPlayer.SetMute(!FPlayer.GetMute());
    Refresh();
  });
  connect(FVolume, &QSlider::valueChanged, this, [this](int Volume) {
    if (FShowing) return;
    FPlayer.SetVolume(Volume);
    if (FPlayer.GetMute() && Volume > 0) FPlayer.SetMute(false);
    Refresh();
  });
  connect(&Engine, &QMediaPlayer::positionChanged, this, [this] { Refresh(); });
  connect(&Engine, &QMediaPlayer::durationChanged, this, [this] { Refresh(); });
  Refresh();
}

QString TQtMediaControlBar::FormatTime(double Seconds) {
  if (!std::isfinite(Seconds) || Seconds < 0) Seconds = 0;
  const long long total = std::llround(std::floor(Seconds));
  const long long h = total / 3600, m = total / 60 % 60, s = total % 60;
  if (h > 0) return QString::asprintf("%lld:%02lld:%02lld", h, m, s);
  return QString::asprintf("%lld:%02lld", m, s);
}

void TQtMediaControlBar::ShowState(int State) {
  FState = State;
  const bool running = State == IMediaPlayer::psPlaying || State == IMediaPlayer::psBuffering;
  FPlayPause->setIcon(style()->standardIcon(running ? QStyle::SP_MediaPause : QStyle::SP_MediaPlay));
  FPlayPause->setToolTip(running ? "Pause" : "Play");
  Refresh();
}

void TQtMediaControlBar::Refresh() {
  FShowing = true;
  const double duration = FPlayer.GetDuration();
  const double position = FPlayer.GetCurrentPosition();
  const int durationMs =
      std::isfinite(duration) && duration > 0 ? int(std::lround(std::min(duration, 2e6) * 1000)) : 0;
  FPosition->setRange(0, durationMs);
  if (!FPosition->isSliderDown()) {
    FPosition->setValue(std::isfinite(position) ? int(std::lround(std::clamp(position, 0.0, 2e6) * 1000))
                                                : 0);
    FTime->setText(FormatTime(position) + " / " + FormatTime(duration));
  }
  FVolume->setValue(FPlayer.GetVolume());
  const bool silent = FPlayer.GetMute() || FPlayer.GetVolume() == 0;
  FMute->setIcon(style()->standardIcon(silent ? QStyle::SP_MediaVolumeMuted : QStyle::SP_MediaVolume));
  FMute->setToolTip(FPlayer.GetMute() ? "Sound on" : "Mute");
  FShowing = false;
}

void TQtMediaControlBar::PlayPauseClicked() {
  if (FState == IMediaPlayer::psPlaying || FState == IMediaPlayer::psBuffering)
    FPlayer.Pause();
  else
    FPlayer.Play();
}

void TQtMediaControlBar::SeekToSlider() {
  FPlayer.SetCurrentPosition(FPosition->value() / 1000.0);
}

}  // namespace lecture
