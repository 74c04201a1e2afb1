#include "common/components/qt/QtVideoWidget.h"

#include <QKeyEvent>
#include <QPainter>

namespace lecture {

TQtVideoWidget::TQtVideoWidget(QWidget* Parent) : QWidget(Parent) {
  setObjectName("Video");
  // Every pixel is painted here, black around the picture.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::ClickFocus);
}

TQtVideoWidget::~TQtVideoWidget() {
  delete FFullScreen.data();
}

void TQtVideoWidget::SetFrame(const QImage& Frame) {
  FFrame = Frame;
  update();
  if (FFullScreen) FFullScreen->SetFrame(Frame);
}

void TQtVideoWidget::SetFit(bool Value) {
  FFit = Value;
  update();
  if (FFullScreen) FFullScreen->SetFit(Value);
}

QRect TQtVideoWidget::PictureRect() const {
  const QRect area = rect();
  if (FFrame.isNull() || area.isEmpty()) return {};
  QSize size = FFrame.size();
  if (FFit || size.width() > area.width() || size.height() > area.height())
    size = size.scaled(area.size(), Qt::KeepAspectRatio);
  QRect placed(QPoint(0, 0), size);
  placed.moveCenter(area.center());
  return placed;
}

void TQtVideoWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect picture = PictureRect();
  if (picture.isEmpty()) {
    painter.fillRect(rect(), Qt::black);
    return;
  }
  // Black only where the picture is not: a full repaint of a large video costs a frame's time.
  const QRegion around = QRegion(rect()).subtracted(picture);
  for (const QRect& part : around) painter.fillRect(part, Qt::black);
  if (picture.size() != FFrame.size()) painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(picture, FFrame);
}

void TQtVideoWidget::SetFullScreen(bool Value) {
  if (!Value) {
    if (FFullScreen) FFullScreen->deleteLater();
    FFullScreen = nullptr;
    return;
  }
  if (FullScreen()) return;
  FFullScreen = new TQtVideoWidget(nullptr);
  FFullScreen->setObjectName("VideoFullScreen");
  FFullScreen->setAttribute(Qt::WA_DeleteOnClose);
  FFullScreen->SetFit(true);
  FFullScreen->SetFrame(FFrame);
  FFullScreen->showFullScreen();
  // Said at once, as the lecture's full screen says it: a compositor confirms the state later.
  FFullScreen->setProperty("coversScreen", true);
  FFullScreen->setFocus();
}

bool TQtVideoWidget::FullScreen() const {
  return FFullScreen && FFullScreen->isVisible();
}

void TQtVideoWidget::keyPressEvent(QKeyEvent* Event) {
  // Full screen lasts until the viewer leaves it.
  if (isWindow() && isFullScreen() && Event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  QWidget::keyPressEvent(Event);
}

}  // namespace lecture
