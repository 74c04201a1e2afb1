#include "recorded/control/uFormLecture.h"

#include <algorithm>

namespace kalvora {

TFormLecture::TFormLecture() : TFormFloating(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName("FormLecture");
  setWindowTitle("FormLecture");
  FHost = this;
  SizePanelVideo = new TSizePanel(this, "SizePanelVideo");
  SizePanelVideo->SetColor(QColor(0x99, 0xb4, 0xd1));
  SizePanelVideo->hide();
  SizePanelVideo->OnResize = [this] { SizePanelVideoResize(); };
}

void TFormLecture::ShowFullScreen() {
  showFullScreen();
  raise();
}

void TFormLecture::FloatPanel() {
  TFormFloating::FloatPanel();
  SizePanelVideo->show();
  SizePanelVideo->raise();
}

void TFormLecture::RestorePanel() {
  const bool shown = isVisible();
  TFormFloating::RestorePanel();
  if (shown) SizePanelVideo->hide();
}

void TFormLecture::SizePanelVideoResize() {
  if (isVisible()) FitVideoPanel(SizePanelVideo, FVideoPanel);
}

void FitVideoPanel(QWidget* overlay, QWidget* videoPanel) {
  if (!overlay || !videoPanel || videoPanel->parentWidget() != overlay) return;
  videoPanel->setGeometry(1, 1, std::max(0, overlay->width() - 2), std::max(0, overlay->height() - 2));
}

}  // namespace kalvora
