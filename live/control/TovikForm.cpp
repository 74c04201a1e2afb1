// The widget tree of the viewer's form, as designed at 958 x 713: frame strips of both skins around
// the desk-top, the screen area, the video column with its transport strip and index list, the
// floating single-video window and the skin menu. Every picture is drawn at its designed size for
// the skin its control belongs to.
#include <QCoreApplication>
#include <QHeaderView>
#include <QPainter>
#include <QVBoxLayout>

#include "common/ui/AccessibleRole.h"
#include "live/control/TovikImpl.h"
#include "live/control/TovikSkins.h"

namespace tovik {

using lecture::SetAlign;
using lecture::TAlign;

namespace {

const QColor clWhite(255, 255, 255);
const QColor clBtnHighlight(255, 255, 255);
const QColor clGradientActiveCaption(185, 209, 234);
const QColor clNavy(0, 0, 128);

// Bit flags for the builders below, combined with |.
enum : unsigned { kHidden = 1, kStretch = 2, kCenter = 4, kAuto = 8, kHand = 16, kDisabled = 32 };

// Geometry is set before SetAlign, so the panel enters alignment with its designed size and
// position. An empty colour leaves the panel's own colour.
TPanel* Panel(QWidget* parent, const char* name, TAlign align, int w, int h,
              std::optional<QColor> colour = {}, unsigned flags = 0, QPoint at = {}) {
  auto* p = new TPanel(parent, name);
  p->setGeometry(QRect(at, QSize(w, h)));
  if (colour) p->SetColor(*colour);
  if (flags & kHidden) p->hide();
  if (flags & kDisabled) p->setEnabled(false);
  if (align != TAlign::alNone) SetAlign(p, align);
  return p;
}

// When size is given, it replaces the picture's height for top or bottom alignment and its width
// otherwise; e.g. Img_Blank's 8 x 38 picture with size 5 and left alignment gets 5 x 38. The tag
// is the skin the image belongs to.
TImage* Image(QWidget* parent, const char* name, TAlign align, QSize picture, int tag, unsigned flags,
              int size = -1, QPoint at = {}) {
  auto* i = new TImage(parent, name);
  lecture::SetTag(i, tag);
  QSize s = picture;
  if (size >= 0) {
    if (align == TAlign::alTop || align == TAlign::alBottom)
      s.setHeight(size);
    else
      s.setWidth(size);
  }
  i->setGeometry(QRect(at, s));
  i->Stretch = flags & kStretch;
  i->Center = flags & kCenter;
  // The picture is found by the control's name, designed size and skin, so a renamed control must
  // match its skin's pictures.
  i->SetPicture(SkinPicture(name, picture, tag));
  i->SetAutoSize(flags & kAuto);
  if (flags & kHidden) i->hide();
  if (flags & kHand) i->setCursor(Qt::PointingHandCursor);
  if (flags & kDisabled) i->setEnabled(false);
  if (align != TAlign::alNone) SetAlign(i, align);
  return i;
}

// Each button gets two pictures of the same name and size, the second asked of SkinPicture with
// its last argument true; its tag records the skin.
TTwoStatusImage* Button(QWidget* parent, const char* name, TAlign align, QSize picture, int skin,
                        unsigned flags, QPoint at = {}, const char* hint = nullptr, bool showHint = false) {
  auto* b = new TTwoStatusImage(parent, name);
  lecture::SetTag(b, skin);
  b->setGeometry(QRect(at, picture));
  b->SetPicture(SkinPicture(name, picture, skin));
  b->SetBKPicture(SkinPicture(name, picture, skin, true));
  // What its picture reads, for what finds a button by its caption (a host script's ui lines).
  if (const QString caption = SkinCaption(name); !caption.isEmpty()) b->setProperty("text", caption);
  b->SetAutoSize(flags & kAuto);
  if (flags & kHidden) b->hide();
  if (flags & kHand) b->setCursor(Qt::PointingHandCursor);
  // A hint is translated once and kept in the Hint property, which NameForScreenReaders also
  // reads; only showHint makes it a tooltip as well.
  if (hint) {
    const QString text = QCoreApplication::translate("Tovik", hint);
    b->setProperty("Hint", text);
    if (showHint) b->setToolTip(text);
  }
  if (align != TAlign::alNone) SetAlign(b, align);
  return b;
}

QLabel* Label(QWidget* parent, const char* name, QRect at, const char* caption = "") {
  // The caption passes through the same translation context as the hints.
  auto* l = new QLabel(QCoreApplication::translate("Tovik", caption), parent);
  l->setObjectName(name);
  l->setGeometry(at);
  return l;
}

// What each picture button does, for screen readers, by its name without the skin's digit, the
// single-video window's "Single_" and the spare copies' "_bak". The title-bar buttons read their
// hints.
const std::pair<const char*, const char*> kButtonNames[] = {
    {"TSImg_Play", QT_TRANSLATE_NOOP("Tovik", "播放")},
    {"TSImg_Stop", QT_TRANSLATE_NOOP("Tovik", "停止")},
    {"TSImg_Pause", QT_TRANSLATE_NOOP("Tovik", "暂停")},
    {"TSImg_Sound", QT_TRANSLATE_NOOP("Tovik", "声音开关")},
    {"TSImg_Sturcture_Show", QT_TRANSLATE_NOOP("Tovik", "显示或隐藏索引")},
    {"TSImg_Video_Left", QT_TRANSLATE_NOOP("Tovik", "视频在左侧")},
    {"TSImg_Video_Right", QT_TRANSLATE_NOOP("Tovik", "视频在右侧")},
    {"TSImg_Skin_Type", QT_TRANSLATE_NOOP("Tovik", "选择皮肤")},
};

// Walks every descendant and names only TTwoStatusImage buttons: by the Hint when set, otherwise
// by the stem looked up in kButtonNames. For example, TSImg_Single_Play_bak loses Single_ and _bak
// and becomes TSImg_Play; TSImg_Sturcture_Show1 loses its last digit. A stem with no match still
// gets the button role, with an empty name.
void NameForScreenReaders(QWidget* form) {
  for (QWidget* w : form->findChildren<QWidget*>()) {
    if (!dynamic_cast<TTwoStatusImage*>(w)) continue;
    QString name = w->property("Hint").toString();
    if (name.isEmpty()) {
      QString stem = w->objectName().remove("Single_").remove("_bak");
      // Only one trailing digit is chopped, the skin's; the table holds the names without it.
      if (!stem.isEmpty() && stem.back().isDigit()) stem.chop(1);
      for (const auto& [button, does] : kButtonNames)
        if (stem == QLatin1String(button)) name = QCoreApplication::translate("Tovik", does);
    }
    lecture::SetAccessibleRole(w, QAccessible::Button, name);
  }
}

}  // namespace

void TTovik::BuildForm() {
  using A = TAlign;
  // The two skins' tags. Every skin-1 piece is either hidden or inside a hidden panel, so the form
  // first shows skin 0.
  const int S0 = 0, S1 = 1;
  setObjectName("Tovik");
  setWindowTitle("Tovik");
  setMinimumSize(400, 300);
  // The designed size; every geometry below is given for a form of 958 x 713.
  resize(958, 713);
  SetColor(clBtnFace);
  QFont f("MS Sans Serif");
  f.setPixelSize(11);
  setFont(f);

  // Title bar.
  PanelTop = Panel(this, "PanelTop", A::alTop, 958, 35, clWhite);
  // In each strip the end pieces keep their pictures' size (kAuto) and the fit piece stretches
  // between them; skin 1's pieces are made hidden alongside skin 0's.
  Img_Top_Fit1 = Image(PanelTop, "Img_Top_Fit1", A::alClient, {5, 35}, S1, kHidden | kStretch);
  Img_Top_Left1 = Image(PanelTop, "Img_Top_Left1", A::alLeft, {102, 35}, S1, kHidden | kAuto);
  Img_Top_Right1 = Image(PanelTop, "Img_Top_Right1", A::alRight, {102, 35}, S1, kHidden | kAuto);
  Img_Title1 = Image(PanelTop, "Img_Title1", A::alClient, {241, 35}, S1, kHidden | kCenter);
  Img_Top_Left0 = Image(PanelTop, "Img_Top_Left0", A::alLeft, {102, 35}, S0, kAuto);
  Img_Top_Right0 = Image(PanelTop, "Img_Top_Right0", A::alRight, {102, 35}, S0, kAuto);
  Img_Top_Fit0 = Image(PanelTop, "Img_Top_Fit0", A::alClient, {5, 35}, S0, kStretch);
  Img_Title0 = Image(PanelTop, "Img_Title0", A::alClient, {241, 35}, S0, kCenter);
  // The title buttons sit at fixed points in the strip, not aligned. Scr_Reset at x 40 and
  // Video_Reset at x 552 start hidden beside Scr_Max at 16 and Video_Max at 576.
  TSImg_Video_Full = Button(PanelTop, "TSImg_Video_Full", A::alNone, {18, 16}, S0, kAuto, {600, 16},
                            QT_TRANSLATE_NOOP("Tovik", "视频全屏"));
  TSImg_Video_Max = Button(PanelTop, "TSImg_Video_Max", A::alNone, {19, 16}, S0, kAuto, {576, 16},
                           QT_TRANSLATE_NOOP("Tovik", "视频最大化"));
  TSImg_Scr_Max = Button(PanelTop, "TSImg_Scr_Max", A::alNone, {19, 16}, S0, kAuto, {16, 16},
                         QT_TRANSLATE_NOOP("Tovik", "电子文档最大化"));
  TSImg_Scr_Reset = Button(PanelTop, "TSImg_Scr_Reset", A::alNone, {19, 16}, S0, kAuto | kHidden, {40, 16},
                           QT_TRANSLATE_NOOP("Tovik", "恢复"));
  TSImg_Video_Reset = Button(PanelTop, "TSImg_Video_Reset", A::alNone, {19, 16}, S0, kAuto | kHidden,
                             {552, 16}, QT_TRANSLATE_NOOP("Tovik", "恢复"));

  // The left side is 8 pixels wide and the right side 9, each filled by its skin's stretched
  // strip.
  PanelLeft = Panel(this, "PanelLeft", A::alLeft, 8, 600);
  Img_Left_Fit1 = Image(PanelLeft, "Img_Left_Fit1", A::alClient, {8, 5}, S1, kHidden | kStretch);
  Img_Left_Fit0 = Image(PanelLeft, "Img_Left_Fit0", A::alClient, {8, 5}, S0, kStretch);

  // Bottom bar with the two button groups of the skins.
  PanelBottom = Panel(this, "PanelBottom", A::alBottom, 958, 34);
  Img_Bottom_Left1 = Image(PanelBottom, "Img_Bottom_Left1", A::alLeft, {64, 34}, S1, kHidden | kAuto);
  Img_Bottom_Fit1 = Image(PanelBottom, "Img_Bottom_Fit1", A::alClient, {5, 34}, S1, kHidden | kStretch);
  Img_Bottom_Fit0 = Image(PanelBottom, "Img_Bottom_Fit0", A::alClient, {5, 34}, S0, kStretch);
  Img_Bottom_Left0 = Image(PanelBottom, "Img_Bottom_Left0", A::alLeft, {64, 34}, S0, kAuto);
  // Builds one skin's right-hand button group and returns its panel, filling the caller's member
  // pointers through the references. Skin 1's panel starts hidden, and in each group Video_Right
  // starts hidden while Video_Left shows.
  auto group = [&](int skin, TImage*& end, TTwoStatusImage*& show, TTwoStatusImage*& left,
                   TTwoStatusImage*& right, TTwoStatusImage*& type) {
    // The skin's digit ends every name in the group, e.g. TSImg_Video_Left1, as the screen-reader
    // naming expects.
    std::string n = std::to_string(skin);
    TPanel* p = Panel(PanelBottom, ("PanelStyle" + n).c_str(), A::alRight, 343, 34, {},
                      skin ? unsigned(kHidden) : 0u);
    lecture::SetTag(p, skin);
    end = Image(p, ("Img_Bottom_Right" + n).c_str(), A::alRight, {64, 34}, skin, kAuto);
    show = Button(p, ("TSImg_Sturcture_Show" + n).c_str(), A::alRight, {93, 34}, skin, kAuto | kHand);
    left = Button(p, ("TSImg_Video_Left" + n).c_str(), A::alRight, {93, 34}, skin, kAuto | kHand);
    right = Button(p, ("TSImg_Video_Right" + n).c_str(), A::alRight, {93, 34}, skin, kAuto | kHand | kHidden);
    type = Button(p, ("TSImg_Skin_Type" + n).c_str(), A::alLeft, {93, 34}, skin, kAuto | kHand);
    return p;
  };
  PanelStyle0 = group(0, Img_Bottom_Right0, TSImg_Sturcture_Show0, TSImg_Video_Left0, TSImg_Video_Right0,
                      TSImg_Skin_Type0);
  PanelStyle1 = group(1, Img_Bottom_Right1, TSImg_Sturcture_Show1, TSImg_Video_Left1, TSImg_Video_Right1,
                      TSImg_Skin_Type1);

  PanelRight = Panel(this, "PanelRight", A::alRight, 9, 600);
  Img_Right_Fit1 = Image(PanelRight, "Img_Right_Fit1", A::alClient, {9, 5}, S1, kHidden | kStretch);
  Img_Right_Fit0 = Image(PanelRight, "Img_Right_Fit0", A::alClient, {9, 5}, S0, kStretch);

  // The desk-top: screen area, splitter, video column.
  PanelDeskTop = Panel(this, "PanelDeskTop", A::alClient, 941, 644, clBtnHighlight);
  SplitterLR = new lecture::TSplitter(PanelDeskTop, "SplitterLR", A::alRight, 2);
  SplitterLR->MinSize = 190;
  // The screen area is 694 wide; with the 2-pixel splitter and the 245-pixel column, that makes
  // the desk-top's 941.
  PanelScreen = Panel(PanelDeskTop, "PanelScreen", A::alClient, 694, 644, clWhite);
  PanelScreenLeft = Panel(PanelScreen, "PanelScreenLeft", A::alLeft, 2, 644, clWhite);
  PanelScreenTop = Panel(PanelScreen, "PanelScreenTop", A::alTop, 694, 2, clWhite);
  PanelScreenBottom = Panel(PanelScreen, "PanelScreenBottom", A::alBottom, 694, 2, clWhite);
  // The screen area makes its own scroll box, paint box and web-browser panel; the form only names
  // and styles them and keeps pointers to them.
  PanelScreenCenter = new TScreenArea(PanelScreen);
  PanelScreenCenter->setObjectName("PanelScreenCenter");
  PanelScreenCenter->setAutoFillBackground(true);
  {
    // The window colour shows wherever the screen area's children do not cover it.
    QPalette pal = PanelScreenCenter->palette();
    pal.setColor(QPalette::Window, clGradientActiveCaption);
    PanelScreenCenter->setPalette(pal);
  }
  SetAlign(PanelScreenCenter, A::alClient);
  ScrollBoxScreen = PanelScreenCenter->ScrollBoxScreen;
  ScrollBoxScreen->setObjectName("ScrollBoxScreen");
  ScrollBoxScreen->setFrameShape(QFrame::NoFrame);
  DBufPaintBoxScreen = PanelScreenCenter->DBufPaintBoxScreen;
  DBufPaintBoxScreen->setObjectName("DBufPaintBoxScreen");
  DBufPaintBoxScreen->SetInitColor(clWhite);
  PanelWebBrowser = PanelScreenCenter->PanelWebBrowser;
  PanelWebBrowser->setObjectName("PanelWebBrowser");
  // The web-browser panel starts disabled and holds a plain placeholder widget in its layout.
  PanelWebBrowser->setEnabled(false);
  WebBrowser = new QWidget(PanelWebBrowser);
  WebBrowser->setObjectName("WebBrowser");
  PanelWebBrowser->layout()->addWidget(WebBrowser);
  // The right edge strip of the screen area starts hidden, unlike the left, top and bottom ones.
  PanelScreenRight = Panel(PanelScreen, "PanelScreenRight", A::alRight, 2, 644, clWhite, kHidden);

  // 245 pixels: the 5-pixel middle strip plus the 240-pixel video and index column.
  PanelRightTotal = Panel(PanelDeskTop, "PanelRightTotal", A::alRight, 245, 644);
  Img_Moddle_Fit = Image(PanelRightTotal, "Img_Moddle_Fit", A::alLeft, {5, 5}, S0, kStretch);
  PanelVideoAndIndex = Panel(PanelRightTotal, "PanelVideoAndIndex", A::alClient, 240, 644, clWhite);
  SplitterTB = new lecture::TSplitter(PanelVideoAndIndex, "SplitterTB", A::alTop, 2);
  // The index list takes 356 of the column's 644 pixels; the 2-pixel splitter and the 286-pixel
  // video block take the rest.
  PanelIndex = Panel(PanelVideoAndIndex, "PanelIndex", A::alClient, 240, 356);
  // A single-column list with no tree decoration and no editing, its header stretched to the
  // list's width.
  ListBoxKel = new QTreeWidget(PanelIndex);
  ListBoxKel->setObjectName("ListBoxKel");
  ListBoxKel->setColumnCount(1);
  ListBoxKel->setHeaderLabels({QCoreApplication::translate("Tovik", "index")});
  ListBoxKel->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  ListBoxKel->setRootIsDecorated(false);
  ListBoxKel->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListBoxKel->setFrameShape(QFrame::NoFrame);
  ListBoxKel->setProperty("ShowHint", true);
  SetAlign(ListBoxKel, A::alClient);

  // 286 = 180 for the video, 82 for the transport strip and 24 for the status line.
  PanelVideAndCtrl = Panel(PanelVideoAndIndex, "PanelVideAndCtrl", A::alTop, 240, 286);
  PanelVideo = Panel(PanelVideAndCtrl, "PanelVideo", A::alClient, 240, 180, clWhite);
  // 82 = 12 for the bottom corners, 38 for the buttons and 32 for the position bar.
  PanelVideoControl = Panel(PanelVideAndCtrl, "PanelVideoControl", A::alBottom, 240, 82, clWhite);
  PanelCtrlBottom = Panel(PanelVideoControl, "PanelCtrlBottom", A::alBottom, 240, 12);
  Img_Conners_Left = Image(PanelCtrlBottom, "Img_Conners_Left", A::alLeft, {6, 12}, S0, 0);
  Img_Conners_Fit = Image(PanelCtrlBottom, "Img_Conners_Fit", A::alRight, {6, 12}, S0, 0);
  Img_Conners_Right = Image(PanelCtrlBottom, "Img_Conners_Right", A::alClient, {5, 12}, S0, kStretch);
  PanelCtrlMiddle = Panel(PanelVideoControl, "PanelCtrlMiddle", A::alBottom, 240, 38, clWhite);
  Img_Voice_Bg = Image(PanelCtrlMiddle, "Img_Voice_Bg", A::alLeft, {60, 13}, S0, kAuto | kCenter);
  // Img_Blank is cut to 5 pixels wide by the size argument.
  Img_Blank = Image(PanelCtrlMiddle, "Img_Blank", A::alLeft, {8, 38}, S0, kStretch, 5);
  TSImg_Play = Button(PanelCtrlMiddle, "TSImg_Play", A::alLeft, {34, 38}, S0, kHand);
  TSImg_Stop = Button(PanelCtrlMiddle, "TSImg_Stop", A::alLeft, {30, 38}, S0, kHand);
  TSImg_Pause = Button(PanelCtrlMiddle, "TSImg_Pause", A::alLeft, {28, 38}, S0, kHand);
  TSImg_Sound = Button(PanelCtrlMiddle, "TSImg_Sound", A::alLeft, {23, 38}, S0, kHand);
  // The volume knob's panel is not aligned; it sits at a fixed point, 12 x 12 at (90, 18), over
  // the button strip.
  Panel_Voice_Button = Panel(PanelCtrlMiddle, "Panel_Voice_Button", A::alNone, 12, 12, {}, 0, {90, 18});
  Img_Voice_Button = Image(Panel_Voice_Button, "Img_Voice_Button", A::alClient, {12, 12}, S0, kAuto | kHand);
  PanelCtrlTop = Panel(PanelVideoControl, "PanelCtrlTop", A::alClient, 240, 32, clWhite);
  Img_Posi_Left = Image(PanelCtrlTop, "Img_Posi_Left", A::alLeft, {7, 32}, S0, kAuto);
  Img_Posi_Right = Image(PanelCtrlTop, "Img_Posi_Right", A::alRight, {7, 32}, S0, kAuto);
  Img_Posi_Fit = Image(PanelCtrlTop, "Img_Posi_Fit", A::alClient, {5, 32}, S0, kHand | kStretch);
  Panel_Posi_Button = Panel(PanelCtrlTop, "Panel_Posi_Button", A::alNone, 17, 32);
  // The position knob starts disabled; its panel is not aligned and is placed at the strip's
  // origin.
  Img_Posi_Button = Image(Panel_Posi_Button, "Img_Posi_Button", A::alClient, {17, 32}, S0,
                          kDisabled | kHand | kAuto | kCenter);
  PanelVideoStatus = Panel(PanelVideAndCtrl, "PanelVideoStatus", A::alTop, 240, 24, QColor(110, 160, 227));
  // Status on the left and progress on the right, both placed at fixed rectangles in the 240-pixel
  // line.
  LabelStatus = Label(PanelVideoStatus, "LabelStatus", {2, 6, 103, 22});
  LabelProgress = Label(PanelVideoStatus, "LabelProgress", {123, 6, 115, 22});
  LabelProgress->setAlignment(Qt::AlignRight | Qt::AlignTop);
  PanelStatusLeft = Panel(PanelVideoStatus, "PanelStatusLeft", A::alLeft, 2, 24, clWhite);
  PanelStatusRight = Panel(PanelVideoStatus, "PanelStatusRight", A::alRight, 2, 24, clWhite);
  PanelStatusTop = Panel(PanelVideoStatus, "PanelStatusTop", A::alTop, 240, 2, clWhite);
  // The splitter stands below the video, between it and the index list.
  SplitterTB->move(0, PanelVideAndCtrl->y() + PanelVideAndCtrl->height());
  lecture::Realign(PanelVideoAndIndex);

  // The floating single-video window.
  PanelFloating = Panel(PanelDeskTop, "PanelFloating", A::alNone, 326, 313, {}, 0, {3, 32});
  PanelSingleLeft = Panel(PanelFloating, "PanelSingleLeft", A::alLeft, 10, 313, {}, kHidden);
  Img_Single_LeftFit0 = Image(PanelSingleLeft, "Img_Single_LeftFit0", A::alClient, {10, 5}, S0, kStretch);
  Img_Single_LeftFit1 =
      Image(PanelSingleLeft, "Img_Single_LeftFit1", A::alClient, {10, 5}, S1, kStretch | kHidden);
  PanelSingleTop = Panel(PanelFloating, "PanelSingleTop", A::alTop, 326, 36, {}, kHidden);
  Img_Single_LeftUp0 = Image(PanelSingleTop, "Img_Single_LeftUp0", A::alLeft, {10, 36}, S0, kAuto);
  Img_Single_RightUp0 = Image(PanelSingleTop, "Img_Single_RightUp0", A::alRight, {97, 36}, S0, kAuto);
  Img_Single_UpFit0 = Image(PanelSingleTop, "Img_Single_UpFit0", A::alClient, {5, 36}, S0, kStretch);
  Img_Single_LeftUp1 = Image(PanelSingleTop, "Img_Single_LeftUp1", A::alLeft, {10, 36}, S1, kAuto | kHidden);
  Img_Single_RightUp1 =
      Image(PanelSingleTop, "Img_Single_RightUp1", A::alRight, {97, 36}, S1, kAuto | kHidden);
  Img_Single_UpFit1 =
      Image(PanelSingleTop, "Img_Single_UpFit1", A::alClient, {5, 36}, S1, kStretch | kHidden);
  TSImg_Video_Back = Button(PanelSingleTop, "TSImg_Video_Back", A::alNone, {19, 16}, S0, 0, {280, 16},
                            QT_TRANSLATE_NOOP("Tovik", "恢复"));
  TSImg_Video_Close = Button(PanelSingleTop, "TSImg_Video_Close", A::alNone, {18, 16}, S0, 0, {160, 16},
                             QT_TRANSLATE_NOOP("Tovik", "关闭视频"), true);
  PanelSingleRight = Panel(PanelFloating, "PanelSingleRight", A::alRight, 13, 313, {}, kHidden);
  Img_Single_RightFit0 = Image(PanelSingleRight, "Img_Single_RightFit0", A::alClient, {13, 6}, S0, kStretch);
  // The right frame strip of each skin shows a sizing cursor.
  Img_Single_RightFit0->setCursor(Qt::SizeHorCursor);
  Img_Single_RightFit1 =
      Image(PanelSingleRight, "Img_Single_RightFit1", A::alClient, {13, 6}, S1, kStretch | kHidden);
  Img_Single_RightFit1->setCursor(Qt::SizeHorCursor);
  PanelSingleBottom = Panel(PanelFloating, "PanelSingleBottom", A::alBottom, 326, 8, {}, kHidden);
  Img_Single_LeftDown0 = Image(PanelSingleBottom, "Img_Single_LeftDown0", A::alLeft, {10, 8}, S0, 0);
  Img_Single_RightDown0 = Image(PanelSingleBottom, "Img_Single_RightDown0", A::alRight, {13, 8}, S0, 0);
  Img_Single_DownFit0 = Image(PanelSingleBottom, "Img_Single_DownFit0", A::alClient, {5, 8}, S0, kStretch);
  Img_Single_LeftDown1 = Image(PanelSingleBottom, "Img_Single_LeftDown1", A::alLeft, {10, 8}, S1, kHidden);
  Img_Single_RightDown1 = Image(PanelSingleBottom, "Img_Single_RightDown1", A::alRight, {13, 8}, S1, kHidden);
  Img_Single_DownFit1 =
      Image(PanelSingleBottom, "Img_Single_DownFit1", A::alClient, {5, 8}, S1, kStretch | kHidden);
  PanelSingleVideo = Panel(PanelFloating, "PanelSingleVideo", A::alClient, 326, 313);
  // A hidden holder of spare copies of the transport buttons, each hidden too; the screen-reader
  // naming drops their _bak.
  Panel1 = Panel(PanelSingleVideo, "Panel1", A::alNone, 185, 41, {}, kHidden);
  TSImg_Pause_bak = Button(Panel1, "TSImg_Pause_bak", A::alLeft, {28, 38}, S0, kHidden | kHand);
  TSImg_Single_Play_bak = Button(Panel1, "TSImg_Single_Play_bak", A::alLeft, {33, 26}, S0, kHidden | kHand);
  TSImg_Single_Pause_bak = Button(Panel1, "TSImg_Single_Pause_bak", A::alLeft, {29, 26}, S0, kHidden | kHand);
  TSImg_Single_Stop_bak = Button(Panel1, "TSImg_Single_Stop_bak", A::alLeft, {29, 26}, S0, kHidden | kHand);
  TSImg_Play_bak = Button(Panel1, "TSImg_Play_bak", A::alLeft, {34, 38}, S0, kHidden | kHand);
  TSImg_Stop_bak = Button(Panel1, "TSImg_Stop_bak", A::alLeft, {30, 38}, S0, kHidden | kHand);
  PanelSingleVideoCtrl =
      Panel(PanelSingleVideo, "PanelSingleVideoCtrl", A::alBottom, 326, 46, clWhite, kHidden);
  PanelSingleVideoCtrlBottom =
      Panel(PanelSingleVideoCtrl, "PanelSingleVideoCtrlBottom", A::alBottom, 326, 26, clWhite);
  TSImg_Single_Play = Button(PanelSingleVideoCtrlBottom, "TSImg_Single_Play", A::alLeft, {33, 26}, S0, kHand);
  TSImg_Single_Stop = Button(PanelSingleVideoCtrlBottom, "TSImg_Single_Stop", A::alLeft, {29, 26}, S0, kHand);
  TSImg_Single_Pause =
      Button(PanelSingleVideoCtrlBottom, "TSImg_Single_Pause", A::alLeft, {29, 26}, S0, kHand);
  Img_Single_Voice_BG =
      Image(PanelSingleVideoCtrlBottom, "Img_Single_Voice_BG", A::alLeft, {76, 26}, S0, kAuto);
  TSImg_Single_Sound =
      Button(PanelSingleVideoCtrlBottom, "TSImg_Single_Sound", A::alLeft, {29, 26}, S0, kHand);
  Panel_Single_Voice_Button =
      Panel(PanelSingleVideoCtrlBottom, "Panel_Single_Voice_Button", A::alNone, 10, 26, {}, 0, {95, 0});
  Img_Single_Voice_Button =
      Image(Panel_Single_Voice_Button, "Img_Single_Voice_Button", A::alClient, {10, 26}, S0, kAuto | kHand);
  PanelSingleVideoCtrlTop = Panel(PanelSingleVideoCtrl, "PanelSingleVideoCtrlTop", A::alClient, 326, 20);
  Img_Single_Posi_Fit =
      Image(PanelSingleVideoCtrlTop, "Img_Single_Posi_Fit", A::alClient, {5, 20}, S0, kHand | kStretch);
  PanelWhiteLeft = Panel(PanelSingleVideoCtrlTop, "PanelWhiteLeft", A::alLeft, 5, 20, clWhite);
  PanelVideoRight = Panel(PanelSingleVideoCtrlTop, "PanelVideoRight", A::alRight, 5, 20, clWhite);
  Panel_Single_Posi_Button = Panel(PanelSingleVideoCtrlTop, "Panel_Single_Posi_Button", A::alNone, 10, 20);
  Img_Single_Posi_Button = Image(Panel_Single_Posi_Button, "Img_Single_Posi_Button", A::alNone, {10, 20}, S0,
                                 kDisabled | kHand | kAuto);
  // Fills what the hidden transport strip leaves of the single-video panel, in navy.
  PanelVideoFloating = Panel(PanelSingleVideo, "PanelVideoFloating", A::alClient, 326, 313, clNavy);

  // The splitter stands between the screen area and the column.
  SplitterLR->move(PanelRightTotal->x() - 2, 0);
  lecture::Realign(PanelDeskTop);

  // The skin menu.
  PanelStyleSelect = Panel(this, "PanelStyleSelect", A::alNone, 93, 50, clWhite, kHidden, {320, 352});
  PanelStyleSelect->setContentsMargins(1, 1, 1, 1);
  PanelStyleSelect->setStyleSheet("#PanelStyleSelect { border: 1px solid black; background: white; }");
  Label_Style0 =
      Label(PanelStyleSelect, "Label_Style0", {32, 7, 52, 13}, QT_TRANSLATE_NOOP("Tovik", "hoar "));
  Label_Style1 =
      Label(PanelStyleSelect, "Label_Style1", {32, 26, 53, 13}, QT_TRANSLATE_NOOP("Tovik", "blue "));
  // The labels carry the skin they choose as their tag, 0 and 1.
  lecture::SetTag(Label_Style0, 0);
  lecture::SetTag(Label_Style1, 1);
  Label_Style0->setCursor(Qt::PointingHandCursor);
  Label_Style1->setCursor(Qt::PointingHandCursor);
  // Image2 at y 4 sits beside the first label (y 7), and Image1 at y 25 beside the second (y 26).
  Image1 = Image(PanelStyleSelect, "Image1", A::alNone, {16, 16}, S0, 0, -1, {10, 25});
  Image2 = Image(PanelStyleSelect, "Image2", A::alNone, {16, 16}, S0, 0, -1, {10, 4});

  // Runs once every button exists. The knobs are named as sliders and the list is named
  // afterwards, because this pass names buttons only.
  NameForScreenReaders(this);
  for (TImage* knob : {Img_Posi_Button, Img_Single_Posi_Button})
    lecture::SetAccessibleRole(knob, QAccessible::Slider, QCoreApplication::translate("Tovik", "播放位置"));
  for (TImage* knob : {Img_Voice_Button, Img_Single_Voice_Button})
    lecture::SetAccessibleRole(knob, QAccessible::Slider, QCoreApplication::translate("Tovik", "音量"));
  ListBoxKel->setAccessibleName(QCoreApplication::translate("Tovik", "索引"));

  // Timers, all off.
  FTimerKel = FScheduler.CreateTimer();
  FTimerKel->SetInterval(100);
  FTimerCheckMouseOver = FScheduler.CreateTimer();
  FTimerCheckMouseOver->SetInterval(20);
  FTimerCheckPlayStatus = FScheduler.CreateTimer();
  FTimerCheckPlayStatus->SetInterval(100);
  FTimer1 = FScheduler.CreateTimer();
  FTimer1->SetInterval(1000);
}

}  // namespace tovik
