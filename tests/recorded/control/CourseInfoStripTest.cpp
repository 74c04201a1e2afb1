// The strip under the course-info page and the about box: the maker's logo and the control's
// picture drawn by the control, the maker's link with its colours and its address, the version of
// the build.
#include <QDesktopServices>
#include <QEnterEvent>
#include <QLabel>
#include <QToolButton>
#include <QUrl>

#include "tests/recorded/control/KalvoraControlFixture.h"

namespace kalvora {
namespace test {
namespace {

// Stands in for the desktop's browser: remembers the addresses handed to it.
class TBrowser : public QObject {
  Q_OBJECT
 public:
  TBrowser() {
    for (const char* scheme : {"http", "https"}) QDesktopServices::setUrlHandler(scheme, this, "Open");
  }
  ~TBrowser() override {
    for (const char* scheme : {"http", "https"}) QDesktopServices::unsetUrlHandler(scheme);
  }
  std::vector<std::string> Opened;
 public slots:
  void Open(const QUrl& url) { Opened.push_back(url.toString().toStdString()); }
};

// How many pixels of an image are close to colour.
int PixelsNear(const QImage& image, QColor colour) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      QColor c = image.pixelColor(x, y);
      if (c.alpha() > 200 && std::abs(c.red() - colour.red()) < 40 &&
          std::abs(c.green() - colour.green()) < 40 && std::abs(c.blue() - colour.blue()) < 40)
        ++n;
    }
  return n;
}

using CourseInfoStripTest = KalvoraPlayerControlTest;

TEST_F(CourseInfoStripTest, TheLogoAndTheVersionOfTheBuildShow) {
  auto* logo = FForm->findChild<QLabel*>("ImageLogo");
  ASSERT_NE(logo, nullptr);
  QImage drawn = logo->pixmap().toImage();
  EXPECT_EQ(drawn.size(), QSize(25, 25));
  EXPECT_GT(PixelsNear(drawn, QColor(0x1f, 0x4e, 0x9c)), 150) << "the blue ground";
  EXPECT_GT(PixelsNear(drawn, Qt::white), 60) << "the white letter";
  auto* version = FForm->findChild<QLabel*>("RzVersionInfoStatus1");
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(version->text().toStdString(), std::string("ver ") + LECTURE_VERSION);
}

TEST_F(CourseInfoStripTest, TheMakersLinkTurnsRedUnderTheMouseAndOpensItsAddress) {
  TBrowser browser;
  auto* link = FForm->findChild<QLabel*>("suiURLLabelMaker");
  ASSERT_NE(link, nullptr);
  auto colour = [&] { return link->palette().color(QPalette::WindowText); };
  auto click = [&] {
    QPointF at(5, 5);
    for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent e(type, at, link->mapToGlobal(at), Qt::LeftButton,
                    type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(link, &e);
    }
  };
  EXPECT_TRUE(link->font().underline());
  EXPECT_EQ(colour(), QColor(Qt::blue));
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), link->mapToGlobal(QPointF(5, 5)));
  QApplication::sendEvent(link, &enter);
  EXPECT_EQ(colour(), QColor(Qt::red));
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(link, &leave);
  EXPECT_EQ(colour(), QColor(Qt::blue));

  // The build names no address: a click opens nothing. With one, the click hands it to the browser.
  EXPECT_EQ(link->property("URL").toString(), QString(""));
  click();
  EXPECT_TRUE(browser.Opened.empty());
  link->setProperty("URL", "https://maker.example/kalvora");
  click();
  EXPECT_EQ(browser.Opened, std::vector<std::string>{"https://maker.example/kalvora"});
}

TEST_F(CourseInfoStripTest, TheAboutBoxShowsTheControlsPicture) {
  bool seen = false;
  QTimer::singleShot(0, [&] {
    QWidget* box = QApplication::activeModalWidget();
    ASSERT_NE(box, nullptr);
    auto* picture = box->findChild<QToolButton*>("CtlImage");
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->size(), QSize(23, 22));
    QImage drawn = picture->icon().pixmap(picture->iconSize()).toImage();
    EXPECT_GT(PixelsNear(drawn, QColor(0xd6, 0xe8, 0xfa)), 20) << "the screen";
    EXPECT_GT(PixelsNear(drawn, QColor(0x1f, 0x4e, 0x9c)), 5) << "the play sign";
    seen = true;
    box->findChild<QPushButton*>("OkBtn")->click();
  });
  Call(u"AboutBox");
  EXPECT_TRUE(seen);
}

}  // namespace
}  // namespace test
}  // namespace kalvora

#include "CourseInfoStripTest.moc"
