// The places of the video panel and the lecture pages on the control's form, as a viewer moves them
// with the caption buttons, the overlay's grip and Esc; and the error box of a failed timer event.
// The control is loaded from its library as a host loads it, with component fakes and virtual time.
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <cmath>

#include "tests/recorded/control/KalvoraControlFixture.h"

namespace kalvora {
namespace {

using namespace lecture;

// A widget that counts the keys it receives, to see that Esc still reaches its target.
class TKeyTarget : public QWidget {
 public:
  int Escapes = 0;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Escape) ++Escapes;
  }
};

class FormPanels : public test::KalvoraPlayerControlTest {
 protected:
  void SetUp() override {
    test::KalvoraPlayerControlTest::SetUp();
    FForm->show();
  }

  // A part of the form by name, wherever it is: in the form or in the full-screen lecture window.
  template <typename T = QWidget>
  T* Find(const char* name) const {
    if (T* w = FForm->findChild<T*>(name)) return w;
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (top->objectName() != "FormLecture") continue;
      if (std::string(name) == "FormLecture") return qobject_cast<T*>(top);
      if (T* w = top->findChild<T*>(name)) return w;
    }
    return nullptr;
  }
  QWidget* Video() const { return Find("suiPanelVideo"); }
  QWidget* Column() const { return Find("Panel1"); }
  QWidget* LectureWindow() const { return Find("FormLecture"); }
  void Press(const char* button) { Find<QPushButton>(button)->click(); }
  // The video panel's caption buttons that show, in the order "<>", "+", "-", "x".
  std::string VideoButtons() const {
    std::string shown;
    for (const char* name :
         {"suiButVideoFullScreen", "suiButMaxVideo", "suiButMinVideo", "suiButCloseVideo"}) {
      auto* b = Find<QPushButton>(name);
      if (b->isVisibleTo(b->parentWidget())) shown += b->text().toStdString() + " ";
    }
    return shown;
  }
  void Escape(QWidget* target) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
  }
  // A left-button drag on widget from point by delta, in its own coordinates.
  void Drag(QWidget* widget, QPoint from, QPoint delta) {
    const QPoint global = widget->mapToGlobal(from);
    QMouseEvent press(QEvent::MouseButtonPress, from, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent move(QEvent::MouseMove, from + delta, global + delta, Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, from + delta, global + delta, Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &move);
    QApplication::sendEvent(widget, &release);
  }
  std::string OpenLecture() {
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><kelcourseware ver=\"2.0\" id=\"panels\"><content>"
        "<stream name=\"video\"><resources><resource time=\"0:0:0.0\" type=\"asf\" url=\"v.mkv\"/>"
        "</resources></stream>"
        "<stream name=\"lecture\"><resources><resource time=\"0:0:0.0\" type=\"html\" url=\"p.htm\"/>"
        "</resources></stream></content></kelcourseware>";
    const std::string path = FDir.Write("cw/panels.kcw", TDataEncryptDecrypt::EncodeToString(xml)).string();
    Put(u"CourseWare", TVariant::FromUtf8(path));
    return path;
  }
};

TEST_F(FormPanels, TheVideoFillsTheControlAndComesBackWithTheSizesItHad) {
  // The viewer made the column narrower and the video lower than at the start.
  Column()->resize(250, Column()->height());
  Video()->resize(Video()->width(), 200);
  const QRect column = Column()->geometry(), video = Video()->geometry();
  const QRect splitter1 = Find("Splitter1")->geometry(), splitter2 = Find("Splitter2")->geometry();
  ASSERT_EQ(column.width(), 250);
  ASSERT_EQ(video.height(), 200);
  EXPECT_EQ(VideoButtons(), "<> + ");

  Press("suiButMaxVideo");
  EXPECT_TRUE(Find("suiPanelLecture")->isHidden());
  EXPECT_TRUE(Find("suiPageControlInfo")->isHidden());
  // The column takes the control and the video the column, beside the splitters' bars.
  const QRect inside = FForm->contentsRect();
  EXPECT_EQ(Column()->geometry(), inside.adjusted(Find("Splitter1")->width(), 0, 0, 0));
  EXPECT_EQ(Video()->geometry(), Column()->rect().adjusted(0, Find("Splitter2")->height(), 0, 0));
  EXPECT_EQ(VideoButtons(), "<> - ");

  Press("suiButMinVideo");
  EXPECT_FALSE(Find("suiPanelLecture")->isHidden());
  EXPECT_FALSE(Find("suiPageControlInfo")->isHidden());
  EXPECT_EQ(Column()->geometry(), column);
  EXPECT_EQ(Video()->geometry(), video);
  EXPECT_EQ(Find("Splitter1")->geometry(), splitter1);
  EXPECT_EQ(Find("Splitter2")->geometry(), splitter2);
  EXPECT_EQ(VideoButtons(), "<> + ");
}

TEST_F(FormPanels, TheLectureFillsTheControlWithTheVideoInAFramedOverlay) {
  Column()->resize(270, Column()->height());
  QWidget* overlay = Find("SizePanelVideo");
  QWidget* pages = Find("PanelLecture");
  Press("suiButMaxPic");
  EXPECT_TRUE(Column()->isHidden());
  EXPECT_EQ(Find("suiPanelLecture")->x(), Find("Splitter1")->geometry().right() + 1)
      << "the lecture takes the width";
  EXPECT_TRUE(Find<QPushButton>("suiButMinPic")->isVisible());
  EXPECT_FALSE(Find<QPushButton>("suiButMaxPic")->isVisible());
  EXPECT_EQ(Video()->parentWidget(), overlay);
  EXPECT_TRUE(overlay->isVisible());
  QWidget* top = nullptr;
  for (QObject* child : pages->children())
    if (auto* w = qobject_cast<QWidget*>(child)) top = w;
  EXPECT_EQ(top, overlay) << "the overlay lies over the lecture pages";
  // At the bottom left of the lecture area, the video 1 pixel in from every side.
  EXPECT_EQ(overlay->x(), 10);
  EXPECT_EQ(overlay->geometry().bottom(), pages->height() - 10 - 1);
  EXPECT_EQ(Video()->geometry(), overlay->rect().adjusted(1, 1, -1, -1));
  EXPECT_EQ(VideoButtons(), "x ");
  // The overlay's frame resizes it and the video with it; its caption drags it along.
  Drag(overlay, QPoint(overlay->width() - 1, overlay->height() - 1), QPoint(20, 10));
  EXPECT_EQ(Video()->geometry(), overlay->rect().adjusted(1, 1, -1, -1));
  const QPoint at = overlay->pos();
  Drag(Video(), QPoint(40, 5), QPoint(30, -20));
  EXPECT_EQ(overlay->pos(), at + QPoint(30, -20));
  Drag(Video(), QPoint(40, 5), QPoint(-1000, 5000));
  EXPECT_EQ(overlay->pos(), QPoint(0, pages->height() - overlay->height())) << "kept inside the lecture area";

  Press("suiButMinPic");
  EXPECT_FALSE(Column()->isHidden());
  EXPECT_EQ(Column()->width(), 270) << "the column comes back as wide as it was";
  EXPECT_EQ(Video()->parentWidget(), Column());
  EXPECT_EQ(Video()->pos(), QPoint(0, 0));
  EXPECT_EQ(Video()->width(), 270);
  EXPECT_EQ(Video()->height(), 270 + 19);
  EXPECT_EQ(Find("Splitter2")->y(), Video()->height());
  EXPECT_TRUE(overlay->isHidden());
  // "-" is shown too, behind "+" in the same place.
  EXPECT_EQ(VideoButtons(), "<> + - ");
}

TEST_F(FormPanels, ClosingTheVideoOverlayLeavesTheLectureMaximisedWithoutVideo) {
  Press("suiButMaxPic");
  Press("suiButCloseVideo");
  EXPECT_EQ(Video()->parentWidget(), Column());
  EXPECT_TRUE(Column()->isHidden());
  EXPECT_TRUE(Find("SizePanelVideo")->isHidden());
  EXPECT_TRUE(Find<QPushButton>("suiButMinPic")->isVisible());
  Press("suiButMinPic");
  EXPECT_TRUE(Video()->isVisible());
}

TEST_F(FormPanels, TheLectureGoesFullScreenWithTheVideoInACornerAndEscBringsThemBack) {
  TKeyTarget target;
  target.show();
  QWidget* formOverlay = Find("SizePanelVideo");
  for (const char* from : {"docked", "lecture maximised"}) {
    SCOPED_TRACE(from);
    if (std::string(from) == "lecture maximised") Press("suiButMaxPic");
    Press("suiButLectureFullScreen");
    QWidget* window = LectureWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isFullScreen());
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
    QWidget* pages = Find("PanelLecture");
    EXPECT_EQ(pages->parentWidget(), window);
    EXPECT_EQ(pages->geometry(), window->rect());
    // The window's own overlay: a fifth of the screen wide, 10 pixels from its bottom left corner.
    QWidget* overlay = window->findChild<QWidget*>("SizePanelVideo", Qt::FindDirectChildrenOnly);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const int w = static_cast<int>(std::nearbyint(0.2 * screen.width()));
    EXPECT_EQ(overlay->geometry(), QRect(10, screen.height() - (w + 19) - 10, w, w + 19));
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_EQ(Video()->parentWidget(), overlay);
    EXPECT_EQ(Video()->geometry(), overlay->rect().adjusted(1, 1, -1, -1));
    EXPECT_FALSE(formOverlay->isVisible()) << "no empty box is left behind";
    EXPECT_EQ(VideoButtons(), "x ");

    Escape(&target);
    EXPECT_EQ(target.Escapes, 1) << "Esc still reaches its target";
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(pages->parentWidget(), Find("suiPanelLecture"));
    EXPECT_EQ(pages->geometry(), Find("suiPanelLecture")->contentsRect());
    EXPECT_EQ(Video()->parentWidget(), Column());
    EXPECT_EQ(VideoButtons(), "<> + - ");
    target.Escapes = 0;
    if (Column()->isHidden()) Press("suiButMinPic");
  }
  // Closing the full-screen window as a window brings the pages and the video home as Esc does.
  Press("suiButLectureFullScreen");
  EXPECT_TRUE(LectureWindow()->close());
  EXPECT_FALSE(LectureWindow()->isVisible());
  EXPECT_EQ(Find("PanelLecture")->parentWidget(), Find("suiPanelLecture"));
  EXPECT_EQ(Video()->parentWidget(), Column());
  // Esc while nothing is full screen only reaches its target.
  const QRect pages = Find("PanelLecture")->geometry();
  Escape(&target);
  EXPECT_EQ(target.Escapes, 1);
  EXPECT_EQ(Find("PanelLecture")->geometry(), pages);
}

TEST_F(FormPanels, PlayShowsTheLectureFullScreenWhenTheShowModeSaysSo) {
  OpenLecture();
  TKeyTarget target;
  const struct {
    int Mode;
    bool FullScreen;
  } cases[] = {{0, false}, {1, true}, {2, false}, {3, true}};
  for (const auto& c : cases) {
    Put(u"ShowMode", TVariant(c.Mode));
    for (int play = 0; play < 2; ++play) {
      Call(u"Play");
      EXPECT_EQ(LectureWindow()->isVisible(), c.FullScreen) << c.Mode << " play " << play;
      Escape(&target);
      EXPECT_FALSE(LectureWindow()->isVisible());
    }
  }
}

TEST_F(FormPanels, TheOverlayGripFollowsItsBands) {
  Press("suiButMaxPic");
  QWidget* overlay = Find("SizePanelVideo");
  const QRect start = overlay->geometry();
  const int W = start.width(), H = start.height();
  // A drag of (10, 10) from each point: the edges it takes move, the others stay.
  const struct {
    QPoint At;
    int Left, Top, Right, Bottom;  // how far each edge moves
  } cases[] = {
      {{0, 0}, 10, 10, 0, 0},
      {{4, 4}, 10, 10, 0, 0},
      {{W - 1, 0}, 0, 10, 10, 0},
      {{W - 1, H - 1}, 0, 0, 10, 10},
      {{W - 4, H - 4}, 0, 0, 10, 10},
      {{0, H - 1}, 10, 0, 0, 10},
      {{0, H / 2}, 10, 0, 0, 0},
      {{4, H / 2}, 10, 0, 0, 0},
      {{W / 2, 0}, 0, 10, 0, 0},
      {{W - 1, H / 2}, 0, 0, 10, 0},
      {{W - 4, H / 2}, 0, 0, 10, 0},
      {{W / 2, H - 1}, 0, 0, 0, 10},
      {{W / 2, H - 4}, 0, 0, 0, 10},
      // Inside the bands the overlay does not resize.
      {{5, H / 2}, 0, 0, 0, 0},
      {{W - 5, H / 2}, 0, 0, 0, 0},
      {{W / 2, 5}, 0, 0, 0, 0},
      {{W / 2, H - 5}, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    overlay->setGeometry(start);
    Drag(overlay, c.At, QPoint(10, 10));
    const QRect r = overlay->geometry();
    EXPECT_EQ(r.left() - start.left(), c.Left) << c.At.x() << "," << c.At.y();
    EXPECT_EQ(r.top() - start.top(), c.Top) << c.At.x() << "," << c.At.y();
    EXPECT_EQ(r.right() - start.right(), c.Right) << c.At.x() << "," << c.At.y();
    EXPECT_EQ(r.bottom() - start.bottom(), c.Bottom) << c.At.x() << "," << c.At.y();
  }
}

TEST_F(FormPanels, AFailedLiveReloadIsShownInAnErrorBox) {
  lecture::test::TTestHttpServer server;
  const std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><kelcourseware ver=\"2.0\" id=\"live\"><content>"
      "<stream name=\"lecture\"><resources><resource time=\"0:0:0.0\" type=\"html\" url=\"p.htm\"/>"
      "</resources></stream></content></kelcourseware>";
  server.SetBody("/live.kcw", TDataEncryptDecrypt::EncodeToString(xml));
  Call(u"SetLiveCourseware", {TVariant::FromUtf8(server.Url("/live.kcw")), TVariant(u"http://media/live")});
  Call(u"Play");
  server.SetAnswer("/live.kcw", lecture::test::RHttpAnswer(404, "gone"));
  FScheduler.Advance(15000);
  ASSERT_EQ(FBoxes.Messages.size(), 1u);
  const auto& box = FBoxes.Messages[0];
  EXPECT_NE(box.Text.find("HTTP status 404"), std::string::npos) << box.Text;
  EXPECT_EQ(box.Text.back(), '.');
  EXPECT_EQ(box.Icon, TMsgIcon::Error);
  EXPECT_EQ(box.Buttons, TMsgButtons::Ok);
  // The reload goes on every 15 s and the lecture keeps playing.
  FScheduler.Advance(15000);
  EXPECT_EQ(FBoxes.Messages.size(), 2u);
  EXPECT_GE(Get(u"Position").AsLong(), 29000);
}

}  // namespace
}  // namespace kalvora
