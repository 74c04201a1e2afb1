#include "apps/lecture/viewer/ViewerKeys.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace lecture {

const char* const TViewerKeys::Help =
    "Keys (whatever part of the window has the focus, except while typing into a text field):\n"
    "  Space                play / pause\n"
    "  Left, Right          5 seconds back, forward\n"
    "  Up, Down             volume up, down\n"
    "  Page Up, Page Down   the start of this index entry (the one before near its start), the next one\n"
    "  [, ]                 slower, faster (0.5x to 2x)\n"
    "  M                    sound off / on\n"
    "  F                    full screen (the window; it leaves the viewer's own full screen first)\n"
    "  Esc                  leave full screen\n"
    "  Home                 back to the start";

TViewerKeys::TViewerKeys(TViewerActions& actions, QWidget& window) : FActions(actions), FWindow(&window) {
  qApp->installEventFilter(this);
}

TViewerKeys::~TViewerKeys() {
  if (qApp) qApp->removeEventFilter(this);
}

namespace {

// Whether w is a text field that is typed into (or the part of one that takes the typing).
bool TakesTyping(QWidget* w) {
  if (auto* line = qobject_cast<QLineEdit*>(w)) return !line->isReadOnly();
  if (qobject_cast<QAbstractSpinBox*>(w)) return true;
  if (auto* combo = qobject_cast<QComboBox*>(w)) return combo->isEditable();
  // A text editor, or its viewport that takes its typing.
  for (QWidget* editor : {w, w->parentWidget()}) {
    if (auto* text = qobject_cast<QTextEdit*>(editor); text && !text->isReadOnly()) return true;
    if (auto* plain = qobject_cast<QPlainTextEdit*>(editor); plain && !plain->isReadOnly()) return true;
  }
  return false;
}

}  // namespace

bool TViewerKeys::ForTheViewer(QObject* target) {
  if (QApplication::activeModalWidget()) return false;
  auto* widget = qobject_cast<QWidget*>(target);
  if (!widget) return false;
  // A key goes to the widget with the focus and, when that one leaves it, on to its parents: a
  // text field with the focus keeps its keys from the viewer either way.
  for (QWidget* w : {widget, QApplication::focusWidget(), widget->window()->focusWidget()})
    if (w && TakesTyping(w)) return false;
  return true;
}

bool TViewerKeys::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  if (!ForTheViewer(watched)) return false;
  // Esc also reaches the viewer, which leaves its own full screen by it.
  if (key->key() == Qt::Key_Escape) {
    if (FWindow && FWindow->isFullScreen()) FWindow->showNormal();
    return false;
  }
  return Press(key->key(), key->modifiers(), key->isAutoRepeat());
}

bool TViewerKeys::Press(int key, Qt::KeyboardModifiers modifiers, bool repeat) {
  // Keys held with Ctrl, Alt or Meta belong to whatever has the focus.
  if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
  const bool toggle = key == Qt::Key_Space || key == Qt::Key_M || key == Qt::Key_F;
  if (repeat && toggle) return true;
  switch (key) {
    case Qt::Key_Space:
      FActions.TogglePlay();
      return true;
    case Qt::Key_Left:
      FActions.SeekBy(-TViewerActions::JumpMs);
      return true;
    case Qt::Key_Right:
      FActions.SeekBy(TViewerActions::JumpMs);
      return true;
    case Qt::Key_Up:
      FActions.ChangeVolume(TViewerActions::VolumeStep);
      return true;
    case Qt::Key_Down:
      FActions.ChangeVolume(-TViewerActions::VolumeStep);
      return true;
    case Qt::Key_PageUp:
      FActions.StepEntry(-1);
      return true;
    case Qt::Key_PageDown:
      FActions.StepEntry(1);
      return true;
    case Qt::Key_BracketLeft:
      FActions.StepRate(-1);
      return true;
    case Qt::Key_BracketRight:
      FActions.StepRate(1);
      return true;
    case Qt::Key_M:
      FActions.ToggleMute();
      return true;
    case Qt::Key_F:
      ToggleFullScreen();
      return true;
    case Qt::Key_Home:
      FActions.SeekTo(0);
      return true;
    default:
      return false;
  }
}

void TViewerKeys::ToggleFullScreen() {
  // The viewer's own full screen covers the window: F leaves it first.
  if (FActions.Status().FullScreen) {
    FActions.SetFullScreen(false);
    return;
  }
  if (!FWindow) return;
  if (FWindow->isFullScreen())
    FWindow->showNormal();
  else
    FWindow->showFullScreen();
}

}  // namespace lecture
