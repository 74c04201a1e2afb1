/*
 * Builds the viewer's transport bar, a dark two-row grid with the position slider and times on top
 * and the play, entry, busy, speed and sound controls below, and keeps it in step with a
 * TViewerActions. User input on the widgets calls the actions directly. The widgets are only ever
 * set by Refresh, which reads the actions' Status and the viewer's entries; it runs every
 * RefreshMs and whenever a message or busy text changes. Refresh raises FShowing while it works,
 * and the slider handlers check that flag, so values Refresh sets are not turned back into seeks
 * or volume changes.
 */
#include "apps/lecture/viewer/TransportBar.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QProxyStyle>
#include <cmath>

#include "common/components/qt/QtMediaControlBar.h"

namespace lecture {
namespace {

using EGlyph = TQtMediaControlBar::EGlyph;

// A click on a slider's groove puts the handle there, as players do, instead of paging.
class TJumpingSliderStyle : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    // Making the left button the absolute-set button jumps the handle straight to the click point.
    if (hint == SH_Slider_AbsoluteSetButtons) return Qt::LeftButton;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
};

// Icon-only and flat until hovered. The button never takes focus, so a click leaves keyboard focus
// where it was.
QToolButton* Button(QWidget* parent, const char* name, EGlyph glyph, const QString& tip) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setIcon(TQtMediaControlBar::Glyph(glyph));
  b->setIconSize(QSize(18, 18));
  b->setToolTip(tip);
  b->setToolButtonStyle(Qt::ToolButtonIconOnly);
  b->setAutoRaise(true);
  b->setFocusPolicy(Qt::NoFocus);
  return b;
}

QSlider* Slider(QWidget* parent, const char* name, QStyle* style) {
  auto* s = new QSlider(Qt::Horizontal, parent);
  s->setObjectName(name);
  s->setFocusPolicy(Qt::NoFocus);
  s->setStyle(style);
  return s;
}

// Converts ms to seconds for the shared formatter.
QString Time(std::int32_t ms) {
  return TQtMediaControlBar::FormatTime(ms / 1000.0);
}

QString RateText(double rate) {
  // Keeps up to three significant digits, so 1.25 stays 1.25 and 0.5 stays 0.5, with the rate sign
  // after the number.
  return QString::number(rate, 'g', 3) + QChar(0x00D7);
}

}  // namespace

TTransportBar::TTransportBar(TViewerActions& actions, QWidget* parent) : QWidget(parent), FActions(actions) {
  setObjectName("TransportBar");
  setAutoFillBackground(true);
  // Dark like the video's own bar, so that the two read as one player.
  setStyleSheet(
      "#TransportBar { background: #1e1f22; }"
      "#TransportBar QLabel { color: #e6e6e6; }"
      "#TransportBar QLabel#TransportEntry { color: #9ccfff; font-weight: bold; }"
      "#TransportBar QLabel#TransportStatus { color: #f0c674; }"
      "#TransportBar QSlider::groove:horizontal { height: 6px; background: #4a4c52; border-radius: 3px; }"
      "#TransportBar QSlider::sub-page:horizontal { background: #3d8ee6; border-radius: 3px; }"
      "#TransportBar QSlider::handle:horizontal { background: #f2f2f2; width: 14px; margin: -5px 0;"
      " border-radius: 7px; }"
      "#TransportBar QSlider::handle:horizontal:disabled { background: #6b6d73; }"
      "#TransportBar QToolButton { border: none; padding: 3px; border-radius: 4px; }"
      "#TransportBar QToolButton:hover { background: #34363b; }"
      "#TransportBar QComboBox { color: #e6e6e6; background: #2b2d31; border: 1px solid #44464c;"
      " border-radius: 4px; padding: 1px 6px; min-width: 48px; }"
      "#TransportBar QComboBox QAbstractItemView { color: #e6e6e6; background: #2b2d31;"
      " selection-background-color: #3d8ee6; }"
      "#TransportBar QProgressBar { background: #2b2d31; border: none; border-radius: 3px; height: 6px; }"
      "#TransportBar QProgressBar::chunk { background: #f0c674; border-radius: 3px; }");
  // One style object serves both sliders; it is parented to the bar so it is deleted with the bar.
  auto* style = new TJumpingSliderStyle;
  style->setParent(this);

  FPlay = Button(this, "TransportPlay", EGlyph::Play,
                 QCoreApplication::translate("TransportBar", "Play (Space)"));
  FElapsed = new QLabel("0:00", this);
  FElapsed->setObjectName("TransportElapsed");
  FPosition = Slider(this, "TransportPosition", style);
  // The range stays empty until Refresh learns the length.
  FPosition->setRange(0, 0);
  FPosition->setAccessibleName(QCoreApplication::translate("TransportBar", "Position"));
  FLength = new QLabel("0:00", this);
  FLength->setObjectName("TransportLength");
  FEntry = new QLabel(this);
  FEntry->setObjectName("TransportEntry");
  FEntry->setMinimumWidth(40);
  // An ignored horizontal size policy means a long entry title never widens the bar; Refresh
  // elides the title to the width the label gets.
  FEntry->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  FBusy = new QProgressBar(this);
  FBusy->setObjectName("TransportBusy");
  FBusy->setTextVisible(false);
  FBusy->setFixedSize(90, 6);
  FBusy->hide();
  FStatus = new QLabel(this);
  FStatus->setObjectName("TransportStatus");
  FSpeed = new QComboBox(this);
  FSpeed->setObjectName("TransportSpeed");
  FSpeed->setFocusPolicy(Qt::NoFocus);
  FSpeed->setToolTip(QCoreApplication::translate("TransportBar", "Speed ([ and ])"));
  FSpeed->setAccessibleName(QCoreApplication::translate("TransportBar", "Speed"));
  // Each item carries its rate as data, which the activated handler and Refresh read back.
  for (double rate : TViewerActions::Rates) FSpeed->addItem(RateText(rate), rate);
  FMute = Button(this, "TransportMute", EGlyph::Sound,
                 QCoreApplication::translate("TransportBar", "Sound off (M)"));
  FVolume = Slider(this, "TransportVolume", style);
  FVolume->setRange(0, 100);
  FVolume->setFixedWidth(90);
  FVolume->setToolTip(QCoreApplication::translate("TransportBar", "Volume (Up and Down)"));
  FVolume->setAccessibleName(QCoreApplication::translate("TransportBar", "Volume"));

  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(8, 4, 10, 4);
  grid->setHorizontalSpacing(8);
  grid->setVerticalSpacing(2);
  grid->addWidget(FElapsed, 0, 0);
  grid->addWidget(FPosition, 0, 1);
  grid->addWidget(FLength, 0, 2);
  auto* row = new QHBoxLayout;
  row->setSpacing(8);
  row->addWidget(FPlay);
  row->addWidget(FEntry, 1);
  row->addWidget(FBusy);
  row->addWidget(FStatus);
  row->addSpacing(6);
  row->addWidget(FSpeed);
  row->addWidget(FMute);
  row->addWidget(FVolume);
  grid->addLayout(row, 1, 0, 1, 3);

  // The actions' own notice refreshes the bar; a refusal shows in it.
  connect(FPlay, &QToolButton::clicked, this, [this] { FActions.TogglePlay(); });
  // A drag seeks once, where it is let go; a click on the groove seeks at once.
  connect(FPosition, &QSlider::sliderReleased, this, [this] { SeekToSlider(); });
  // Values set by Refresh (FShowing) and changes during a drag do not seek. A click on the groove
  // changes the value without the handle being held, so it seeks at once.
  connect(FPosition, &QSlider::valueChanged, this, [this] {
    if (!FShowing && !FPosition->isSliderDown()) SeekToSlider();
  });
  // During a drag only the time labels follow the handle.
  connect(FPosition, &QSlider::sliderMoved, this, [this](int ms) { ShowTime(ms, FPosition->maximum()); });
  // activated fires only on the user's choice, not on Refresh's setCurrentIndex, so Refresh never
  // sends a rate back to the actions.
  connect(FSpeed, &QComboBox::activated, this,
          [this](int index) { FActions.SetRate(FSpeed->itemData(index).toDouble()); });
  connect(FMute, &QToolButton::clicked, this, [this] { FActions.ToggleMute(); });
  connect(FVolume, &QSlider::valueChanged, this, [this](int volume) {
    if (FShowing) return;
    // Raising the volume above zero while muted unmutes first, so the change can be heard.
    if (volume > 0 && FActions.Status().Muted) FActions.SetMuted(false);
    FActions.SetVolume(volume);
  });
  // The message timer is single-shot, and each ShowMessage restarts it, so a message clears
  // MessageMs after the latest call.
  FMessageTimer.setSingleShot(true);
  connect(&FMessageTimer, &QTimer::timeout, this, [this] {
    FMessage.clear();
    Refresh();
  });
  connect(&FRefresh, &QTimer::timeout, this, [this] { Refresh(); });
  // Polls the status every RefreshMs, so position, buffering and state stay current while nothing
  // is touched.
  FRefresh.start(RefreshMs);
  Refresh();
}

void TTransportBar::SetBusy(const QString& text) {
  // An empty text ends the busy state, and Refresh then falls back to buffering or hides the
  // indicator.
  FBusyText = text;
  Refresh();
  // Shown before whatever the program is about to wait for.
  repaint();
}

void TTransportBar::ShowMessage(const QString& text) {
  FMessage = text;
  FMessageTimer.start(MessageMs);
  Refresh();
}

void TTransportBar::ShowTime(std::int32_t position, std::int32_t length) {
  FElapsed->setText(Time(position));
  // A length of zero or less means the length is unknown, and the label shows --:--.
  FLength->setText(length > 0 ? Time(length) : QStringLiteral("--:--"));
}

void TTransportBar::SeekToSlider() {
  FActions.SeekTo(FPosition->value());
}

void TTransportBar::Refresh() {
  // Asking for the status may wait for the lecture's length while messages run; a refresh
  // meanwhile has nothing new to show.
  if (FShowing) return;
  // The flag stays set until the end, so the valueChanged signals caused by the setters below are
  // ignored by the handlers, and a nested Refresh returns at once.
  FShowing = true;
  const RViewerStatus s = FActions.Status();
  FEntries.clear();
  // Entries are read only for an open lecture that has a viewer; otherwise the list stays empty
  // and the entry label goes blank.
  if (s.Open && FActions.Viewer()) FActions.Viewer()->GetEntries(&FEntries);

  const bool playing = s.State == RViewerStatus::vsPlaying;
  // The buttons show glyphs; their text (what a click does) is for screen readers and scripts.
  FPlay->setIcon(TQtMediaControlBar::Glyph(playing ? EGlyph::Pause : EGlyph::Play));
  FPlay->setText(playing ? QCoreApplication::translate("TransportBar", "Pause")
                         : QCoreApplication::translate("TransportBar", "Play"));
  FPlay->setToolTip(playing ? QCoreApplication::translate("TransportBar", "Pause (Space)")
                            : QCoreApplication::translate("TransportBar", "Play (Space)"));
  FPlay->setEnabled(s.Open);

  FPosition->setEnabled(s.Seekable);
  // A negative length is clamped to 0 so the range stays valid.
  FPosition->setRange(0, std::max(s.Length, 0));
  // A held handle stays where the user has put it, so the labels keep showing the dragged time.
  if (!FPosition->isSliderDown()) {
    FPosition->setValue(s.Position);
    ShowTime(s.Position, s.Length);
  }
  // A CurrentEntry that is negative or past the end of the entries shows no title.
  const QString entry = s.CurrentEntry >= 0 && s.CurrentEntry < static_cast<std::int32_t>(FEntries.size())
                            ? QString::fromStdString(FEntries[s.CurrentEntry].Title)
                            : QString();
  // The title is elided to the label's current width, at least 40; the tooltip keeps the full
  // title.
  FEntry->setText(FEntry->fontMetrics().elidedText(entry, Qt::ElideRight, std::max(FEntry->width(), 40)));
  FEntry->setToolTip(entry);

  // Busy: what the program waits for, else the video filling its buffer.
  if (!FBusyText.isEmpty()) {
    // A range of 0 to 0 turns the bar into an indefinite busy indicator. A busy text takes
    // precedence over buffering, and a message takes precedence over either as the status text.
    FBusy->setRange(0, 0);
    FBusy->show();
    FStatus->setText(FMessage.isEmpty() ? FBusyText : FMessage);
  } else if (s.Buffering >= 0) {
    // Buffering is a percentage from 0 to 100; a negative value means the video is not buffering.
    FBusy->setRange(0, 100);
    FBusy->setValue(s.Buffering);
    FBusy->show();
    FStatus->setText(FMessage.isEmpty()
                         ? QCoreApplication::translate("TransportBar", "Buffering %1 %").arg(s.Buffering)
                         : FMessage);
  } else {
    FBusy->hide();
    FStatus->setText(FMessage);
  }

  FSpeed->setEnabled(s.RateAdjustable);
  // Selects the item whose rate is closest to the actual rate, keeping the earlier item on a tie;
  // with items 1 and 1.25, a rate of 1.1 selects 1.
  int nearest = 0;
  for (int i = 0; i < FSpeed->count(); ++i)
    if (std::abs(FSpeed->itemData(i).toDouble() - s.Rate) <
        std::abs(FSpeed->itemData(nearest).toDouble() - s.Rate))
      nearest = i;
  FSpeed->setCurrentIndex(nearest);

  FMute->setEnabled(s.Open);
  // The icon shows silence when muted or at volume 0, but the text and tooltip follow Muted alone
  // and name what a click will do.
  const bool silent = s.Muted || s.Volume == 0;
  FMute->setIcon(TQtMediaControlBar::Glyph(silent ? EGlyph::Silent : EGlyph::Sound));
  FMute->setText(s.Muted ? QCoreApplication::translate("TransportBar", "Sound on")
                         : QCoreApplication::translate("TransportBar", "Sound off"));
  FMute->setToolTip(s.Muted ? QCoreApplication::translate("TransportBar", "Sound on (M)")
                            : QCoreApplication::translate("TransportBar", "Sound off (M)"));
  FVolume->setEnabled(s.Open);
  // This is set while FShowing is raised, so the volume handler does not send the value back to
  // the actions.
  FVolume->setValue(s.Volume);
  FShowing = false;
}

}  // namespace lecture
