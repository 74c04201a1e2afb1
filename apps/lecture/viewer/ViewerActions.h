#pragma once
// What a person does with a viewer in a ready program, from the transport bar or the keyboard:
// play or pause, jump, step through the index, change speed, volume and sound. One place for both,
// over the viewer interface of the control. A refusal goes to OnRefused with the viewer's reason.
#include <functional>
#include <string>

#include "common/com/ViewerControl.h"

namespace lecture {

class TViewerActions {
 public:
  // The speeds on offer, slowest first.
  static constexpr double Rates[] = {0.5, 0.75, 1.0, 1.25, 1.5, 1.75, 2.0};
  static constexpr std::int32_t JumpMs = 5000;
  static constexpr int VolumeStep = 10;
  // Page Up within this much of an entry's start goes to the entry before it.
  static constexpr std::int32_t EntryRestartMs = 3000;

  // viewer may be empty (a control without the interface): then every action is refused.
  explicit TViewerActions(TComPtr<IViewerControl> viewer);

  IViewerControl* Viewer() const { return FViewer.Get(); }
  // The status now; an empty status (nothing open) when there is no viewer.
  RViewerStatus Status() const;

  // Each returns false when it was refused (and says why through OnRefused).
  bool TogglePlay();
  bool SeekTo(std::int32_t ms);
  bool SeekBy(std::int32_t ms);
  // +1 the next index entry, -1 the start of this one or, near it, the one before.
  bool StepEntry(int direction);
  bool SetRate(double rate);
  // One step of Rates faster (+1) or slower (-1).
  bool StepRate(int direction);
  bool SetVolume(int volume);
  bool ChangeVolume(int delta);
  bool SetMuted(bool muted);
  bool ToggleMute();
  bool SetFullScreen(bool on);

  std::function<void(const std::string& reason)> OnRefused;
  // After every action the viewer took, so that what shows it can look again at once.
  std::function<void()> OnDone;

 private:
  bool Call(const char* what, const std::function<HRESULT(IViewerControl&, RExcepInfo*)>& call);

  TComPtr<IViewerControl> FViewer;
};

}  // namespace lecture
