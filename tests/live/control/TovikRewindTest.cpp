#include <QKeyEvent>
#include <cstdlib>
#include <filesystem>

#include "live/control/TovikRewind.h"
#include "live/screen/global.h"
#include "tests/live/control/TovikFormFixture.h"
#include "tests/support/TempDir.h"

namespace tovik::test {
namespace {

// Picture n of the teacher's screen: a colour of its own.
QColor ColourOf(int n) {
  return QColor::fromRgb(QColor::fromHsv((n * 47) % 360, 255, 60 + (n % 4) * 60).rgb());
}

class TovikRewindTest : public TovikFormTest {
 protected:
  void SetUp() override {
    // The history's folder goes under the user's cache folder: here a temporary one.
    setenv("XDG_CACHE_HOME", Cache.Path().c_str(), 1);
    TovikFormTest::SetUp();
    CurrentResourceType.Set("SCR");
  }
  void TearDown() override {
    TovikFormTest::TearDown();
    unsetenv("XDG_CACHE_HOME");
    std::lock_guard lock(PictureLock);
    ScreenPicture = QImage();
  }

  // The teacher's screen shows picture n, as a decoder puts it and the screen area draws it.
  void Show(int n) {
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(ColourOf(n));
    {
      std::lock_guard lock(PictureLock);
      ScreenPicture = picture;
    }
    Form->PanelScreenCenter->ShowResource();
  }
  QColor Drawn() {
    TDBufPaintBox* box = Form->PanelScreenCenter->DBufPaintBoxScreen;
    std::lock_guard lock(box->CanvasLock());
    // A picture that fits is drawn at its own size at the top left; one larger than the area is
    // fitted, centred: the surface's centre is then the picture's.
    const QImage& canvas = box->BackCanvas();
    const bool fits = box->width() >= 64 && box->height() >= 48;
    return fits ? canvas.pixelColor(5, 5) : canvas.pixelColor(box->width() / 2, box->height() / 2);
  }
  void Key(int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(Form.get(), &press);
  }
  // A minute of the cast, one picture a second, ending with picture 60.
  void CastAMinute() {
    for (int n = 0; n <= 60; ++n) {
      Show(n);
      if (n < 60) Clock.Advance(1000);
    }
  }

  lecture::test::TTempDir Cache;
};

TEST_F(TovikRewindTest, WithoutASpanNothingIsKeptAndNothingShows) {
  SessionState = ssLive;
  Clock.Advance(1000);
  CastAMinute();
  TTovikRewind& rewind = *Form->Rewind;
  EXPECT_EQ(rewind.History(), nullptr);
  EXPECT_TRUE(rewind.Slider()->isHidden());
  EXPECT_TRUE(rewind.BackToLiveButton()->isHidden());
  EXPECT_EQ(Drawn(), ColourOf(60));
  Key(Qt::Key_Backspace);
  EXPECT_EQ(rewind.BackMs(), 0u);
  EXPECT_FALSE(std::filesystem::exists(Cache.Path() / "lecture"));
}

TEST_F(TovikRewindTest, MovedBackTheScreenShowsThenAndBackToLiveTheNewest) {
  TTovikRewind& rewind = *Form->Rewind;
  rewind.SetMinutes(5);
  EXPECT_EQ(rewind.History(), nullptr) << "kept before a session is live";
  SessionState = ssLive;
  Clock.Advance(500);
  ASSERT_NE(rewind.History(), nullptr);
  EXPECT_FALSE(rewind.Slider()->isHidden());
  CastAMinute();
  EXPECT_EQ(rewind.Slider()->minimum(), -60);

  // The slider 30 s back: the screen shows picture 30 while the cast goes on.
  rewind.Slider()->setValue(-30);
  EXPECT_EQ(rewind.BackMs(), 30000u);
  EXPECT_EQ(Drawn(), ColourOf(30));
  EXPECT_TRUE(rewind.BackToLiveButton()->isEnabled());
  Form->ShowLiveStatus("live");
  EXPECT_EQ(Form->LabelProgress->text(), "30 s back");
  // Time goes on: the screen replays what showed 30 s before.
  Clock.Advance(1000);
  Show(61);
  EXPECT_EQ(Drawn(), ColourOf(31));
  Key(Qt::Key_Backspace);
  EXPECT_EQ(rewind.BackMs(), 40000u);
  EXPECT_EQ(Drawn(), ColourOf(21));

  Key(Qt::Key_End);
  EXPECT_EQ(rewind.BackMs(), 0u);
  EXPECT_EQ(Drawn(), ColourOf(61));
  Form->ShowLiveStatus("live");
  EXPECT_EQ(Form->LabelProgress->text(), "live");

  rewind.Slider()->setValue(-10);
  EXPECT_EQ(Drawn(), ColourOf(51));
  rewind.BackToLiveButton()->click();
  EXPECT_EQ(Drawn(), ColourOf(61));
  EXPECT_FALSE(rewind.BackToLiveButton()->isEnabled());

  // Further back than kept: the oldest.
  rewind.SetBack(10 * 60 * 1000);
  EXPECT_EQ(rewind.BackMs(), rewind.History()->SpanAt(Clock.Now()));

  // The session ends: the pictures and their folder go.
  const std::string folder = rewind.History()->Folder();
  ASSERT_FALSE(folder.empty());
  EXPECT_TRUE(std::filesystem::exists(folder));
  SessionState = ssStopped;
  Clock.Advance(1000);
  EXPECT_EQ(rewind.History(), nullptr);
  EXPECT_TRUE(rewind.Slider()->isHidden());
  EXPECT_FALSE(std::filesystem::exists(folder));
}

}  // namespace
}  // namespace tovik::test
