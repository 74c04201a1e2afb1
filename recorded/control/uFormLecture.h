#pragma once
// The full-screen lecture window: a borderless window on top of all others, covering the screen,
// into which the lecture panel floats while the lecture is shown full screen, with its own video
// overlay in the bottom left corner.
#include <QPointer>

#include "recorded/control/SizePanel.h"
#include "recorded/control/uFormFloating.h"

namespace kalvora {

// The property a window of the program holds while it covers the screen (the programs' screenshots
// read it).
inline constexpr const char* kCoversScreen = "coversScreen";

class TFormLecture : public TFormFloating {
 public:
  TFormLecture();
  // The video panel fitted into this window's overlay.
  void SetVideoPanel(QWidget* panel) { FVideoPanel = panel; }
  QWidget* VideoPanel() const { return FVideoPanel; }

  // Shows the window over the whole screen.
  void ShowFullScreen();
  void FloatPanel() override;
  void RestorePanel() override;
  // Fits the video panel into the overlay, 1 pixel in from each side, while this window shows.
  void SizePanelVideoResize();

  TSizePanel* SizePanelVideo;

 private:
  QPointer<QWidget> FVideoPanel;
};

// Fits the video panel into overlay (when the panel is in it): 1 pixel in from each side, so the
// overlay's frame stays free for its resize grip.
void FitVideoPanel(QWidget* overlay, QWidget* videoPanel);

}  // namespace kalvora
