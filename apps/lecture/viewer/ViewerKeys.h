#pragma once
// The keyboard of the ready viewers. The keys work whatever widget of the program has the focus
// (web pages and videos take keys for themselves, so the keys are read by an application event
// filter before any widget sees them), except while a person types into a text field or a dialog
// is open.
#include <QObject>
#include <QPointer>
#include <QWidget>

#include "apps/lecture/viewer/ViewerActions.h"

namespace lecture {

class TViewerKeys : public QObject {
 public:
  // The keys as "lecture play --help" and "lecture watch --help" list them.
  static const char* const Help;

  // window is the program's window, which F shows full screen; both must outlive the keys.
  TViewerKeys(TViewerActions& actions, QWidget& window);
  ~TViewerKeys() override;

  // Acts on one key press; false when the key is none of the viewer's. A key held down repeats
  // jumps and volume steps, not the keys that switch something on and off.
  bool Press(int key, Qt::KeyboardModifiers modifiers, bool repeat = false);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Whether a key going to target is for the viewer rather than for what the person types in.
  static bool ForTheViewer(QObject* target);
  void ToggleFullScreen();

  TViewerActions& FActions;
  QPointer<QWidget> FWindow;
};

}  // namespace lecture
