// Hover feedback of the image buttons, the skin menu and the actions of the bottom bar. A button
// under the mouse shows its darker picture; the 20 ms check puts it back once the mouse has left it
// (a skin button only once the mouse has left it and its open menu too). At most one button is lit.
#include <QApplication>
#include <QCursor>

#include "common/ui/EventHook.h"
#include "live/control/TovikImpl.h"

namespace tovik {

namespace {

// Hover codes of the buttons that light up under the mouse.
enum : int32_t {
  hcNone = 0,
  hcVideoFull = 1,
  hcVideoMax = 2,
  hcVideoReset = 3,
  hcScrMax = 4,
  hcScrReset = 5,
  hcSkinType0 = 6,
  hcVideoLeft0 = 7,
  hcVideoRight0 = 8,
  hcStructure0 = 9,
  hcSkinType1 = 11,
  hcVideoLeft1 = 12,
  hcVideoRight1 = 13,
  hcStructure1 = 14,
  hcVideoBack = 16,
  hcVideoClose = 20,
};

}  // namespace

TTwoStatusImage* TTovik::HoverButton(int32_t code) const {
  switch (code) {
    case hcVideoFull:
      return TSImg_Video_Full;
    case hcVideoMax:
      return TSImg_Video_Max;
    case hcVideoReset:
      return TSImg_Video_Reset;
    case hcScrMax:
      return TSImg_Scr_Max;
    case hcScrReset:
      return TSImg_Scr_Reset;
    case hcSkinType0:
      return TSImg_Skin_Type0;
    case hcVideoLeft0:
      return TSImg_Video_Left0;
    case hcVideoRight0:
      return TSImg_Video_Right0;
    case hcStructure0:
      return TSImg_Sturcture_Show0;
    case hcSkinType1:
      return TSImg_Skin_Type1;
    case hcVideoLeft1:
      return TSImg_Video_Left1;
    case hcVideoRight1:
      return TSImg_Video_Right1;
    case hcStructure1:
      return TSImg_Sturcture_Show1;
    case hcVideoBack:
      return TSImg_Video_Back;
    case hcVideoClose:
      return TSImg_Video_Close;
    default:
      return nullptr;
  }
}

void TTovik::WireHover() {
  for (int32_t code :
       {hcVideoFull, hcVideoMax, hcVideoReset, hcScrMax, hcScrReset, hcSkinType0, hcVideoLeft0, hcVideoRight0,
        hcStructure0, hcSkinType1, hcVideoLeft1, hcVideoRight1, hcStructure1, hcVideoBack, hcVideoClose})
    HoverButton(code)->OnMouseMove = [this, code](QMouseEvent*) { HoverMouseMove(code); };
  FTimerCheckMouseOver->OnTimer([this] { TimerCheckMouseOverTimer(); });

  TSImg_Skin_Type0->OnClick = [this] { TSImg_Skin_Type0Click(); };
  TSImg_Skin_Type1->OnClick = [this] { TSImg_Skin_Type1Click(); };
  lecture::OnClick(Label_Style0, [this] { Label_Style0Click(); });
  lecture::OnClick(Label_Style1, [this] { Label_Style1Click(); });
  TSImg_Video_Left0->OnClick = [this] { TSImg_Video_Left0Click(); };
  TSImg_Video_Right0->OnClick = [this] { TSImg_Video_Right0Click(); };
  TSImg_Video_Left1->OnClick = [this] { TSImg_Video_Left1Click(); };
  TSImg_Video_Right1->OnClick = [this] { TSImg_Video_Right1Click(); };
}

void TTovik::HoverMouseMove(int32_t code) {
  if (FHoverCode != hcNone) return;
  TTwoStatusImage* button = HoverButton(code);
  if (!button) return;
  button->ToggleStatus();
  FHoverCode = code;
  FTimerCheckMouseOver->SetEnabled(true);
}

QWidget* TTovik::ControlUnderMouse() const {
  const QPoint at = QCursor::pos();
  if (QWidget* w = QApplication::widgetAt(at)) return w;
  // A window that reaches beyond every screen (offscreen, or partly moved off) is still under the
  // mouse where it lies.
  QWidget* top = window();
  const QPoint local = top->mapFromGlobal(at);
  if (!top->isVisible() || !top->rect().contains(local)) return nullptr;
  QWidget* child = top->childAt(local);
  return child ? child : top;
}

bool TTovik::InSkinMenu(const QWidget* w) const {
  // The check marks belong to the menu too: passing over one on the way to a label must not close it.
  for (; w; w = w->parentWidget())
    if (w == PanelStyleSelect) return true;
  return false;
}

void TTovik::TimerCheckMouseOverTimer() {
  TTwoStatusImage* button = HoverButton(FHoverCode);
  if (!button) {
    FTimerCheckMouseOver->SetEnabled(false);
    FHoverCode = hcNone;
    return;
  }
  QWidget* under = ControlUnderMouse();
  bool skin = FHoverCode == hcSkinType0 || FHoverCode == hcSkinType1;
  if (under == button || (skin && InSkinMenu(under))) return;
  if (skin) PanelStyleSelect->hide();
  FTimerCheckMouseOver->SetEnabled(false);
  button->ToggleStatus();
  FHoverCode = hcNone;
}

void TTovik::HandOverHover(TTwoStatusImage* clicked, const std::function<void()>& action,
                           TTwoStatusImage* next, int32_t nextCode) {
  FHoverCode = hcNone;
  clicked->ToggleStatus();
  action();
  next->ToggleStatus();
  FHoverCode = nextCode;
  FTimerCheckMouseOver->SetEnabled(true);
}

// ---- the skin menu ----

void TTovik::ShowSkinMenu(TPanel* group) {
  // Its left edge over the group's skin button, overlapping the bottom bar by 2 pixels.
  PanelStyleSelect->move(group->mapTo(this, QPoint(0, 0)).x(),
                         PanelBottom->y() - PanelStyleSelect->height() + 2);
  // The menu marks the skin in use, also one the host chose.
  Image1->setVisible(FSkinType == 1);
  Image2->setVisible(FSkinType == 0);
  PanelStyleSelect->show();
  PanelStyleSelect->raise();
}

void TTovik::TSImg_Skin_Type0Click() {
  ShowSkinMenu(PanelStyle0);
}

void TTovik::TSImg_Skin_Type1Click() {
  ShowSkinMenu(PanelStyle1);
}

void TTovik::ChooseSkin(QLabel* label) {
  int32_t skin = lecture::Tag(label);
  if (skin == FSkinType) return;
  TTwoStatusImage* chosen = skin == 0 ? TSImg_Skin_Type0 : TSImg_Skin_Type1;
  TTwoStatusImage* other = skin == 0 ? TSImg_Skin_Type1 : TSImg_Skin_Type0;
  chosen->ToggleStatus();
  SetSkinType(skin);
  other->ToggleStatus();
  // The lit state follows the skin button now shown, under the still open menu.
  FHoverCode = FSkinType * 5 + 6;
  Image1->setVisible(skin == 1);
  Image2->setVisible(skin == 0);
}

void TTovik::Label_Style0Click() {
  ChooseSkin(Label_Style0);
}

void TTovik::Label_Style1Click() {
  ChooseSkin(Label_Style1);
}

// ---- the video side buttons: the one shown always offers the other side ----

void TTovik::TSImg_Video_Left0Click() {
  HandOverHover(
      TSImg_Video_Left0, [this] { SetVideoAlign(0); }, TSImg_Video_Right0, hcVideoRight0);
}

void TTovik::TSImg_Video_Right0Click() {
  HandOverHover(
      TSImg_Video_Right0, [this] { SetVideoAlign(1); }, TSImg_Video_Left0, hcVideoLeft0);
}

void TTovik::TSImg_Video_Left1Click() {
  HandOverHover(
      TSImg_Video_Left1, [this] { SetVideoAlign(0); }, TSImg_Video_Right1, hcVideoRight1);
}

void TTovik::TSImg_Video_Right1Click() {
  HandOverHover(
      TSImg_Video_Right1, [this] { SetVideoAlign(1); }, TSImg_Video_Left1, hcVideoLeft1);
}

}  // namespace tovik
