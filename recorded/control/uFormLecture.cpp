#include "recorded/control/uFormLecture.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

namespace kalvora {

TFormLecture::TFormLecture() : TFormFloating(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  // A window of its own, not a tool window: X11 window managers (openbox) refuse full screen to a
  // tool window and place it where they like.
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  setObjectName("FormLecture");
  setWindowTitle("FormLecture");
  FHost = this;
  SizePanelVideo = new TSizePanel(this, "SizePanelVideo");
  SizePanelVideo->SetColor(QColor(0x99, 0xb4, 0xd1));
  SizePanelVideo->hide();
  SizePanelVideo->OnResize = [this] { SizePanelVideoResize(); };
}

void TFormLecture::ShowFullScreen() {
  // On the screen of the form it comes from, covering it even where the window manager is slow to
  // take the full-screen state.
  const QWidget* home = FHomeParent ? FHomeParent->window() : nullptr;
  if (QScreen* screen = home ? home->screen() : QGuiApplication::primaryScreen())
    setGeometry(screen->geometry());
  showFullScreen();
  raise();
  activateWindow();
  // Said at once: a compositor confirms the full-screen state and size in its own time, and what
  // grabs the screen meanwhile must know which window covers it.
  setProperty(kCoversScreen, true);
}

void TFormLecture::FloatPanel() {
  TFormFloating::FloatPanel();
  SizePanelVideo->show();
  SizePanelVideo->raise();
}

void TFormLecture::RestorePanel() {
  setProperty(kCoversScreen, false);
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
