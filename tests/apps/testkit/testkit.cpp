// Small picture tools for the black-box tests of the lecture command, built on Qt:
//   lecture_testkit quadrants OUT W H         writes the test picture: red, green / blue, yellow quadrants
//   lecture_testkit fill OUT W H RRGGBB       writes a picture of one colour
//   lecture_testkit show FILE                 shows FILE at the top left of the display until killed;
//                                             prints "shown WxH" once it is on the screen
//   lecture_testkit pixel FILE X Y [X Y]...   prints the colour at each (X, Y) as RRGGBB, one a line
//   lecture_testkit share FILE RRGGBB [TOL]   prints the share (0..1) of pixels within TOL (default 40)
//                                             of the colour in each channel
//   lecture_testkit numbers DIR COUNT [RRGGBB W H]
//                                             writes pictures 0 to COUNT - 1 as DIR/00000.jpg...,
//                                             each carrying its number (160x120, a magenta band)
//   lecture_testkit number FILE               prints the number of the numbered picture that FILE (a
//                                             screenshot) shows at its own size, or "none"
//   lecture_testkit numbers-of RRGGBB,... FILE...
//                                             for each FILE a line: FILE, then the number shown under
//                                             a band of each colour (or "none"), at any size
#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRasterWindow>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/TestPictures.h"

namespace {

int Usage() {
  std::fprintf(
      stderr,
      "usage: lecture_testkit quadrants OUT W H | fill OUT W H RRGGBB | show FILE | pixel FILE X Y... |"
      " share FILE RRGGBB [TOL] | numbers DIR COUNT [RRGGBB W H] | number FILE | numbers-of RRGGBB,... "
      "FILE...\n");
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

// A numbered picture: a magenta band on top that finds it in a screenshot, then 16 cells of the
// number's bits below it, lowest first, in two rows of eight (white 1, black 0). Cells this large
// survive JPEG and scaling by the window's frame.
// Pictures of other band colours (a test camera's frames) can be found in the same screenshot.
constexpr int kNumberWidth = 160, kNumberHeight = 120;
constexpr QRgb kBandColour = 0xFF00FF;

QImage NumberedPicture(int n, QRgb bandColour = kBandColour, int width = kNumberWidth,
                       int height = kNumberHeight) {
  QImage image(width, height, QImage::Format_RGB32);
  QPainter painter(&image);
  const int bandHeight = height / 4;
  painter.fillRect(0, 0, width, bandHeight, QColor::fromRgb(bandColour));
  const int cw = width / 8, ch = (height - bandHeight) / 2;
  for (int bit = 0; bit < 16; ++bit)
    painter.fillRect((bit % 8) * cw, bandHeight + (bit / 8) * ch, cw, ch,
                     (n >> bit) & 1 ? Qt::white : Qt::black);
  return image;
}

// Each channel within 55 of the band's: a band blurred by JPEG, video coding and scaling still counts.
bool NearBand(QRgb c, QRgb band) {
  return std::abs(qRed(c) - qRed(band)) <= 55 && std::abs(qGreen(c) - qGreen(band)) <= 55 &&
         std::abs(qBlue(c) - qBlue(band)) <= 55;
}

// The number a screenshot shows under a band of that colour, -1 when it shows none.
int ReadNumber(const QImage& shot, QRgb bandColour = kBandColour) {
  int left = shot.width(), right = -1, top = shot.height(), bottom = -1;
  long long band = 0;
  for (int y = 0; y < shot.height(); ++y) {
    const QRgb* line = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
    for (int x = 0; x < shot.width(); ++x)
      if (NearBand(line[x], bandColour)) {
        ++band;
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  }
  const int width = right - left + 1, height = bottom - top + 1;
  if (right < 0 || width < 40 || band < (long long)(width)*height * 8 / 10) return -1;
  const int cw = width / 8, ch = height * 3 / 2;
  int n = 0;
  for (int bit = 0; bit < 16; ++bit) {
    const int x = left + (bit % 8) * cw + cw / 2, y = bottom + 1 + (bit / 8) * ch + ch / 2;
    if (!shot.valid(x, y)) return -1;
    if (qGray(shot.pixel(x, y)) > 128) n |= 1 << bit;
  }
  return n;
}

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
  if (command == "numbers" && (argc == 4 || argc == 7)) {
    const int count = std::atoi(argv[3]);
    const QRgb band = argc == 7 ? static_cast<QRgb>(std::strtoul(argv[4], nullptr, 16)) : kBandColour;
    const int width = argc == 7 ? std::atoi(argv[5]) : kNumberWidth;
    const int height = argc == 7 ? std::atoi(argv[6]) : kNumberHeight;
    if (width < 16 || height < 16) return Usage();
    for (int n = 0; n < count; ++n) {
      const QString name = QString::fromLocal8Bit(argv[2]) + QString("/%1.jpg").arg(n, 5, 10, QChar('0'));
      if (!NumberedPicture(n, band, width, height).save(name, "JPG", 90)) return 1;
    }
    return 0;
  }
  if (command == "numbers-of" && argc >= 4) {
    std::vector<QRgb> bands;
    for (const QString& colour : QString::fromLocal8Bit(argv[2]).split(','))
      bands.push_back(static_cast<QRgb>(colour.toUInt(nullptr, 16)));
    for (int i = 3; i < argc; ++i) {
      const QImage shot = Load(argv[i]);
      std::printf("%s", argv[i]);
      for (QRgb band : bands) {
        const int n = ReadNumber(shot, band);
        if (n < 0)
          std::printf(" none");
        else
          std::printf(" %d", n);
      }
      std::printf("\n");
    }
    return 0;
  }
  if (command == "number" && argc == 3) {
    const int n = ReadNumber(Load(argv[2]));
    if (n < 0)
      std::printf("none\n");
    else
      std::printf("%d\n", n);
    return 0;
  }
  return Usage();
}
