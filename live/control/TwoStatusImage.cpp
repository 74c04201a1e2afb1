/*
 * The widget paints whichever of its two pictures ToggleStatus selects, fitted into its own
 * rectangle by PictureRect with the Center, Stretch and Proportional flags, and adds a dotted
 * highlight frame when focus arrived by Tab or Backtab. Mouse releases and key presses end in
 * OnClick, and mouse moves go to OnMouseMove.
 */
#include "live/control/TwoStatusImage.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "common/ui/Image.h"

namespace tovik {

TTwoStatusImage::TTwoStatusImage(QWidget* parent, const QString& name) : QWidget(parent) {
  setObjectName(name);
  resize(105, 105);
  // Mouse tracking makes mouseMoveEvent fire with no button held, so OnMouseMove sees plain
  // hovering.
  setMouseTracking(true);
  setFocusPolicy(Qt::TabFocus);
}

void TTwoStatusImage::SetPicture(const QPixmap& picture) {
  FPicture = picture;
  if (FAutoSize && !FPicture.isNull()) resize(FPicture.size());
  update();
}

void TTwoStatusImage::SetAutoSize(bool value) {
  FAutoSize = value;
  if (FAutoSize && !FPicture.isNull()) resize(FPicture.size());
}

void TTwoStatusImage::PaintCanvas(const std::function<void(QPainter&)>& draw) {
  if (FPicture.isNull()) {
    // An empty picture first becomes a white pixmap of the current widget size, e.g. 105x105 for a
    // new button, so draw has a surface.
    FPicture = QPixmap(size());
    FPicture.fill(Qt::white);
  }
  {
    // The painter lives in its own scope, so drawing ends before SetPicture uses the pixmap again.
    QPainter painter(&FPicture);
    draw(painter);
  }
  SetPicture(FPicture);
}

void TTwoStatusImage::ToggleStatus() {
  FShowBK = !FShowBK;
  // A toggle made while paintEvent runs changes the flag without scheduling another repaint.
  if (!FPainting) update();
}

void TTwoStatusImage::paintEvent(QPaintEvent*) {
  FPainting = true;
  const QPixmap& shown = FShowBK ? FBKPicture : FPicture;
  if (!shown.isNull()) {
    QPainter p(this);
    p.drawPixmap(lecture::PictureRect(shown.size(), size(), Stretch, Proportional, Center), shown);
  }
  if (FKeyboardFocus) {
    QPainter p(this);
    p.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  }
  FPainting = false;
}

void TTwoStatusImage::mouseMoveEvent(QMouseEvent* e) {
  if (OnMouseMove) OnMouseMove(e);
}

void TTwoStatusImage::mouseReleaseEvent(QMouseEvent* e) {
  // Only a left release inside the widget clicks, so dragging off before release cancels.
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && OnClick) OnClick();
}

void TTwoStatusImage::keyPressEvent(QKeyEvent* e) {
  const int key = e->key();
  // Auto-repeat is ignored, so holding the key fires OnClick once.
  if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && !e->isAutoRepeat()) {
    if (OnClick) OnClick();
    return;
  }
  QWidget::keyPressEvent(e);
}

void TTwoStatusImage::focusInEvent(QFocusEvent* e) {
  // Focus gained by a click or set from code draws no dotted frame.
  FKeyboardFocus = e->reason() == Qt::TabFocusReason || e->reason() == Qt::BacktabFocusReason;
  update();
  QWidget::focusInEvent(e);
}

void TTwoStatusImage::focusOutEvent(QFocusEvent* e) {
  FKeyboardFocus = false;
  update();
  QWidget::focusOutEvent(e);
}

}  // namespace tovik
