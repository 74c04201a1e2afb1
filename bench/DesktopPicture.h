#pragma once
// A 1920 x 1080 desktop as a teacher's screen shows it: a gradient, windows, and rows of small dark
// blocks standing in for text. The same picture every time.
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <random>

namespace tovik::bench {

inline QImage Desktop() {
  QImage image(1920, 1080, QImage::Format_RGB32);
  QPainter painter(&image);
  QLinearGradient sky(0, 0, 1920, 1080);
  sky.setColorAt(0, QColor(40, 80, 160));
  sky.setColorAt(1, QColor(160, 200, 240));
  painter.fillRect(image.rect(), sky);
  std::mt19937 random(7);
  for (int w = 0; w < 6; ++w) {
    QRect window(int(random() % 1200), int(random() % 600), 500 + int(random() % 400),
                 300 + int(random() % 300));
    painter.fillRect(window, Qt::white);
    painter.fillRect(window.x(), window.y(), window.width(), 24, QColor(60, 60, 90));
    for (int y = window.y() + 34; y < window.bottom() - 14; y += 18)
      for (int x = window.x() + 10; x < window.right() - 10; x += 7)
        if (random() % 5) painter.fillRect(x, y, 5, 10, QColor(20, 20, 20));
  }
  return image;
}

}  // namespace tovik::bench
