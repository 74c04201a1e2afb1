#pragma once
// The full-screen lecture window: a top-level window without an owner into which the lecture
// panel moves while the lecture is shown full screen, with its own video overlay in the bottom
// left corner.
#include <QPointer>
#include <QWidget>

#include "recorded/control/SizePanel.h"

namespace kalvora {

class TFormLecture : public QWidget {
 public:
  TFormLecture();
  // The panel this window shows when full screen, and the video panel it may overlay.
  void AttachPanel(QWidget* panel) { FPanel = panel; }
  void SetVideoPanel(QWidget* panel) { FVideoPanel = panel; }
  QWidget* Panel() const { return FPanel; }
  QWidget* VideoPanel() const { return FVideoPanel; }

  TSizePanel* SizePanelVideo;

 private:
  QPointer<QWidget> FPanel;
  QPointer<QWidget> FVideoPanel;
};

}  // namespace kalvora
