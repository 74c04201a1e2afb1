/*
 * PictureRect computes where a picture goes from its size, the client size and the three display
 * flags. TImage paints its pixmap there and forwards mouse events to optional callbacks, raising
 * OnClick on a left release inside itself. A tag lives in a dynamic property.
 */
#include "common/ui/Image.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVariant>
#include <cmath>

namespace lecture {

int Tag(const QWidget* widget) {
  return widget->property("Tag").toInt();
}
void SetTag(QWidget* widget, int tag) {
  widget->setProperty("Tag", tag);
}

QRect PictureRect(QSize picture, QSize client, bool stretch, bool proportional, bool center) {
  int w = picture.width(), h = picture.height();
  // An empty picture gives an empty rect, which also keeps the divisions below from dividing by
  // zero.
  if (w <= 0 || h <= 0) return {};
  // Proportional alone shrinks only a picture larger than the client; a smaller one keeps its
  // size.
  if (stretch || (proportional && (w > client.width() || h > client.height()))) {
    if (proportional) {
      // Example: 200x100 in a 100x100 client gives scale min(0.5, 1.0) = 0.5, so 100x50; centred,
      // it is placed at (0, 25).
      double scale = std::min(double(client.width()) / w, double(client.height()) / h);
      w = int(std::lround(w * scale));
      h = int(std::lround(h * scale));
    } else {
      w = client.width();
      h = client.height();
    }
  }
  QRect r(0, 0, w, h);
  if (center) r.moveTo((client.width() - w) / 2, (client.height() - h) / 2);
  return r;
}

TImage::TImage(QWidget* parent, const QString& name) : QWidget(parent) {
  setObjectName(name);
  resize(105, 105);
}

void TImage::SetPicture(const QPixmap& picture) {
  FPicture = picture;
  if (FAutoSize && !FPicture.isNull()) resize(FPicture.size());
  update();
}

void TImage::SetAutoSize(bool value) {
  FAutoSize = value;
  if (FAutoSize && !FPicture.isNull()) resize(FPicture.size());
}

void TImage::paintEvent(QPaintEvent*) {
  if (FPicture.isNull()) return;
  QPainter p(this);
  p.drawPixmap(PictureRect(FPicture.size(), size(), Stretch, Proportional, Center), FPicture);
}

void TImage::mousePressEvent(QMouseEvent* e) {
  if (OnMouseDown) OnMouseDown(e);
}

void TImage::mouseMoveEvent(QMouseEvent* e) {
  if (OnMouseMove) OnMouseMove(e);
}

void TImage::mouseReleaseEvent(QMouseEvent* e) {
  if (OnMouseUp) OnMouseUp(e);
  // The release must lie inside the control, so dragging off before releasing is no click.
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && OnClick) OnClick();
}

}  // namespace lecture
