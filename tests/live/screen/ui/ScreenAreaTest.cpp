#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QScrollBar>
#include <condition_variable>
#include <thread>

#include "live/screen/Picture.h"
#include "live/screen/Session.h"
#include "live/screen/global.h"
#include "live/screen/ui/ScreenArea.h"
#include "tests/live/screen/PictureFiles.h"
#include "tests/support/FakeWebPage.h"
#include "tests/support/QtTestApp.h"

namespace tovik {
namespace {

using namespace tovik::test;

const QColor kBlue(30, 60, 200), kYellow(240, 220, 40), kRed(220, 30, 30), kGreen(20, 200, 60);

void EnsureApp() {
  static int argc = 1;
  static char arg0[] = "test";
  static char* argv[] = {arg0, nullptr};
  if (!QApplication::instance()) new QApplication(argc, argv);
}

void SetPicture(int width, int height, QColor fill = kBlue, QColor corner = kYellow) {
  TPictureBytes jpeg = EncodeJpeg(MakeImage(width, height, fill, corner));
  ASSERT_TRUE(DecodePicture(jpeg.data(), jpeg.size()));
}

// Counts what is posted to ScreenWindow instead of drawing it.
struct TPostCounter : QObject {
  int Posted = 0;
  bool event(QEvent* e) override {
    if (e->type() == WM_SHOWRESOURCE) ++Posted;
    return QObject::event(e);
  }
};

class ScreenAreaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApp();
    CreateScreenResources(nullptr);
    Area = std::make_unique<TScreenArea>();
    Area->resize(400, 300);
    Area->DBufPaintBoxScreen->SetAutoFlip(true);
    SessionState = ssOnDemand;
    Area->show();
    QApplication::processEvents();
    ScreenWindow = Area.get();
    CurrentResourceType.Set("SCR");
  }
  void TearDown() override {
    CreateScreenResources(nullptr);
    SessionState = ssStopped;
    Area.reset();
  }
  QColor Shown(QPoint at) { return Area->DBufPaintBoxScreen->grab().toImage().pixelColor(at); }
  // The area inside a window, as in the viewer, so that its size changes at once: the size of a
  // window of its own is agreed with the window manager, which on a loaded X server may answer an
  // earlier request after a later one.
  void PutInWindow() {
    Window = std::make_unique<QWidget>();
    Window->resize(1200, 800);
    Area->setParent(Window.get());
    Area->move(0, 0);
    Area->show();
    Window->show();
    QApplication::processEvents();
  }

  std::unique_ptr<QWidget> Window;  // destroyed after the area it holds
  std::unique_ptr<TScreenArea> Area;
};

TEST_F(ScreenAreaTest, PicturesAtTheirOwnSizeSetAndShrinkSurfaceAndScrollRanges) {
  Area->FScrStretch = false;
  Area->resize(1100, 850);  // room for the pictures at their own size
  SetPicture(1024, 768);
  Area->ShowResource();
  TDBufPaintBox* box = Area->DBufPaintBoxScreen;
  EXPECT_EQ(box->size(), QSize(1024, 768));
  EXPECT_EQ(Area->ScrollBoxScreen->HorzRange(), 1024);
  EXPECT_EQ(Area->ScrollBoxScreen->VertRange(), 768);
  EXPECT_TRUE(Near(Shown({2, 2}), kYellow));
  EXPECT_TRUE(Near(Shown({1000, 700}), kBlue));

  SetPicture(800, 600, kRed, kGreen);
  Area->ShowResource();
  EXPECT_EQ(box->size(), QSize(800, 600));
  EXPECT_EQ(Area->ScrollBoxScreen->HorzRange(), 800);
  EXPECT_EQ(Area->ScrollBoxScreen->VertRange(), 600);
  EXPECT_TRUE(Near(Shown({2, 2}), kGreen));
  EXPECT_TRUE(Near(Shown({790, 590}), kRed));
  // The back buffer only grows.
  EXPECT_EQ(box->BackCanvas().size(), QSize(1024, 768));
  EXPECT_EQ(Area->ScrollBoxScreen->horizontalScrollBar()->maximum(), 0);
}

TEST_F(ScreenAreaTest, APictureLargerThanTheAreaIsShownWholeWithItsAspectKept) {
  PutInWindow();
  Area->resize(400, 300);
  Area->FScrStretch = false;
  const auto shownAt = [this](int width, int height) {
    // A 2:1 picture in the 4:3 area: as wide as the area, centred, black above and below.
    const QSize room = Area->ScrollBoxScreen->maximumViewportSize();
    const int h = room.width() * height / width, top = (room.height() - h) / 2;
    return QRect(0, top, room.width(), h);
  };
  SetPicture(1000, 500);
  Area->ShowResource();
  QRect picture = shownAt(1000, 500);
  EXPECT_EQ(Area->DBufPaintBoxScreen->size(), Area->ScrollBoxScreen->maximumViewportSize());
  EXPECT_EQ(Area->ScrollBoxScreen->horizontalScrollBar()->maximum(), 0);
  EXPECT_EQ(Area->ScrollBoxScreen->verticalScrollBar()->maximum(), 0);
  EXPECT_TRUE(Near(Shown(picture.topLeft() + QPoint(1, 1)), kYellow));  // its corner is on screen
  EXPECT_TRUE(Near(Shown(picture.bottomRight() - QPoint(2, 2)), kBlue));
  EXPECT_TRUE(Near(Shown(picture.center()), kBlue));
  EXPECT_TRUE(Near(Shown({picture.center().x(), picture.top() - 5}), Qt::black));
  EXPECT_TRUE(Near(Shown({picture.center().x(), picture.bottom() + 5}), Qt::black));

  // The area grows enough for the picture's own size: it is shown so once it is drawn again.
  Area->resize(1100, 700);
  lecture::WaitFor([&] { return Area->DBufPaintBoxScreen->size() == QSize(1000, 500); });
  EXPECT_EQ(Area->DBufPaintBoxScreen->size(), QSize(1000, 500));
  EXPECT_TRUE(Near(Shown({2, 2}), kYellow));

  // And shrinks again: fitted again.
  Area->resize(400, 300);
  lecture::WaitFor([&] {
    picture = shownAt(1000, 500);
    return Area->DBufPaintBoxScreen->size() == Area->ScrollBoxScreen->maximumViewportSize() &&
           Near(Shown(picture.topLeft() + QPoint(1, 1)), kYellow);
  });
  EXPECT_EQ(Area->size(), QSize(400, 300));
  EXPECT_EQ(Area->DBufPaintBoxScreen->size(), Area->ScrollBoxScreen->maximumViewportSize());
  EXPECT_TRUE(Near(Shown(picture.topLeft() + QPoint(1, 1)), kYellow));
  EXPECT_TRUE(Near(Shown({picture.center().x(), picture.top() - 5}), Qt::black));
}

// A live picture is decoded no larger than the screen draws it: fitted into the area, its next
// frame comes smaller than the teacher's screen, and must still be placed and fitted by the screen's
// own size, its edges drawn to the edges of its place.
TEST_F(ScreenAreaTest, ALivePictureDecodedSmallerIsPlacedAndDrawnByItsOwnSize) {
  Area->FScrStretch = false;
  SetPictureDrawnSize({});
  // Blue, a red strip down its right edge and a green one along its bottom, 40 pixels each.
  QImage teacher = MakeImage(1000, 500, kBlue, kYellow);
  QPainter(&teacher).fillRect(960, 0, 40, 500, kRed);
  QPainter(&teacher).fillRect(0, 460, 960, 40, kGreen);
  const TPictureBytes jpeg = EncodeJpeg(teacher);
  const auto nextFrame = [&] {
    ASSERT_TRUE(DecodePicture(jpeg.data(), jpeg.size(), nullptr, PictureDrawnSize()));
  };
  const auto expectDrawn = [&](QRect at) {
    EXPECT_TRUE(Near(Shown(at.topLeft() + QPoint(1, 1)), kYellow));
    EXPECT_TRUE(Near(Shown({at.center().x(), at.center().y() - 10}), kBlue));
    EXPECT_TRUE(Near(Shown({at.right() - 2, at.center().y()}), kRed));
    EXPECT_TRUE(Near(Shown({at.center().x() - 20, at.bottom() - 2}), kGreen));
    EXPECT_TRUE(Near(Shown({at.left() + 2, at.bottom() - 2}), kGreen));
  };

  nextFrame();  // the first frame is decoded whole: nothing was drawn yet
  Area->ShowResource();
  const QSize room = Area->ScrollBoxScreen->maximumViewportSize();
  const QRect fitted = [&] {
    QRect r(QPoint(0, 0), QSize(1000, 500).scaled(room, Qt::KeepAspectRatio));
    r.moveCenter(QRect(QPoint(0, 0), room).center());
    return r;
  }();
  EXPECT_EQ(PictureDrawnSize(), fitted.size());

  nextFrame();
  {
    std::lock_guard lock(PictureLock);
    EXPECT_EQ(ScreenPicture.size(), QSize(500, 250));  // half, the smallest that covers the place
    EXPECT_EQ(PictureSourceSize(ScreenPicture), QSize(1000, 500));
  }
  Area->ShowResource();
  EXPECT_EQ(Area->DBufPaintBoxScreen->size(), room);
  expectDrawn(fitted);
  EXPECT_TRUE(Near(Shown({fitted.center().x(), fitted.top() - 4}), Qt::black));
  EXPECT_TRUE(Near(Shown({fitted.center().x(), fitted.bottom() + 4}), Qt::black));

  // Room for the screen's own size: the half-size picture is drawn at it until the next frame,
  // which is decoded whole again.
  Area->resize(1100, 700);
  lecture::WaitFor([&] { return Area->DBufPaintBoxScreen->size() == QSize(1000, 500); });
  EXPECT_EQ(Area->DBufPaintBoxScreen->size(), QSize(1000, 500));
  EXPECT_EQ(Area->ScrollBoxScreen->HorzRange(), 1000);
  expectDrawn({0, 0, 1000, 500});
  EXPECT_EQ(PictureDrawnSize(), QSize());
  nextFrame();
  std::lock_guard lock(PictureLock);
  EXPECT_EQ(ScreenPicture.size(), QSize(1000, 500));
}

TEST_F(ScreenAreaTest, AStretchedPictureIsRedrawnAtTheNewSizeWhenTheAreaResizes) {
  Area->FScrStretch = false;
  SetPicture(1024, 768);
  Area->ShowResource();  // fitted: larger than the area
  Area->FScrStretch = true;
  SetPicture(100, 50);  // its 8 x 8 corner block stretches to 32 x 48 in a 400 x 300 area
  Area->ShowResource();
  TDBufPaintBox* box = Area->DBufPaintBoxScreen;
  EXPECT_EQ(box->size(), Area->ScrollBoxScreen->viewport()->size());
  EXPECT_TRUE(Near(Shown({20, 30}), kYellow));
  EXPECT_TRUE(Near(Shown({40, 60}), kBlue));

  EXPECT_EQ(Area->ScrollBoxScreen->horizontalScrollBar()->maximum(), 0);

  Area->resize(600, 450);  // the block becomes 48 x 72
  // A window's new size comes back from the display server, whenever it answers, and the picture
  // is drawn again at it.
  lecture::WaitFor([&] {
    return box->size() == QSize(600, 450) && Near(Shown({40, 60}), kYellow) && Near(Shown({590, 440}), kBlue);
  });
  EXPECT_EQ(box->size(), QSize(600, 450));
  EXPECT_TRUE(Near(Shown({40, 60}), kYellow));
  EXPECT_TRUE(Near(Shown({590, 440}), kBlue));
}

TEST_F(ScreenAreaTest, ResizingPostsARedrawOnlyForAStretchedScreenPictureInASession) {
  struct Case {
    const char* name;
    bool stretch;
    int32_t session;
    bool flipping;
    const char* type;
    int posted;
  };
  const Case cases[] = {
      {"stretched picture", true, ssOnDemand, true, "scr", 1},
      // A screen-only live session never turns the surface's own flipping on.
      {"stretched picture, screen only", true, ssLive, false, "SCR", 1},
      {"picture at own size", false, ssLive, true, "SCR", 0},
      {"stretched page", true, ssLive, true, "HTML", 0},
      {"no session", true, ssStopped, true, "SCR", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TPostCounter counter;
    ScreenWindow = &counter;
    Area->FScrStretch = c.stretch;
    SessionState = c.session;
    Area->DBufPaintBoxScreen->SetAutoFlip(c.flipping);
    CurrentResourceType.Set(c.type);
    Area->DBufPaintBoxScreenResize();
    QApplication::processEvents();
    EXPECT_EQ(counter.Posted, c.posted);
    ScreenWindow = nullptr;
  }
}

// A page view that notes, when it is blanked, what the surface showed at that moment.
struct TWatchedPage : lecture::TFakeWebPage {
  std::function<void()> OnBlank;
  void Navigate(const std::string& url) override {
    if (url == "about:blank" && OnBlank) OnBlank();
    TFakeWebPage::Navigate(url);
  }
};

class ScreenAreaPageTest : public ScreenAreaTest {
 protected:
  void SetUp() override {
    ScreenAreaTest::SetUp();
    auto page = std::make_unique<TWatchedPage>();
    Page = page.get();
    Area->WebBrowser = std::move(page);
  }
  void Show(const std::string& type, const std::string& url) {
    CurrentResourceType.Set(type);
    CurrentResourceUrl.Set(url);
    Area->ShowResource();
  }
  TWatchedPage* Page = nullptr;
};

TEST_F(ScreenAreaPageTest, PagesAreNavigatedInTheViewShownOverTheSurface) {
  Area->FScrStretch = false;
  SetPicture(1024, 768);
  Area->ShowResource();
  for (const char* type : {"HTML", "PPT", "Ppt", "PIC", "URL"}) {
    SCOPED_TRACE(type);
    std::string url = std::string("http://teacher/") + type + ".htm";
    Show(type, url);
    EXPECT_EQ(Page->Location, url);
    EXPECT_FALSE(Area->PanelWebBrowser->isHidden());
    EXPECT_EQ(Area->ScrollBoxScreen->HorzRange(), 0);
    EXPECT_EQ(Area->ScrollBoxScreen->VertRange(), 0);
  }
  Page->Error = "not an address";
  Show("HTML", "::");
  EXPECT_EQ(Page->Location, "http://teacher/URL.htm");  // the refused address changes nothing
}

TEST_F(ScreenAreaPageTest, ASlideStepClicksOnlyWhenThePageHasLoaded) {
  Show("PPT", "http://teacher/slide1.htm");
  ASSERT_TRUE(Page->Busy);
  Show("PPTANI", "http://teacher/slide1.htm");
  EXPECT_EQ(Page->Clicks, 0);
  EXPECT_EQ(Page->Location, "http://teacher/slide1.htm");
  Page->RaiseDocumentComplete();
  Show("PptAni", "http://teacher/slide1.htm");
  Show("PPTANI", "http://teacher/slide1.htm");
  EXPECT_EQ(Page->Clicks, 2);
  Page->ClickError = "no frame";
  Show("PPTANI", "http://teacher/slide1.htm");  // absorbed
  EXPECT_EQ(Page->Clicks, 2);
}

TEST_F(ScreenAreaPageTest, APictureAfterAPageBlanksAndHidesThePageViewFirst) {
  Area->FScrStretch = false;
  SetPicture(200, 100, kBlue, kBlue);
  Area->ShowResource();
  Show("HTML", "http://teacher/page.htm");
  SetPicture(200, 100, kRed, kRed);
  bool blankedBeforeDrawing = false;
  Page->OnBlank = [&] { blankedBeforeDrawing = Near(Shown({50, 50}), kBlue); };
  Show("SCR", "");
  EXPECT_TRUE(blankedBeforeDrawing);
  EXPECT_EQ(Page->Location, "about:blank");
  EXPECT_TRUE(Area->PanelWebBrowser->isHidden());
  EXPECT_TRUE(Near(Shown({50, 50}), kRed));
  EXPECT_EQ(Area->ScrollBoxScreen->HorzRange(), 200);

  // Blanking that fails still hides the view and shows the picture.
  Show("HTML", "http://teacher/page.htm");
  Page->Error = "gone";
  SetPicture(200, 100, kGreen, kGreen);
  Show("SCR", "");
  EXPECT_TRUE(Area->PanelWebBrowser->isHidden());
  EXPECT_TRUE(Near(Shown({50, 50}), kGreen));
}

TEST(DBufPaintBoxTest, FlipCopiesTheBackBufferUnlessAnotherThreadHoldsIt) {
  EnsureApp();
  TDBufPaintBox box;
  box.SetInitColor(kGreen);
  box.resize(50, 40);
  box.Loaded();
  box.show();
  QApplication::processEvents();
  auto shown = [&] { return box.grab().toImage().pixelColor(10, 10); };
  auto paint = [&](QColor colour) {
    std::lock_guard lock(box.CanvasLock());
    box.BackCanvas().fill(colour);
  };
  box.Flip();
  EXPECT_TRUE(Near(shown(), kGreen));  // filled with InitColor once loaded

  paint(kRed);
  EXPECT_TRUE(Near(shown(), kGreen)) << "without AutoFlip, painting does not copy";
  box.Flip();
  EXPECT_TRUE(Near(shown(), kRed));

  paint(kBlue);
  std::mutex m;
  std::condition_variable cv;
  bool held = false, release = false;
  std::thread holder([&] {
    std::lock_guard canvas(box.CanvasLock());
    std::unique_lock lock(m);
    held = true;
    cv.notify_all();
    cv.wait(lock, [&] { return release; });
  });
  {
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return held; });
  }
  box.Flip();
  EXPECT_TRUE(Near(shown(), kRed)) << "the flip was skipped, not waited for";
  {
    std::lock_guard lock(m);
    release = true;
    cv.notify_all();
  }
  holder.join();
  box.Flip();
  EXPECT_TRUE(Near(shown(), kBlue));

  // A presented image is shown as it is, and is what the back buffer holds when next asked for.
  QImage shared = MakeImage(50, 40, kGreen, kRed);
  EXPECT_FALSE(box.Present(MakeImage(20, 40, kRed)));
  EXPECT_TRUE(box.Present(shared));
  EXPECT_TRUE(Near(shown(), kGreen));
  {
    std::lock_guard lock(box.CanvasLock());
    EXPECT_TRUE(Near(box.BackCanvas().pixelColor(2, 2), kRed));
    EXPECT_TRUE(Near(box.BackCanvas().pixelColor(40, 30), kGreen));
    QPainter(&box.BackCanvas()).fillRect(0, 0, 20, 20, kBlue);  // a part of it drawn again
  }
  EXPECT_TRUE(Near(shown(), kGreen));
  box.Flip();
  EXPECT_TRUE(Near(shown(), kBlue));
  EXPECT_TRUE(Near(box.grab().toImage().pixelColor(40, 30), kGreen));
  EXPECT_TRUE(Near(shared.pixelColor(10, 10), kGreen)) << "the presented image is never drawn on";

  box.SetAutoFlip(true);
  paint(kYellow);
  EXPECT_TRUE(Near(shown(), kYellow)) << "with AutoFlip every paint copies";

  box.resize(20, 20);
  EXPECT_EQ(box.BackCanvas().size(), QSize(50, 40));
  box.resize(80, 30);
  EXPECT_EQ(box.BackCanvas().size(), QSize(80, 40));
}

}  // namespace
}  // namespace tovik
