// Small picture tools for the black-box tests of the lecture command, built on Qt:
//   lecture_testkit quadrants OUT W H         writes the test picture: red, green / blue, yellow quadrants
//   lecture_testkit fill OUT W H RRGGBB       writes a picture of one colour
//   lecture_testkit show FILE                 shows FILE at the top left of the display until killed;
//                                             prints "shown WxH" once it is on the screen
//   lecture_testkit pixel FILE X Y [X Y]...   prints the colour at each (X, Y) as RRGGBB, one a line
//   lecture_testkit share FILE RRGGBB [TOL]   prints the share (0..1) of pixels within TOL (default 40)
//                                             of the colour in each channel
#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRasterWindow>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/TestPictures.h"

namespace {

int Usage() {
  std::fprintf(
      stderr,
      "usage: lecture_testkit quadrants OUT W H | fill OUT W H RRGGBB | show FILE | pixel FILE X Y... |"
      " share FILE RRGGBB [TOL]\n");
  return 2;
}

QImage Load(const char* file) {
  QImage image(QString::fromLocal8Bit(file));
  if (image.isNull()) {
    std::fprintf(stderr, "lecture_testkit: cannot read %s\n", file);
    std::exit(1);
  }
  return image.convertToFormat(QImage::Format_RGB32);
}

class TPictureWindow : public QRasterWindow {
 public:
  explicit TPictureWindow(QImage image) : FImage(std::move(image)) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter(this).drawImage(0, 0, FImage);
    if (!FShown) {
      FShown = true;
      // Once the first paint has reached the display.
      QTimer::singleShot(300, [this] {
        std::printf("shown %dx%d\n", FImage.width(), FImage.height());
        std::fflush(stdout);
      });
    }
  }

 private:
  QImage FImage;
  bool FShown = false;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const std::string command = argv[1];
  if (command == "show") {
    QGuiApplication app(argc, argv);
    QImage image = Load(argv[2]);
    TPictureWindow window(image);
    window.setFlags(Qt::Window | Qt::FramelessWindowHint);
    window.setGeometry(0, 0, image.width(), image.height());
    window.show();
    return app.exec();
  }
  if (command == "quadrants" && argc == 5) {
    QImage image = lecture::test::QuadrantsPicture(std::atoi(argv[3]), std::atoi(argv[4]));
    return image.save(QString::fromLocal8Bit(argv[2]), nullptr, 90) ? 0 : 1;
  }
  if (command == "fill" && argc == 6) {
    QImage image(std::atoi(argv[3]), std::atoi(argv[4]), QImage::Format_RGB32);
    image.fill(QColor::fromRgb(static_cast<QRgb>(std::strtoul(argv[5], nullptr, 16))));
    return image.save(QString::fromLocal8Bit(argv[2]), nullptr, 90) ? 0 : 1;
  }
  if (command == "pixel" && argc >= 5 && argc % 2 == 1) {
    QImage image = Load(argv[2]);
    for (int i = 3; i + 1 < argc; i += 2) {
      const int x = std::atoi(argv[i]), y = std::atoi(argv[i + 1]);
      if (!image.valid(x, y)) return 1;
      std::printf("%06X\n", image.pixel(x, y) & 0xFFFFFF);
    }
    return 0;
  }
  if (command == "share" && (argc == 4 || argc == 5)) {
    QImage image = Load(argv[2]);
    const QRgb want = static_cast<QRgb>(std::strtoul(argv[3], nullptr, 16));
    const int tolerance = argc == 5 ? std::atoi(argv[4]) : 40;
    long long near = 0;
    for (int y = 0; y < image.height(); ++y) {
      const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
      for (int x = 0; x < image.width(); ++x)
        near += std::abs(qRed(line[x]) - qRed(want)) <= tolerance &&
                std::abs(qGreen(line[x]) - qGreen(want)) <= tolerance &&
                std::abs(qBlue(line[x]) - qBlue(want)) <= tolerance;
    }
    std::printf("%.4f\n", static_cast<double>(near) / (static_cast<double>(image.width()) * image.height()));
    return 0;
  }
  return Usage();
}
