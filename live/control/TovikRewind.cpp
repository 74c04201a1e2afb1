/*
 * Keeps a history of the live screen's pictures and lets the viewer step back through it. The
 * constructor puts a hidden slider and a back-to-live button on the strip. It also hooks the
 * screen area's ChoosePicture, so each picture the area shows passes through Choose, which records
 * it and may swap it for an older one. A half-second timer runs Sync, which makes or drops the
 * history as the session goes live or stops, and keeps the slider in range. SetMinutes switches
 * all of this on or off, and SetBack moves the view and redraws.
 */
#include "live/control/TovikRewind.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextEdit>
#include <algorithm>

#include "live/screen/Session.h"
#include "live/screen/global.h"

namespace tovik {

namespace {

// Only a screen resource ("SCR", in any letter case) shows a picture that the history can replace.
bool ShowsPicture() {
  std::string type = CurrentResourceType.Get();
  for (char& c : type) c = char(std::toupper(static_cast<unsigned char>(c)));
  return type == "SCR";
}

// Keys typed into a text field are the field's.
bool TakesTyping(const QObject* target) {
  return qobject_cast<const QLineEdit*>(target) || qobject_cast<const QAbstractSpinBox*>(target) ||
         qobject_cast<const QTextEdit*>(target) || qobject_cast<const QPlainTextEdit*>(target);
}

}  // namespace

TTovikRewind::TTovikRewind(lecture::IScheduler& scheduler, TScreenArea& area, QWidget& strip, QWidget& keys,
                           RHistoryLimits limits)
    : FScheduler(scheduler), FArea(&area), FStrip(&strip), FKeys(&keys), FLimits(limits) {
  // Slider values are whole seconds, negative for the past and 0 for now. The range starts empty,
  // so nothing can be picked before a history exists.
  FSlider = new QSlider(Qt::Horizontal, &strip);
  FSlider->setObjectName("SliderRewind");
  FSlider->setToolTip(tr("Look back at the teacher's screen (Backspace: 10 s back)"));
  FSlider->setRange(0, 0);
  // Over the position track, whose knob would show through.
  QPalette palette = FSlider->palette();
  palette.setColor(QPalette::Window, strip.palette().color(QPalette::Window));
  FSlider->setPalette(palette);
  FSlider->setAutoFillBackground(true);
  FSlider->hide();
  connect(FSlider, &QSlider::valueChanged, this,
          [this](int value) { SetBack(std::uint32_t(-value) * 1000u); });
  FBackToLive = new QToolButton(&strip);
  FBackToLive->setObjectName("ButtonBackToLive");
  FBackToLive->setText(tr("back to live"));
  FBackToLive->setToolTip(tr("Show the teacher's screen as it is now (End)"));
  FBackToLive->hide();
  connect(FBackToLive, &QToolButton::clicked, this, [this] { BackToLive(); });
  // The strip's resize events reach eventFilter, which places the controls again.
  strip.installEventFilter(this);
  // From here on, every picture the area shows passes through Choose. The destructor removes this
  // hook.
  area.ChoosePicture = [this](const QImage& live) { return Choose(live); };
  FTimer = scheduler.CreateTimer();
  FTimer->SetInterval(500);
  FTimer->OnTimer([this] { Sync(); });
}

TTovikRewind::~TTovikRewind() {
  // The application-wide filter exists only while a span is set, so it is removed only in that
  // case and only while qApp still exists.
  if (FMinutes > 0 && qApp) qApp->removeEventFilter(this);
  if (FArea) FArea->ChoosePicture = nullptr;
  FTimer.reset();
}

void TTovikRewind::SetMinutes(int minutes) {
  // Out-of-range spans are clamped: 150 becomes 120, and -5 becomes 0.
  minutes = std::clamp(minutes, 0, MaxMinutes);
  if (minutes != FMinutes) {
    // A new span starts a new history: what the old one kept was bounded by its own span.
    FHistory.reset();
    FBackMs = 0;
  }
  // The keys work wherever the focus is in the viewer's window, as a person expects of a player.
  if (FMinutes == 0 && minutes > 0) qApp->installEventFilter(this);
  if (FMinutes > 0 && minutes == 0) qApp->removeEventFilter(this);
  FMinutes = minutes;
  // The timer runs only while a span is set. The Sync call below shows or hides the controls at
  // once instead of waiting for a tick.
  FTimer->SetEnabled(FMinutes > 0);
  Sync();
}

bool TTovikRewind::Active() const {
  return FMinutes > 0 && SessionState == ssLive;
}

void TTovikRewind::Sync() {
  if (!Active()) {
    // The pictures of a broadcast go with it.
    FHistory.reset();
    FBackMs = 0;
    ShowControls(false);
    return;
  }
  if (!FHistory) {
    RHistoryLimits limits = FLimits;
    // The span sets how long pictures are kept: 5 minutes keep 300000 ms. The other limits are the
    // ones given to the constructor.
    limits.KeepMs = std::uint32_t(FMinutes) * 60000u;
    FHistory = std::make_unique<TScreenHistory>(limits);
  }
  ShowControls(true);
  UpdateSlider();
  // Moved back, the screen replays: the picture of that long ago changes as time goes on.
  if (FBackMs > 0) Redraw();
}

// Every live picture is recorded at the scheduler's time, even while the view is moved back, so
// the history keeps filling. At now 70000 and 10000 ms back, Choose returns the picture for 60000.
// If the history has no picture for that time, it returns the live one.
QImage TTovikRewind::Choose(const QImage& live) {
  if (!FHistory || !Active()) return live;
  const std::uint32_t now = FScheduler.Now();
  FHistory->Record(live, now);
  if (FBackMs == 0) return live;
  QImage then = FHistory->PictureAt(now - FBackMs);
  return then.isNull() ? live : then;
}

void TTovikRewind::SetBack(std::uint32_t ms) {
  // The request is capped at the span the history holds now: asking for 90000 ms with 60000 ms
  // kept goes back 60000. Without a history the view stays live.
  FBackMs = FHistory ? std::min(ms, FHistory->SpanAt(FScheduler.Now())) : 0;
  UpdateSlider();
  Redraw();
}

std::string TTovikRewind::StatusText(const std::string& liveText) const {
  if (FBackMs == 0) return liveText;
  // The value is rounded to the nearest second: 14500 ms shows as "15 s back".
  return tr("%1 s back").arg((FBackMs + 500) / 1000).toStdString();
}

void TTovikRewind::UpdateSlider() {
  // Signals are blocked so that setting the value does not call SetBack again. The value is left
  // alone while the slider is held down, so a drag is not pulled away. At 14500 ms back the slider
  // sits at -15.
  const QSignalBlocker quiet(FSlider);
  const int span = FHistory ? int(FHistory->SpanAt(FScheduler.Now()) / 1000) : 0;
  FSlider->setRange(-span, 0);
  if (!FSlider->isSliderDown()) FSlider->setValue(-int((FBackMs + 500) / 1000));
  FBackToLive->setEnabled(FBackMs > 0);
}

void TTovikRewind::Redraw() {
  // A page shows no picture; drawing again would load the page again.
  if (FArea && ShowsPicture()) FArea->ShowResource();
}

void TTovikRewind::Place() {
  if (!FStrip) return;
  const int w = FStrip->width(), h = FStrip->height();
  // The button takes its preferred width, at least 60 and at most half the strip, and sits at the
  // right; the slider fills the rest. On a 300-wide strip with a 70-wide hint, the button gets x
  // 228 and width 70, and the slider gets width 224.
  const int bw = std::min(std::max(FBackToLive->sizeHint().width(), 60), w / 2);
  FBackToLive->setGeometry(w - bw - 2, 3, bw, std::max(h - 6, 10));
  FSlider->setGeometry(0, 0, std::max(w - bw - 6, 10), h);
}

void TTovikRewind::ShowControls(bool shown) {
  // This returns early only when both widgets are already in the state asked for; otherwise both
  // are set. When showing, both are first placed and raised above the position track.
  if (FSlider->isHidden() != shown && FBackToLive->isHidden() != shown) return;
  if (shown) {
    Place();
    FSlider->raise();
    FBackToLive->raise();
  }
  FSlider->setVisible(shown);
  FBackToLive->setVisible(shown);
}

bool TTovikRewind::eventFilter(QObject* watched, QEvent* event) {
  if (watched == FStrip && event->type() == QEvent::Resize) {
    Place();
  } else if (event->type() == QEvent::KeyPress && Active() && FHistory && FKeys && watched->isWidgetType() &&
             static_cast<QWidget*>(watched)->window() == FKeys->window() && !TakesTyping(watched)) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    if (key->key() == Qt::Key_End) {
      BackToLive();
      return true;
    }
    if (key->key() == Qt::Key_Backspace) {
      SetBack(FBackMs + KeyStepMs);
      return true;
    }
  }
  return false;
}

}  // namespace tovik
