#include "live/screen/ui/ScreenArea.h"

#include <QPainter>
#include <QRegion>
#include <QVBoxLayout>

#include "live/screen/Picture.h"
#include "live/screen/Session.h"
#include "live/screen/global.h"

namespace tovik {

namespace {

std::string Upper(std::string text) {
  for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

TScreenArea::TScreenArea(QWidget* parent) : QWidget(parent) {
  ScrollBoxScreen = new TScrollBox(this);
  DBufPaintBoxScreen = new TDBufPaintBox;
  ScrollBoxScreen->SetContent(DBufPaintBoxScreen);
  DBufPaintBoxScreen->OnResize = [this] { DBufPaintBoxScreenResize(); };
  PanelWebBrowser = new QWidget(this);
  PanelWebBrowser->setLayout(new QVBoxLayout);
  PanelWebBrowser->layout()->setContentsMargins(0, 0, 0, 0);
  PanelWebBrowser->hide();
  DBufPaintBoxScreen->Loaded();
}

void TScreenArea::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  ScrollBoxScreen->setGeometry(rect());
  PanelWebBrowser->setGeometry(rect());
  // A picture at its own size that no longer fits the smaller area is fitted from now on.
  if (!FScrStretch && !FFitted && FShownSize.isValid() && TooLarge(FShownSize) && ShowingPictureInSession())
    PostShowResource();
}

bool TScreenArea::event(QEvent* event) {
  if (event->type() == WM_SHOWRESOURCE) {
    ShowResource();
    return true;
  }
  return QWidget::event(event);
}

void TScreenArea::ShowResource() {
  std::string type = Upper(CurrentResourceType.Get());
  try {
    if (type == "SCR")
      ShowPicture();
    else
      ShowPage(type);
  } catch (...) {
    // A resource that cannot be shown leaves the screen as it was.
  }
}

void TScreenArea::ShowPage(const std::string& type) {
  if (PanelWebBrowser->isHidden()) {
    PanelWebBrowser->show();
    PanelWebBrowser->raise();
    ScrollBoxScreen->SetHorzRange(0);
    ScrollBoxScreen->SetVertRange(0);
  }
  if (!WebBrowser) return;
  if (type == "PPT" || type == "HTML" || type == "PIC" || type == "URL") {
    try {
      // Pages read only what lies beneath the index's or the channel's folder.
      WebBrowser->SetAllowedRoot(BaseUrl.Get());
      WebBrowser->Navigate(CurrentResourceUrl.Get());
    } catch (const lecture::EComponentError&) {
      // An address the view refuses leaves the page it shows.
    }
  } else if (type == "PPTANI" && !WebBrowser->GetBusy()) {
    // One animation step of the slide page an earlier "PPT" entry opened; while that page still
    // loads, there is nothing to click yet.
    WebBrowser->ClickFirstFrameBody();
  }
}

void TScreenArea::ShowPicture() {
  if (!PanelWebBrowser->isHidden()) {
    // Blank the page first, so that nothing of it is left running behind the picture.
    try {
      if (WebBrowser) WebBrowser->Navigate("about:blank");
    } catch (const lecture::EComponentError&) {
    }
    PanelWebBrowser->hide();
  }
  QImage picture;
  {
    // A shallow copy: the picture loader may replace ScreenPicture while we draw.
    std::lock_guard lock(PictureLock);
    picture = ScreenPicture;
  }
  if (ChoosePicture) picture = ChoosePicture(picture);
  TDBufPaintBox* box = DBufPaintBoxScreen;
  // A live picture may have been decoded smaller than it is, to the size it was drawn at last:
  // whether it fits, and where it goes, is decided by the size the teacher's screen had.
  const QSize source = PictureSourceSize(picture);
  FShownSize = source;
  // A picture larger than the area is shown whole, shrunk with its aspect kept, rather than cut off
  // at its top left corner with scroll bars: a teacher's slide is meant to be seen whole.
  FFitted = !FScrStretch && !picture.isNull() && TooLarge(source);
  if (FScrStretch || FFitted) {
    ScrollBoxScreen->SetAlignClient(true);
  } else {
    ScrollBoxScreen->SetAlignClient(false);
    if (!picture.isNull()) {
      if (box->size() != source) box->resize(source);
      if (ScrollBoxScreen->HorzRange() != source.width()) ScrollBoxScreen->SetHorzRange(source.width());
      if (ScrollBoxScreen->VertRange() != source.height()) ScrollBoxScreen->SetVertRange(source.height());
    }
  }
  const QRect surface(QPoint(0, 0), box->size());
  QRect placed(QPoint(0, 0), source);
  if (FScrStretch) {
    placed = surface;
  } else if (FFitted) {
    placed.setSize(source.scaled(surface.size(), Qt::KeepAspectRatio));
    placed.moveCenter(surface.center());
  }
  // The live decoders make the next picture no larger than it is drawn here; at its own size it is
  // decoded whole.
  SetPictureDrawnSize(FScrStretch || FFitted ? placed.size() : QSize());
  // A picture that covers the surface at its own size is shown as it is, not copied to the back
  // buffer and from there to the screen.
  if (placed == surface && picture.size() == surface.size() && picture.format() == QImage::Format_RGB32 &&
      box->Present(picture))
    return;
  if (!picture.isNull()) {
    std::lock_guard lock(box->CanvasLock());
    QPainter painter(&box->BackCanvas());
    if (FFitted)
      for (const QRect& part : QRegion(surface).subtracted(placed)) painter.fillRect(part, Qt::black);
    if (placed.size() == picture.size()) {
      painter.drawImage(placed.topLeft(), picture);
    } else {
      if (!FScrStretch) painter.setRenderHint(QPainter::SmoothPixmapTransform);
      painter.drawImage(placed, picture);
    }
  }
  box->Flip();
}

bool TScreenArea::TooLarge(QSize picture) const {
  const QSize room = ScrollBoxScreen->maximumViewportSize();
  return picture.width() > room.width() || picture.height() > room.height();
}

bool TScreenArea::ShowingPictureInSession() const {
  // Whether a session runs, not whether the surface flips by itself: a screen-only session never
  // turns flipping on, and its picture must follow the area all the same.
  return SessionState != ssStopped && Upper(CurrentResourceType.Get()) == "SCR";
}

void TScreenArea::DBufPaintBoxScreenResize() {
  // A stretched or fitted picture follows the surface, which follows the area.
  if ((FScrStretch || FFitted) && ShowingPictureInSession()) PostShowResource();
}

}  // namespace tovik
