/*
 * Builds the control and serves its host. Construction runs BuildForm and then ActiveFormCreate,
 * which sets the default state, places the floating panel, masks the knob panels, creates the
 * session resources and the web page, and wires hover, layout and transport. The setters and
 * Start/Stop are what the host calls. The skin code shows and hides child widgets by their tag.
 * The form's activation, mouse, key and paint events are passed on to the host's callbacks when
 * those are set.
 */
#include "live/control/TovikImpl.h"

#include <QBitmap>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>

#include "common/components/ComponentFactory.h"
#include "common/platform/MessageBox.h"
#include "common/platform/RegistryStore.h"
#include "live/control/TovikRewind.h"
#include "live/screen/LiveTimeline.h"

namespace tovik {

namespace {

// A host colour as the form paints it: system colours by their usual values, others as 0x00BBGGRR.
QColor ToQColor(int32_t color) {
  // The high bit marks a system colour whose index is the low byte, so 0x80000005 paints white.
  // Any other value is read as 0x00BBGGRR: 0x00FF8000 gives red 0x00, green 0x80 and blue 0xFF.
  uint32_t c = static_cast<uint32_t>(color);
  if (c & 0x80000000u) {
    switch (c & 0xFF) {
      case 0x05:  // window
      case 0x14:  // button highlight
        return QColor(255, 255, 255);
      case 0x1B:  // gradient active caption
        return QColor(185, 209, 234);
      default:  // button face and the rest
        return QColor(240, 240, 240);
    }
  }
  return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

}  // namespace

// First tries an edit that creates the key when it is missing. If that throws, it falls back to a
// plain read. Any failure there too yields an empty string.
std::string ReadPlayerVersion() {
  try {
    lecture::TRegistryStore store;
    std::optional<std::string> version;
    store.Edit([&](lecture::TRegistryData& data) {
      if (!data.KeyExists(kPlayerVersionKey)) data.CreateKey(kPlayerVersionKey);
      version = data.ReadString(kPlayerVersionKey, kPlayerVersionValue);
    });
    return version.value_or("");
  } catch (...) {
    // A key that cannot be opened or created reads as no player version.
  }
  try {
    return lecture::TRegistryStore().ReadString(kPlayerVersionKey, kPlayerVersionValue).value_or("");
  } catch (...) {
    return {};
  }
}

int32_t DetectPlayerKind() {
  std::string version = ReadPlayerVersion();
  // A version beginning with '9' gives kind 1. An empty string, or something like "12.0", gives
  // kind 0.
  return !version.empty() && version[0] == '9' ? 1 : 0;
}

TTovik::TTovik(lecture::IScheduler& scheduler, QWidget* parent) : QWidget(parent), FScheduler(scheduler) {
  // BuildForm must come first, because ActiveFormCreate works on the widgets it makes.
  BuildForm();
  ActiveFormCreate();
}

TTovik::~TTovik() {
  // Whatever a running session started goes with the control, not after it.
  Absorb([&] {
    if (SessionState == ssLive) StopLive(*this);
  });
  Absorb([&] { ReleaseSession(*this); });
  MediaPlayerControl.reset();
  WmpControl.reset();
  PanelScreenCenter->WebBrowser.reset();
  if (OnDestroy) Absorb(OnDestroy);
}

void TTovik::ActiveFormCreate() {
  FVideoAlign = 1;
  FSkinType = 0;
  Image2->hide();
  FScrStretch = false;
  FBroadCastType = 0;
  FSoundOn = true;
  // The offset depends on the side: FVideoAlign 1 puts the panel 7 pixels right of
  // PanelRightTotal, and 0 would put it 2 pixels right.
  PanelFloating->setGeometry(PanelRightTotal->x() + FVideoAlign * 5 + 2, PanelRightTotal->y() + 26,
                             PanelVideo->width() - 4, PanelVideo->height() - 2);
  lecture::Realign(PanelFloating);  // its own resize is only heard once the form is shown
  ShapeKnobs();
  CreateSessionResources(*this);
  try {
    PanelScreenCenter->WebBrowser = lecture::GetComponentFactory().CreateWebPage(WebBrowser);
  } catch (const lecture::EComponentError&) {
    // Without a web page component the pages of a lecture show an empty panel.
  }
  WebBrowser->raise();
  WireHover();
  WireLayout();

  FTimerKel->OnTimer([this] { TimerKelTimer(*this); });
  BindTransport();
  auto index = [this] { PanelIndex->setVisible(PanelIndex->isHidden()); };
  TSImg_Sturcture_Show0->OnClick = index;
  TSImg_Sturcture_Show1->OnClick = index;
}

// ---- members of the dispatch interface ----

void TTovik::SetVideoAlign(int32_t value) {
  // Only 0 and 1 are accepted. Setting the current value again does nothing, so ApplyVideoSide
  // runs only on a real change.
  if ((value != 0 && value != 1) || value == FVideoAlign) return;
  FVideoAlign = value;
  ApplyVideoSide();
}

void TTovik::SetSkinType(int32_t value) {
  if ((value != 0 && value != 1) || value == FSkinType) return;
  // SwitchSkin still needs the old value to know which widgets to hide, so FSkinType is updated
  // only after it.
  SwitchSkin(FSkinType, value);
  FSkinType = value;
}

void TTovik::SetScrStretch(bool v) {
  FScrStretch = v;
  PanelScreenCenter->FScrStretch = v;
}

void TTovik::SetColor(int32_t color) {
  FColor = color;
  QPalette p = palette();
  p.setColor(QPalette::Window, ToQColor(color));
  setPalette(p);
  setAutoFillBackground(true);
}

void TTovik::SetFontDesc(const lecture::RFontDesc& font) {
  FFontDesc = font;
  QFont f(QString::fromStdU16String(font.Name));
  // A size of zero or less falls back to 8 points.
  f.setPointSizeF(font.Size > 0 ? font.Size : 8);
  f.setBold(font.Bold);
  f.setItalic(font.Italic);
  f.setUnderline(font.Underline);
  f.setStrikeOut(font.Strikethrough);
  setFont(f);
}

void TTovik::Start() {
  PlayerKind = DetectPlayerKind();
  // The box has told the viewer; the host learns it from the result, since no session runs.
  std::string why;
  if (!StartSession(*this, &why))
    throw ESessionError("no session started: " + why + " (" + FLivingBrAddress + ")");
  // Pictures of the size the surface already has are centred from the first one on.
  if (SessionState != ssStopped && !FScrStretch) CenterScreenPicture();
}

void TTovik::Stop() {
  StopRequestedByHost = 1;
  TSImg_StopClick();
}

// ---- skins ----

void TTovik::SwitchSkin(int32_t oldSkin, int32_t newSkin) {
  // Only direct children are looked at. Images, and on the bottom bar also child panels, whose tag
  // equals the new skin are shown, and those tagged with the old skin are hidden. Children with
  // any other tag stay as they are.
  for (TPanel* panel : {PanelTop, PanelBottom, PanelLeft, PanelRight, PanelSingleTop, PanelSingleLeft,
                        PanelSingleRight, PanelSingleBottom}) {
    for (QObject* o : panel->children()) {
      auto* w = qobject_cast<QWidget*>(o);
      bool image = dynamic_cast<TImage*>(w) != nullptr;
      bool group = panel == PanelBottom && dynamic_cast<TPanel*>(w) != nullptr;
      if (!w || !(image || group)) continue;
      if (lecture::Tag(w) == newSkin) w->show();
      if (lecture::Tag(w) == oldSkin) w->hide();
    }
  }
}

void TTovik::ShapeKnobs() {
  auto shape = [](TImage* image, QWidget* panel, bool single) {
    QImage picture = image->Picture().toImage();
    QRegion region;
    // Each column becomes one strip, one pixel wide, from its first to its last non-white pixel,
    // with white pixels between them included. A column that is entirely white adds nothing. For
    // example, if column 2 has non-white pixels from y=3 to y=9, the strip is QRect(2,3,1,7). On
    // the single knob the same column would start at y=4.
    for (int x = 0; x < picture.width(); ++x) {
      int t = -1, b = -1;
      for (int y = 0; y < picture.height(); ++y) {
        QRgb c = picture.pixel(x, y);
        // Alpha is masked off, so only the colour is compared with white.
        if ((c & 0xFFFFFF) != 0xFFFFFF) {
          if (t < 0) t = y;
          b = y;
        }
      }
      if (t < 0) continue;
      if (single && (x < 4 || x > 7)) ++t;
      region += QRect(x, t, 1, b + 1 - t);
    }
    panel->setMask(region);
  };
  shape(Img_Posi_Button, Panel_Posi_Button, false);
  shape(Img_Voice_Button, Panel_Voice_Button, false);
  shape(Img_Single_Voice_Button, Panel_Single_Voice_Button, true);
}

// ---- session host ----

void TTovik::SetIndexPanelVisible(bool visible) {
  PanelIndex->setVisible(visible);
}

void TTovik::SetPositionBarsEnabled(bool enabled) {
  Img_Posi_Fit->setEnabled(enabled);
  Img_Single_Posi_Fit->setEnabled(enabled);
}

void TTovik::SetPositionKnobsEnabled(bool enabled) {
  Img_Posi_Button->setEnabled(enabled);
  Img_Single_Posi_Button->setEnabled(enabled);
}

void TTovik::SetPauseButtonsEnabled(bool enabled) {
  TSImg_Pause->setEnabled(enabled);
  TSImg_Single_Pause->setEnabled(enabled);
}

void TTovik::SetScreenAutoFlip(bool on) {
  DBufPaintBoxScreen->SetAutoFlip(on);
  // Turning auto flip off also puts the default palette back on the surface.
  if (!on) DBufPaintBoxScreen->setPalette(QPalette());
}

void TTovik::NavigateWebBrowser(const std::string& url) {
  try {
    if (PanelScreenCenter->WebBrowser) PanelScreenCenter->WebBrowser->Navigate(url);
  } catch (...) {
    // An address the page refuses: the page stays as it was.
  }
}

void TTovik::FlashWebBrowserPanel() {
  PanelWebBrowser->show();
  PanelWebBrowser->hide();
}

void TTovik::ShowMessage(const std::string& text, const std::string& caption) {
  lecture::MessageBoxes().Show(text, caption, lecture::TMsgIcon::None, lecture::TMsgButtons::Ok);
}

// ---- the form's notifications ----

void TTovik::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() == QEvent::ActivationChange) {
    // The callback is chosen by whether the window is active after the change.
    const auto& fn = isActiveWindow() ? OnActivate : OnDeactivate;
    if (fn) fn();
  }
}

void TTovik::mouseReleaseEvent(QMouseEvent* e) {
  // Only a left-button release reaches OnClick.
  if (e->button() == Qt::LeftButton && OnClick) OnClick();
}

void TTovik::mouseDoubleClickEvent(QMouseEvent*) {
  if (OnDblClick) OnDblClick();
}

void TTovik::keyPressEvent(QKeyEvent* e) {
  QString text = e->text();
  // Only text of exactly one UTF-16 unit is passed on. Keys with no text, such as arrows, and
  // longer text are not. The base class still gets every event.
  if (text.size() == 1 && OnKeyPress) {
    int16_t key = static_cast<int16_t>(text.at(0).unicode());
    OnKeyPress(key);
  }
  QWidget::keyPressEvent(e);
}

void TTovik::paintEvent(QPaintEvent* e) {
  // The base paint runs first, so anything OnPaint draws ends up on top.
  QWidget::paintEvent(e);
  if (OnPaint) OnPaint();
}

}  // namespace tovik
