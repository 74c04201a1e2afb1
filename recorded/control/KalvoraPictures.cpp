#include "recorded/control/KalvoraPictures.h"

#include <QPainter>
#include <QPainterPath>

namespace kalvora {

namespace {

const QColor MakerBlue(0x1f, 0x4e, 0x9c);
const QColor MakerOrange(0xf2, 0x8c, 0x28);

QPixmap Transparent(int width, int height) {
  QPixmap pixmap(width, height);
  pixmap.fill(Qt::transparent);
  return pixmap;
}

}  // namespace

QPixmap MakerLogo(int size) {
  QPixmap pixmap = Transparent(size, size);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // Drawn on a 100-unit square and scaled, so the shape is the same at every size.
  p.scale(size / 100.0, size / 100.0);
  p.setPen(Qt::NoPen);
  p.setBrush(MakerBlue);
  p.drawRoundedRect(QRectF(0, 0, 100, 100), 18, 18);
  // The letter: a stem and two bowls, the lower one wider.
  QPainterPath letter;
  letter.setFillRule(Qt::WindingFill);  // the parts overlap and are one shape
  letter.addRect(QRectF(26, 18, 14, 64));
  letter.addRoundedRect(QRectF(26, 18, 42, 32), 15, 15);
  letter.addRoundedRect(QRectF(26, 46, 50, 36), 17, 17);
  QPainterPath holes;
  holes.addRoundedRect(QRectF(40, 28, 16, 12), 6, 6);
  holes.addRoundedRect(QRectF(40, 56, 22, 16), 7, 7);
  p.setBrush(Qt::white);
  p.drawPath(letter.simplified().subtracted(holes));
  p.setBrush(MakerOrange);
  p.drawRect(QRectF(12, 88, 76, 5));
  return pixmap;
}

QPixmap ControlPicture(int width, int height) {
  QPixmap pixmap = Transparent(width, height);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(width / 100.0, height / 100.0);
  // The screen: a dark frame round a light page, on a small stand.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x30, 0x30, 0x38));
  p.drawRoundedRect(QRectF(4, 8, 92, 68), 8, 8);
  p.drawRect(QRectF(40, 76, 20, 10));
  p.drawRoundedRect(QRectF(26, 86, 48, 8), 3, 3);
  p.setBrush(QColor(0xd6, 0xe8, 0xfa));
  p.drawRect(QRectF(12, 16, 76, 52));
  // The play sign.
  QPainterPath play;
  play.moveTo(38, 26);
  play.lineTo(64, 42);
  play.lineTo(38, 58);
  play.closeSubpath();
  p.setBrush(MakerBlue);
  p.drawPath(play);
  // The bookmark ribbon hanging from the top right of the page.
  QPainterPath ribbon;
  ribbon.moveTo(70, 16);
  ribbon.lineTo(82, 16);
  ribbon.lineTo(82, 40);
  ribbon.lineTo(76, 34);
  ribbon.lineTo(70, 40);
  ribbon.closeSubpath();
  p.setBrush(QColor(0xd0, 0x21, 0x2a));
  p.drawPath(ribbon);
  return pixmap;
}

}  // namespace kalvora
