#pragma once
// What a ready program adds around a viewer control in its window: the keys and, for the player,
// the transport bar under the control, both over the control's viewer interface. Programs that show
// a viewer (play, watch, demo) make one after embedding the control.
#include <QPointer>
#include <memory>
#include <string>

#include "apps/lecture/ReadyProgram.h"
#include "apps/lecture/viewer/TransportBar.h"
#include "apps/lecture/viewer/ViewerActions.h"
#include "apps/lecture/viewer/ViewerKeys.h"

namespace lecture {

class TViewerWindow {
 public:
  // control must outlive this; program names the command in messages ("play", "watch").
  TViewerWindow(TControlWindow& window, IDispatch* control, bool withBar, std::string program);
  // Takes the bar and the keys away; the control it holds goes with the last of its references.
  ~TViewerWindow();
  TViewerWindow(const TViewerWindow&) = delete;
  TViewerWindow& operator=(const TViewerWindow&) = delete;

  TViewerActions& Actions() { return FActions; }
  // The transport bar, or nullptr without one.
  TTransportBar* Bar() const { return FBar; }
  // What the program is busy with (empty: nothing), in the bar when there is one, and as the busy
  // pointer over its windows.
  void SetBusy(const std::string& text);

 private:
  TViewerActions FActions;
  QPointer<TTransportBar> FBar;  // a child of the window
  std::unique_ptr<TViewerKeys> FKeys;
  bool FBusy = false;
};

}  // namespace lecture
