// The layout modes of the viewer: the video column on either side, the splitters that keep the
// video at 4:3, the screen area maximised with the video in its small framed window (which the
// user moves by its title strip, widens by its right strip and may close), the video column
// maximised, and the two fixed layouts of the live content modes. The player never changes its
// parent: PanelFloating lies over the docked video place, or becomes the single-video window.
#include "live/control/TovikLayout.h"

#include <QMouseEvent>
#include <array>
#include <cmath>
#include <mutex>

#include "common/ui/DragMove.h"
#include "common/ui/EventHook.h"
#include "live/control/TovikImpl.h"

namespace tovik {

using lecture::SetAlign;
using lecture::TAlign;

namespace {

int32_t Nearest(double v) {
  return static_cast<int32_t>(std::nearbyint(v));  // default rounding mode: halves to even
}

// The status strip above the video and the transport strip below it.
constexpr int32_t kStatusHeight = 24;
constexpr int32_t kTransportHeight = 82;
// The separator picture between the column and the screen area.
constexpr int32_t kSeparatorWidth = 5;
// The shortest video place the splitter below the video leaves.
constexpr int32_t kMinVideoAndControlHeight = 250;

// The frame and control strip that make PanelFloating the single-video window.
std::array<QWidget*, 5> SingleFrame(const TTovik& f) {
  return {f.PanelSingleTop, f.PanelSingleLeft, f.PanelSingleRight, f.PanelSingleBottom,
          f.PanelSingleVideoCtrl};
}

// What gives way to the video column when it is maximised.
std::array<QWidget*, 5> BesideTheVideo(const TTovik& f) {
  return {f.PanelScreen, f.PanelIndex, f.SplitterTB, f.SplitterLR, f.Img_Moddle_Fit};
}

}  // namespace

int32_t SingleVideoHeight(int32_t width) {
  return Nearest((width - kSingleFrameWidth) * 0.75) + kSingleFrameHeight;
}

QRegion SingleVideoRegion(int32_t width) {
  static constexpr int32_t cut[] = {12, 10, 8, 7, 6, 5, 4, 3, 2, 2, 1, 1};
  QRegion region(0, 0, width, SingleVideoHeight(width));
  for (int32_t row = 0; row < int32_t(std::size(cut)); ++row)
    region -= QRect(width - cut[row], row, cut[row], 1);
  return region;
}

void TTovik::WireLayout() {
  lecture::SetConstrainedResize(PanelTop, [this] { PanelTopConstrainedResize(); });
  lecture::SetConstrainedResize(PanelDeskTop, [this] { PanelDeskTopConstrainedResize(); });
  lecture::SetConstrainedResize(PanelSingleTop, [this] { PanelSingleTopConstrainedResize(); });
  lecture::SetConstrainedResize(PanelScreenCenter, [this] { PanelScreenCenterConstrainedResize(); });
  // A new picture of another size is centred at once, not only at the next resize of the area.
  lecture::OnEvent(DBufPaintBoxScreen, QEvent::Resize, [this](QEvent*) {
    if (SessionState != ssStopped && !FScrStretch) CenterScreenPicture();
  });
  SplitterLR->OnMoved = [this] { SplitterLRMoved(); };
  SplitterTB->OnMoved = [this] { SplitterTBMoved(); };
  TSImg_Scr_Max->OnClick = [this] { TSImg_Scr_MaxClick(); };
  TSImg_Scr_Reset->OnClick = [this] { TSImg_Scr_ResetClick(); };
  TSImg_Video_Back->OnClick = [this] { TSImg_Video_BackClick(); };
  TSImg_Video_Close->OnClick = [this] { TSImg_Video_CloseClick(); };
  TSImg_Video_Max->OnClick = [this] { TSImg_Video_MaxClick(); };
  TSImg_Video_Reset->OnClick = [this] { TSImg_Video_ResetClick(); };
  for (TImage* strip : {Img_Single_RightFit0, Img_Single_RightFit1})
    strip->OnMouseUp = [this, strip](QMouseEvent* e) { Img_Single_RightFitMouseUp(strip, e); };
  // The window is dragged by any picture of its title strip.
  auto* mover = new lecture::TDragMove(PanelFloating);
  for (TImage* title : {Img_Single_LeftUp0, Img_Single_RightUp0, Img_Single_UpFit0, Img_Single_LeftUp1,
                        Img_Single_RightUp1, Img_Single_UpFit1})
    mover->AddHandle(title);
}

// ---- the video side ----

void TTovik::ApplyVideoSide() {
  const bool left = FVideoAlign == 0;
  // The margin of the screen area that touches the splitter is hidden; while the screen is
  // maximised both stay.
  (left ? PanelScreenRight : PanelScreenLeft)->show();
  if (!FScreenMaximized) (left ? PanelScreenLeft : PanelScreenRight)->hide();
  SetAlign(Img_Moddle_Fit, left ? TAlign::alRight : TAlign::alLeft);
  SetAlign(PanelRightTotal, left ? TAlign::alLeft : TAlign::alRight);
  // The splitter between the column and the screen area.
  SplitterLR->move(left ? PanelRightTotal->x() + PanelRightTotal->width() : PanelRightTotal->x() - 2,
                   SplitterLR->y());
  SetAlign(SplitterLR, left ? TAlign::alLeft : TAlign::alRight, false);
  lecture::Realign(PanelDeskTop);
  // The bottom-bar button shown offers the other side, in the place of the one it replaces.
  for (auto [toLeft, toRight] :
       {std::pair{TSImg_Video_Left0, TSImg_Video_Right0}, std::pair{TSImg_Video_Left1, TSImg_Video_Right1}}) {
    TTwoStatusImage* hidden = left ? toLeft : toRight;
    TTwoStatusImage* shown = left ? toRight : toLeft;
    hidden->move(shown->x(), hidden->y());
    hidden->hide();
    shown->show();
  }
  // The title-bar buttons follow: screen buttons above the screen area, video ones above the column.
  PanelTopConstrainedResize();
  PanelDeskTopConstrainedResize();
}

void TTovik::PanelTopConstrainedResize() {
  const int w = PanelTop->width();
  auto at = [](QWidget* button, int x) { button->move(x, 16); };
  if (FVideoAlign == 1) {
    at(TSImg_Scr_Max, 16);
    at(TSImg_Scr_Reset, 16);
    at(TSImg_Video_Full, w - TSImg_Video_Full->width() - 16);
    at(TSImg_Video_Max, w - TSImg_Video_Full->width() - TSImg_Video_Max->width() - 20);
    at(TSImg_Video_Reset, w - TSImg_Video_Full->width() - TSImg_Video_Reset->width() - 20);
  } else {
    at(TSImg_Video_Full, 16);
    at(TSImg_Video_Max, TSImg_Video_Full->width() + 20);
    at(TSImg_Video_Reset, TSImg_Video_Full->width() + 20);
    at(TSImg_Scr_Max, w - TSImg_Scr_Max->width() - 16);
    at(TSImg_Scr_Reset, w - TSImg_Scr_Max->width() - 16);
  }
}

// ---- splitters: the video keeps 4:3 ----

void TTovik::SplitterLRMoved() {
  PanelVideAndCtrl->resize(PanelVideAndCtrl->width(),
                           Nearest(PanelVideAndCtrl->width() * 0.75 + kTransportHeight + kStatusHeight));
  SplitterTB->move(SplitterTB->x(), PanelVideAndCtrl->y() + PanelVideAndCtrl->height());
  lecture::Realign(PanelVideoAndIndex);
  PanelDeskTopConstrainedResize();
  FocusVideo();
}

void TTovik::SplitterTBMoved() {
  if (PanelVideAndCtrl->height() < kMinVideoAndControlHeight)
    PanelVideAndCtrl->resize(PanelVideAndCtrl->width(), kMinVideoAndControlHeight);
  PanelRightTotal->resize(
      Nearest((PanelVideAndCtrl->height() - kTransportHeight - kStatusHeight) * 4 / 3.0) + kSeparatorWidth,
      PanelRightTotal->height());
  PanelDeskTopConstrainedResize();
  FocusVideo();
}

void TTovik::PanelDeskTopConstrainedResize() {
  if (FVideoMaximized) {
    PanelRightTotal->resize(PanelDeskTop->width(), PanelRightTotal->height());
    PanelVideAndCtrl->resize(PanelVideAndCtrl->width(), PanelDeskTop->height());
  }
  if (FScreenMaximized) return;
  // The video floats exactly over its place in the column.
  const int left =
      PanelRightTotal->x() + (Img_Moddle_Fit->isHidden() ? 0 : FVideoAlign * kSeparatorWidth) + 2;
  PanelFloating->setGeometry(left, PanelFloating->y(), PanelVideo->width() - 4, PanelVideo->height() - 2);
}

// ---- the screen area maximised, the video in its own window ----

void TTovik::SwapTitleButton(TTwoStatusImage* clicked, TTwoStatusImage* other,
                             const std::function<void()>& action, int32_t otherCode) {
  // The other button of the pair takes the clicked one's place under the mouse, and its lit state.
  FHoverCode = 0;
  other->ToggleStatus();
  other->show();
  action();
  clicked->hide();
  clicked->ToggleStatus();
  FHoverCode = otherCode;
  FTimerCheckMouseOver->SetEnabled(true);
  // The video gets the focus again once it plays.
  FTimer1->SetEnabled(true);
}

void TTovik::TSImg_Scr_MaxClick() {
  SwapTitleButton(
      TSImg_Scr_Max, TSImg_Scr_Reset, [this] { MaximizeScreen(); }, 5);
  // Undo what closing the window did to its frame.
  SetAlign(PanelSingleTop, TAlign::alTop);
  SetAlign(PanelSingleRight, TAlign::alRight);
  PlaceSinglePositionKnob();
}

void TTovik::MaximizeScreen() {
  TSImg_Video_Max->setEnabled(false);
  PanelRightTotal->hide();
  SplitterLR->hide();
  (FVideoAlign == 1 ? PanelScreenRight : PanelScreenLeft)->show();
  FScreenMaximized = true;
  for (QWidget* w : SingleFrame(*this)) w->show();
  PanelFloating->hide();
  CompactVideoWindow();
  PanelFloating->show();
}

void TTovik::CompactVideoWindow() {
  std::lock_guard lock(FloatingLock);
  PanelFloating->hide();
  PanelFloating->setMask(SingleVideoRegion(kSingleVideoMinWidth));
  const int height = SingleVideoHeight(kSingleVideoMinWidth);
  // At the bottom-right corner of the desk-top.
  PanelFloating->setGeometry(PanelDeskTop->width() - kSingleVideoMinWidth, PanelDeskTop->height() - height,
                             kSingleVideoMinWidth, height);
  PanelFloating->show();
}

void TTovik::Img_Single_RightFitMouseUp(TImage* strip, QMouseEvent* e) {
  if (e->buttons() & Qt::LeftButton) return;
  ResizeVideoWindow(strip->mapTo(PanelFloating, e->position().toPoint()).x());
}

void TTovik::ResizeVideoWindow(int32_t width) {
  if (width < kSingleVideoMinWidth) {
    if (PanelFloating->width() == kSingleVideoMinWidth) return;
    width = kSingleVideoMinWidth;
  }
  {
    std::lock_guard lock(FloatingLock);
    PanelFloating->hide();
    PanelFloating->setMask(SingleVideoRegion(width));
    PanelFloating->resize(width, SingleVideoHeight(width));
    PanelFloating->show();
  }
  FocusVideo();
}

void TTovik::PanelSingleTopConstrainedResize() {
  const int w = PanelSingleTop->width();
  TSImg_Video_Back->move(w - TSImg_Video_Back->width() - 16, 16);
  TSImg_Video_Close->move(w - TSImg_Video_Back->width() - 40, 16);
}

void TTovik::TSImg_Video_CloseClick() {
  HideVideoWindow();
}

void TTovik::HideVideoWindow() {
  // The window goes out of view; the player keeps playing.
  PanelFloating->clearMask();
  SetAlign(PanelSingleTop, TAlign::alBottom);
  SetAlign(PanelSingleRight, TAlign::alLeft);
  PanelFloating->move(-PanelFloating->width() - 10, PanelDeskTop->height() - 10);
}

void TTovik::TSImg_Video_BackClick() {
  FTimerCheckMouseOver->SetEnabled(false);
  FHoverCode = 0;
  TSImg_Video_Back->ToggleStatus();
  RestoreScreen();
  TSImg_Scr_Max->show();
  TSImg_Scr_Reset->hide();
  FTimer1->SetEnabled(true);
}

void TTovik::TSImg_Scr_ResetClick() {
  SwapTitleButton(
      TSImg_Scr_Reset, TSImg_Scr_Max, [this] { RestoreScreen(); }, 4);
}

void TTovik::RestoreScreen() {
  TSImg_Video_Max->setEnabled(true);
  SplitterLR->show();
  PanelRightTotal->show();
  (FVideoAlign == 1 ? PanelScreenRight : PanelScreenLeft)->hide();
  // The splitter goes back between the column and the screen area, on the column's present side.
  SplitterLR->move(
      FVideoAlign == 1 ? PanelRightTotal->x() - 2 : PanelRightTotal->x() + PanelRightTotal->width(),
      SplitterLR->y());
  lecture::Realign(PanelDeskTop);
  FScreenMaximized = false;
  for (QWidget* w : SingleFrame(*this)) w->hide();
  PanelFloating->hide();
  PanelFloating->move(PanelRightTotal->x() + FVideoAlign * kSeparatorWidth, PanelRightTotal->y() + 26);
  PanelFloating->clearMask();
  PanelFloating->show();
  PanelDeskTopConstrainedResize();
}

// ---- the video column maximised ----

void TTovik::TSImg_Video_MaxClick() {
  SwapTitleButton(
      TSImg_Video_Max, TSImg_Video_Reset, [this] { MaximizeVideo(); }, 3);
}

void TTovik::MaximizeVideo() {
  TSImg_Scr_Max->setEnabled(false);
  for (QWidget* w : BesideTheVideo(*this)) w->hide();
  FVideoMaximized = true;
  FSavedColumnWidth = PanelRightTotal->width();
  FSavedVideoHeight = PanelVideAndCtrl->height();
  PanelRightTotal->resize(PanelDeskTop->width(), PanelRightTotal->height());
  PanelVideAndCtrl->resize(PanelVideAndCtrl->width(), PanelDeskTop->height());
  PanelDeskTopConstrainedResize();
}

void TTovik::TSImg_Video_ResetClick() {
  SwapTitleButton(
      TSImg_Video_Reset, TSImg_Video_Max, [this] { RestoreVideo(); }, 2);
}

void TTovik::RestoreVideo() {
  TSImg_Scr_Max->setEnabled(true);
  // The index list comes back even if the user had hidden it.
  for (QWidget* w : BesideTheVideo(*this)) w->show();
  FVideoMaximized = false;
  PanelRightTotal->resize(FSavedColumnWidth, PanelRightTotal->height());
  PanelVideAndCtrl->resize(PanelVideAndCtrl->width(), FSavedVideoHeight);
  PanelDeskTopConstrainedResize();
}

// ---- the fixed layouts of the live content modes ----

void TTovik::ShowVideoOnly() {
  TSImg_Video_MaxClick();
  TSImg_Video_Reset->setEnabled(false);
}

void TTovik::ShowScreenOnly() {
  TSImg_Scr_MaxClick();
  HideVideoWindow();
  TSImg_Scr_Reset->setEnabled(false);
  TSImg_Video_Full->setEnabled(false);
}

// ---- an unstretched picture stands in the middle of the screen area ----

void TTovik::PanelScreenCenterConstrainedResize() {
  if (SessionState == ssStopped || FScrStretch) return;
  if (PanelScreenCenter->width() == FLastCenterWidth && PanelScreenCenter->height() == FLastCenterHeight)
    return;
  FLastCenterWidth = PanelScreenCenter->width();
  FLastCenterHeight = PanelScreenCenter->height();
  CenterScreenPicture();
}

void TTovik::CenterScreenPicture() {
  // Where the area is smaller than the picture, the picture follows the scroll bars from the left
  // or top edge; where it is larger, the picture stands in its middle.
  auto origin = [](int area, int picture) { return area < picture ? 0 : Nearest((area - picture) / 2.0); };
  ScrollBoxScreen->SetContentOrigin({origin(PanelScreenCenter->width(), DBufPaintBoxScreen->width()),
                                     origin(PanelScreenCenter->height(), DBufPaintBoxScreen->height())});
}

// ---- steps of the transport that the layout changes use ----

void TTovik::PlaceSinglePositionKnob() {
  const int f = Img_Single_Posi_Fit->x(), w = Img_Single_Posi_Fit->width();
  Panel_Single_Posi_Button->move(f + Nearest(w * FPosition) - Nearest(Img_Single_Posi_Button->width() / 2.0),
                                 Panel_Single_Posi_Button->y());
}

}  // namespace tovik
