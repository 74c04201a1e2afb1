#pragma once
// The known picture of the screen tests: four flat quadrants whose colours survive JPEG coding and
// scaling, so that a test can tell where each part of the picture ended up.
#include <QColor>
#include <QImage>
#include <QPainter>

namespace lecture::test {

inline const QColor kQuadrantColours[4] = {QColor(220, 30, 30), QColor(30, 200, 40), QColor(30, 40, 210),
                                           QColor(240, 230, 40)};

// Red top left, green top right, blue bottom left, yellow bottom right.
inline QImage QuadrantsPicture(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  QPainter p(&image);
  p.fillRect(0, 0, w / 2, h / 2, kQuadrantColours[0]);
  p.fillRect(w / 2, 0, w - w / 2, h / 2, kQuadrantColours[1]);
  p.fillRect(0, h / 2, w / 2, h - h / 2, kQuadrantColours[2]);
  p.fillRect(w / 2, h / 2, w - w / 2, h - h / 2, kQuadrantColours[3]);
  return image;
}

}  // namespace lecture::test
