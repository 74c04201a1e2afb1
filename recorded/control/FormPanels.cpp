#include "recorded/control/FormPanels.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>

#include "recorded/control/KalvoraPlayerFormImpl.h"
#include "recorded/control/uFormLecture.h"

namespace kalvora {

using lecture::TAlign;

TFormPanels::RSavedSizes& TFormPanels::Saved() {
  static RSavedSizes sizes;
  return sizes;
}

TFormPanels::TFormPanels(TKalvoraPlayerForm& form) : F(form) {
  F.suiPanelVideo->installEventFilter(this);
  F.PanelLecture->installEventFilter(this);
}

TFormPanels::~TFormPanels() {
  RemoveKeyboardHook();
}

// --- the video panel's buttons ---

void TFormPanels::suiButMaxVideoClick() {
  F.suiButMaxVideo->hide();
  F.suiButMinVideo->show();
  MaximizeVideo(true);
}

void TFormPanels::suiButMinVideoClick() {
  F.suiButMaxVideo->show();
  F.suiButMinVideo->hide();
  MaximizeVideo(false);
}

void TFormPanels::suiButCloseVideoClick() {
  QWidget* video = F.suiPanelVideo;
  QWidget* away = video->parentWidget();
  if (away != F.Panel1) MoveVideoInto(F.Panel1);
  if (away && away != F.Panel1) away->hide();
  // Back at the top of the column, above its splitter, as high as it is wide plus its caption.
  const int width = F.Panel1->contentsRect().width();
  lecture::SetAlign(video, TAlign::alTop, false);
  video->setGeometry(0, 0, width, width + TCaptionPanel::CaptionHeight);
  F.Splitter2->move(0, video->height());
  lecture::Realign(F.Panel1);
  const int x = video->width() - 19;
  F.suiButCloseVideo->move(x, F.suiButCloseVideo->y());
  F.suiButMaxVideo->move(x - 25, F.suiButMaxVideo->y());
  F.suiButMinVideo->move(x - 25, F.suiButMinVideo->y());
  F.suiButVideoFullScreen->move(x - 50, F.suiButVideoFullScreen->y());
  // "+" and "-" share one place, "+" in front.
  F.suiButCloseVideo->hide();
  F.suiButMinVideo->show();
  F.suiButMaxVideo->show();
  F.suiButMaxVideo->raise();
  if (F.suiButVideoFullScreen->parentWidget() == video) F.suiButVideoFullScreen->show();
}

// --- the lecture panel's buttons ---

void TFormPanels::suiButMaxPicClick() {
  if (F.Panel1->isHidden() || F.Panel1->width() <= 0) return;
  F.suiButMaxPic->hide();
  F.suiButMinPic->show();
  HideLeftColumn(true);
  lecture::SetAlign(F.suiPanelVideo, TAlign::alNone);
  F.SizePanelVideo->raise();
  ShowOverlayButtons();
  MoveVideoInto(F.SizePanelVideo);
  // Without lecture pages the overlay already shows the video itself.
  if (F.suiButVideoFullScreen->parentWidget() != F.PanelLecture) {
    F.SizePanelVideo->show();
    SizePanelVideoResize();
  }
}

void TFormPanels::suiButMinPicClick() {
  F.suiButMaxPic->show();
  F.suiButMinPic->hide();
  suiButCloseVideoClick();
  HideLeftColumn(false);
}

void TFormPanels::suiButLectureFullScreenClick() {
  TFormLecture* window = F.FormLecture();
  if (!window) return;
  window->ShowFullScreen();
  window->FloatPanel();
  QWidget* from = F.suiPanelVideo->parentWidget();
  lecture::SetAlign(F.suiPanelVideo, TAlign::alNone);
  ShowOverlayButtons();
  MoveVideoInto(window->SizePanelVideo);
  // Coming from the maximised lecture, the form's overlay would stay behind empty.
  if (from == F.SizePanelVideo) F.SizePanelVideo->hide();
  window->SizePanelVideo->raise();
  window->SizePanelVideo->show();
  window->SizePanelVideoResize();
}

void TFormPanels::ShowOverlayButtons() {
  F.suiButCloseVideo->show();
  F.suiButMaxVideo->hide();
  F.suiButMinVideo->hide();
  if (F.suiButVideoFullScreen->parentWidget() == F.suiPanelVideo) F.suiButVideoFullScreen->hide();
}

void TFormPanels::MoveVideoInto(QWidget* overlay) {
  QWidget* video = F.suiPanelVideo;
  if (video->parentWidget() == overlay) return;
  const bool hidden = video->isHidden();
  video->setParent(overlay);
  // In an overlay the panel sits 1 pixel in, leaving the overlay's frame as its grip.
  if (overlay != F.Panel1) video->move(1, 1);
  if (!hidden) video->show();
}

void TFormPanels::SizePanelVideoResize() {
  if (F.isVisible()) FitVideoPanel(F.SizePanelVideo, F.suiPanelVideo);
}

// --- the two layouts of the left column ---

void TFormPanels::MaximizeVideo(bool on) {
  auto& saved = Saved();
  if (on) {
    saved.SavedVideoColumnWidth = F.Panel1->width();
    saved.SavedVideoHeight = F.suiPanelVideo->height();
    F.suiPanelLecture->hide();
    lecture::SetAlign(F.Panel1, TAlign::alClient);
    F.suiPageControlInfo->hide();
    lecture::SetAlign(F.suiPanelVideo, TAlign::alClient);
    return;
  }
  F.suiPanelLecture->show();
  F.suiPageControlInfo->show();
  // The places are given first and the sides laid out once, so that each splitter comes back
  // beside the panel it resizes.
  const QRect area = F.contentsRect();
  lecture::SetAlign(F.Panel1, TAlign::alLeft, false);
  F.Panel1->setGeometry(area.left(), area.top(), saved.SavedVideoColumnWidth, area.height());
  F.Splitter1->move(area.left() + F.Panel1->width(), area.top());
  lecture::SetAlign(F.suiPanelVideo, TAlign::alTop, false);
  F.suiPanelVideo->setGeometry(0, 0, F.Panel1->width(), saved.SavedVideoHeight);
  F.Splitter2->move(0, F.suiPanelVideo->height());
  lecture::Realign(&F);
  lecture::Realign(F.Panel1);
}

void TFormPanels::HideLeftColumn(bool on) {
  auto& saved = Saved();
  if (on) {
    if (F.Panel1->isHidden() || F.Panel1->width() <= 0) return;
    saved.SavedColumnWidth = F.Panel1->width();
    F.Panel1->hide();
    return;
  }
  if (saved.SavedColumnWidth == 0) return;
  F.Panel1->resize(saved.SavedColumnWidth, F.Panel1->height());
  F.Panel1->show();
}

// --- Esc ---

void TFormPanels::LeaveFullScreen() {
  TFormLecture* window = F.FormLecture();
  if (!window || !window->isVisible()) return;
  window->RestorePanel();
  suiButCloseVideoClick();
}

void TFormPanels::InstallKeyboardHook() {
  if (FHook || !qApp) return;
  qApp->installEventFilter(this);
  FHook = true;
}

void TFormPanels::RemoveKeyboardHook() {
  if (!FHook) return;
  if (qApp) qApp->removeEventFilter(this);
  FHook = false;
}

bool TFormPanels::EscapePressed(QEvent* event) {
  if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
  return static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape;
}

bool TFormPanels::eventFilter(QObject* watched, QEvent* event) {
  // Esc reaches its target as well; only the first of its events finds the window shown.
  if (FHook && EscapePressed(event)) {
    LeaveFullScreen();
    return false;
  }
  if (watched == F.PanelLecture && event->type() == QEvent::Resize) {
    // The form's overlay keeps its place at the bottom left of the lecture area.
    auto* resize = static_cast<QResizeEvent*>(event);
    if (resize->oldSize().isValid())
      F.SizePanelVideo->move(F.SizePanelVideo->x(),
                             F.SizePanelVideo->y() + resize->size().height() - resize->oldSize().height());
    return false;
  }
  if (watched != F.suiPanelVideo) return false;
  // Dragging the video panel while it is in an overlay moves the overlay within its parent.
  QWidget* overlay = F.suiPanelVideo->parentWidget();
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      if (!overlay || overlay == F.Panel1) return false;
      FDragging = true;
      FDragFrom = static_cast<QMouseEvent*>(event)->position().toPoint();
      return true;
    case QEvent::MouseMove: {
      if (!FDragging || !overlay || !overlay->parentWidget()) return false;
      // The point taken stays under the mouse.
      const QPoint to = overlay->pos() + static_cast<QMouseEvent*>(event)->position().toPoint() - FDragFrom;
      const QSize room = overlay->parentWidget()->size() - overlay->size();
      overlay->move(std::clamp(to.x(), 0, std::max(0, room.width())),
                    std::clamp(to.y(), 0, std::max(0, room.height())));
      return true;
    }
    case QEvent::MouseButtonRelease:
      if (!FDragging) return false;
      FDragging = false;
      return true;
    default:
      return false;
  }
}

}  // namespace kalvora
