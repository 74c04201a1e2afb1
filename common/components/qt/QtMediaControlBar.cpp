/*
 * Builds a transport row of tool buttons, two sliders and a time label, and keeps it in step with
 * an IMediaPlayer by reading the player back. ShowState takes the player's state codes, swaps the
 * play/pause glyph, and starts or stops a 250 ms timer whose ticks call Refresh. Refresh copies
 * duration, position, volume and mute into the widgets. Viewer input goes the other way, through
 * lambdas that call the player and then Refresh. FShowing, raised only inside Refresh, keeps the
 * bar's own slider updates from being sent back to the player.
 */
#include "common/components/qt/QtMediaControlBar.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <cmath>

namespace lecture {
namespace {

using EGlyph = TQtMediaControlBar::EGlyph;
// Often enough for the seconds shown to step evenly.
constexpr int FollowMs = 250;

}  // namespace

// Paints onto a transparent 16 by 16 pixmap in the palette's light text grey. Qt arc angles are in
// sixteenths of a degree, so a start of -60*16 with a span of 120*16 draws a 120-degree arc
// centred on the right: the sound waves.
QIcon TQtMediaControlBar::Glyph(EGlyph glyph) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xe0, 0xe0, 0xe0));
  switch (glyph) {
    case EGlyph::Play:
      p.drawPolygon(QPolygonF({QPointF(4, 2), QPointF(14, 8), QPointF(4, 14)}));
      break;
    case EGlyph::Pause:
      p.drawRect(QRectF(3, 2, 3.5, 12));
      p.drawRect(QRectF(9.5, 2, 3.5, 12));
      break;
    case EGlyph::Stop:
      p.drawRect(QRectF(3, 3, 10, 10));
      break;
    case EGlyph::Sound:
    case EGlyph::Silent:
      p.drawPolygon(QPolygonF(
          {QPointF(1, 6), QPointF(4, 6), QPointF(8, 2), QPointF(8, 14), QPointF(4, 10), QPointF(1, 10)}));
      p.setBrush(Qt::NoBrush);
      p.setPen(QPen(QColor(0xe0, 0xe0, 0xe0), 1.5));
      if (glyph == EGlyph::Sound) {
        p.drawArc(QRectF(6, 4, 6, 8), -60 * 16, 120 * 16);
        p.drawArc(QRectF(6, 1, 9, 14), -60 * 16, 120 * 16);
      } else {
        p.drawLine(QPointF(10, 5), QPointF(15, 11));
        p.drawLine(QPointF(15, 5), QPointF(10, 11));
      }
      break;
  }
  return QIcon(pixmap);
}

namespace {

// Buttons stay flat until hovered and never take keyboard focus.
QToolButton* Button(QWidget* Parent, const char* Name, EGlyph Icon, const QString& Tip) {
  auto* b = new QToolButton(Parent);
  b->setObjectName(Name);
  b->setIcon(TQtMediaControlBar::Glyph(Icon));
  b->setToolTip(Tip);
  // The glyph says nothing to a screen reader; the tip says what a click does.
  b->setAccessibleName(Tip);
  b->setAutoRaise(true);
  b->setFocusPolicy(Qt::NoFocus);
  return b;
}

}  // namespace

TQtMediaControlBar::TQtMediaControlBar(IMediaPlayer& Player, QWidget* Parent)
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
  FPlayPause =
      Button(this, "PlayPause", EGlyph::Play, QCoreApplication::translate("MediaControlBar", "Play"));
  FStop = Button(this, "Stop", EGlyph::Stop, QCoreApplication::translate("MediaControlBar", "Stop"));
  FPosition = new QSlider(Qt::Horizontal, this);
  FPosition->setObjectName("Position");
  FPosition->setFocusPolicy(Qt::NoFocus);
  FPosition->setRange(0, 0);
  FPosition->setAccessibleName(QCoreApplication::translate("MediaControlBar", "Position"));
  FTime = new QLabel(this);
  FTime->setObjectName("Time");
  FMute = Button(this, "Mute", EGlyph::Sound, QCoreApplication::translate("MediaControlBar", "Mute"));
  FVolume = new QSlider(Qt::Horizontal, this);
  FVolume->setObjectName("Volume");
  FVolume->setFocusPolicy(Qt::NoFocus);
  FVolume->setRange(0, 100);
  FVolume->setAccessibleName(QCoreApplication::translate("MediaControlBar", "Volume"));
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
  // Raising the volume above zero also unmutes; otherwise the mute would keep the sound off.
  connect(FVolume, &QSlider::valueChanged, this, [this](int Volume) {
    if (FShowing) return;
    FPlayer.SetVolume(Volume);
    if (FPlayer.GetMute() && Volume > 0) FPlayer.SetMute(false);
    Refresh();
  });
  FFollow.setInterval(FollowMs);
  connect(&FFollow, &QTimer::timeout, this, [this] { Refresh(); });
  Refresh();
}

// Counts whole seconds, rounded down: 65.9 gives "1:05" and 3725 gives "1:02:05"; NaN, infinite or
// negative values show "0:00".
QString TQtMediaControlBar::FormatTime(double Seconds) {
  if (!std::isfinite(Seconds) || Seconds < 0) Seconds = 0;
  const long long total = std::llround(std::floor(Seconds));
  const long long h = total / 3600, m = total / 60 % 60, s = total % 60;
  if (h > 0) return QString::asprintf("%lld:%02lld:%02lld", h, m, s);
  return QString::asprintf("%lld:%02lld", m, s);
}

void TQtMediaControlBar::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  FVolume->setVisible(width() >= RoomForVolume);
}

void TQtMediaControlBar::ShowState(int State) {
  FState = State;
  // Buffering counts as running, so the button offers Pause and the position keeps being followed
  // while data arrives.
  const bool running = State == IMediaPlayer::psPlaying || State == IMediaPlayer::psBuffering;
  FPlayPause->setIcon(Glyph(running ? EGlyph::Pause : EGlyph::Play));
  FPlayPause->setToolTip(running ? QCoreApplication::translate("MediaControlBar", "Pause")
                                 : QCoreApplication::translate("MediaControlBar", "Play"));
  FPlayPause->setAccessibleName(FPlayPause->toolTip());
  if (running)
    FFollow.start();
  else
    FFollow.stop();
  Refresh();
}

void TQtMediaControlBar::Refresh() {
  // The flag stays raised until the end, so the valueChanged signals emitted by setRange and
  // setValue below neither seek nor set the volume.
  FShowing = true;
  const double duration = FPlayer.GetDuration();
  const double position = FPlayer.GetCurrentPosition();
  const int durationMs =
      std::isfinite(duration) && duration > 0 ? int(std::lround(std::min(duration, 2e6) * 1000)) : 0;
  FPosition->setRange(0, durationMs);
  // While the viewer drags, neither the handle nor the time label is moved; the sliderMoved
  // handler shows the dragged time instead.
  if (!FPosition->isSliderDown()) {
    FPosition->setValue(std::isfinite(position) ? int(std::lround(std::clamp(position, 0.0, 2e6) * 1000))
                                                : 0);
    FTime->setText(FormatTime(position) + " / " + FormatTime(duration));
  }
  FVolume->setValue(FPlayer.GetVolume());
  // The icon shows silence for mute or zero volume, but the tip follows mute alone, since mute is
  // what a click toggles.
  const bool silent = FPlayer.GetMute() || FPlayer.GetVolume() == 0;
  FMute->setIcon(Glyph(silent ? EGlyph::Silent : EGlyph::Sound));
  FMute->setToolTip(FPlayer.GetMute() ? QCoreApplication::translate("MediaControlBar", "Sound on")
                                      : QCoreApplication::translate("MediaControlBar", "Mute"));
  FMute->setAccessibleName(FMute->toolTip());
  FShowing = false;
}

void TQtMediaControlBar::PlayPauseClicked() {
  // Goes by the state last passed to ShowState, not by asking the player.
  if (FState == IMediaPlayer::psPlaying || FState == IMediaPlayer::psBuffering)
    FPlayer.Pause();
  else
    FPlayer.Play();
}

void TQtMediaControlBar::SeekToSlider() {
  // Slider values are milliseconds, so 90500 seeks to 90.5 seconds.
  FPlayer.SetCurrentPosition(FPosition->value() / 1000.0);
}

}  // namespace lecture
