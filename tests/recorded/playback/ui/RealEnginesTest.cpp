// The stream views on the real web and media engines on the display, with the real play clock: a
// generated courseware whose slide is a frame set counting clicks on its first frame, beside a
// generated video.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <filesystem>

#include "common/components/qt/QtComponentFactory.h"
#include "common/components/qt/QtMediaPlayer.h"
#include "common/components/qt/QtWebPage.h"
#include "common/platform/QtScheduler.h"
#include "tests/recorded/playback/ui/ViewRig.h"
#include "tests/support/QtTestApp.h"

namespace kalvora {
namespace {

using lecture::IMediaPlayer;
using lecture::TestMediaPath;
using lecture::WaitFor;
using test::RStreamDef;

class RealEngines : public ::testing::Test, public test::TFormRig {
 protected:
  void SetUp() override {
    Form.show();
    // The courseware lies beside copies of the generated pages and video (links leading out of its
    // folder would be refused to its pages).
    for (const char* name : {"slide.html", "slide-body.html", "page.html", "colour.mkv"})
      std::filesystem::copy_file(TestMediaPath(name), Dir.Path() / name);
    const std::vector<RStreamDef> streams = {{"video", {{0, "asf", "colour.mkv"}}},
                                             {"lecture",
                                              {{0, "ppthtml", "slide.html"},
                                               {1000, "ppthtmleffect", "slide.html"},
                                               {1000, "ppthtmleffect", "slide.html"},
                                               {4000, "html", "page.html"}}},
                                             {"mark", {{0, "string", "Start"}, {6000, "string", "Page"}}}};
    RCoursewareSpec spec;
    spec.CoursewareUrl = Dir.Write("lesson.kcw", test::Pack(test::CoursewareXml(streams))).string();
    Player = std::make_unique<TKelPlayer>(spec, Views, Scheduler);
    Player->Initialize();
  }
  void TearDown() override { Player.reset(); }

  lecture::TQtWebPage& Slide() {
    return dynamic_cast<lecture::TQtWebPage&>(View<TLectureViewer>(1)->Browser());
  }
  lecture::TQtMediaPlayer& Video() {
    return dynamic_cast<lecture::TQtMediaPlayer&>(View<TLectureViewer>(0)->VideoPlayer().Player());
  }
  template <typename TView>
  TView* View(int index) {
    return dynamic_cast<TView*>(Player->StreamPlayers().at(index)->View().get());
  }
  bool AllStreams(TPlayState state) {
    for (auto& p : Player->StreamPlayers())
      if (p->State() != state) return false;
    return true;
  }
  int SlideClicks() {
    return Slide().Evaluate("window.frames[0] ? (window.frames[0].clicks || 0) : -1").toInt();
  }

  lecture::test::TTempDir Dir;
  lecture::TQtScheduler Scheduler;
  lecture::TQtComponentFactory Components;
  TWidgetViewFactory Views{Parts(), RViewServices{&Components, &Scheduler}};
  std::unique_ptr<TKelPlayer> Player;
};

TEST_F(RealEngines, PagesTurnOnTimeAndAnimationStepsReachTheSlide) {
  QElapsedTimer clock;
  clock.start();
  Player->Play();
  ASSERT_TRUE(WaitFor([&] { return Slide().GetLocationURL().find("slide.html") != std::string::npos; }));
  // Two steps, one click each on the slide's first frame.
  ASSERT_TRUE(WaitFor([&] { return SlideClicks() == 2; }, 20000)) << "clicks: " << SlideClicks();
  EXPECT_NE(Slide().GetLocationURL().find("slide.html"), std::string::npos) << "still the slide";
  ASSERT_TRUE(WaitFor([&] { return Slide().GetLocationURL().find("page.html") != std::string::npos; }));
  EXPECT_GE(clock.elapsed(), 5900) << "the page came before its time";
  // Loaded pages lose their border.
  ASSERT_TRUE(
      WaitFor([&] { return Slide().Evaluate("document.body.style.borderStyle").toString() == "none"; }));
  // The video played alongside; the index shows the current mark.
  EXPECT_GT(Video().GetCurrentPosition(), 1.0);
  ASSERT_TRUE(WaitFor([&] { return View<TMarkViewer>(2)->ListView()->selectedItems().size() == 1; }));
}

TEST_F(RealEngines, ASeekMovesTheVideoAndItsBarPausesAndResumesEveryStream) {
  Player->Play();
  ASSERT_TRUE(WaitFor([&] { return Video().GetPlayState() == IMediaPlayer::psPlaying; }));
  ASSERT_TRUE(WaitFor([&] { return AllStreams(psPlaying); }));
  EXPECT_TRUE(Video().ControlBar()->isVisible()) << "the video shows its own controls";
  // The player fills the video panel under its caption: picture above its bar.
  QWidget* area = View<TLectureViewer>(0)->VideoPlayer().Panel();
  EXPECT_EQ(area->geometry(), suiPanelVideo->contentsRect());
  EXPECT_EQ(Video().Video()->height(), area->height() - lecture::TQtMediaControlBar::BarHeight);
  EXPECT_EQ(Video().Video()->width(), area->width());

  Player->SetPosition(10000);
  ASSERT_TRUE(WaitFor([&] { return Video().GetCurrentPosition() >= 9.9; }));
  // In step with the clock, which its own seek did not send elsewhere.
  EXPECT_GE(Player->GetPosition(), 10000);
  EXPECT_NEAR(Video().GetCurrentPosition() * 1000, Player->GetPosition(), TLectureViewer::MaxVideoDrift);
  // The seek's own report has come back and been swallowed before a person could press anything.
  ASSERT_TRUE(WaitFor([&] { return !View<TLectureViewer>(0)->IgnoreNextEvent(); }));

  Video().ControlBar()->PlayPause()->click();
  ASSERT_TRUE(WaitFor([&] { return AllStreams(psPaused); }));
  const std::int32_t paused = Player->GetPosition();
  Video().ControlBar()->PlayPause()->click();
  ASSERT_TRUE(WaitFor([&] { return AllStreams(psPlaying); }));
  EXPECT_GE(Player->GetPosition(), paused);
  EXPECT_EQ(Video().GetPlayState(), IMediaPlayer::psPlaying);
}

}  // namespace
}  // namespace kalvora
