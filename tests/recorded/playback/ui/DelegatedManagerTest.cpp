// Where the view manager places each stream on the form, and the buttons it relays to the views.
#include <gtest/gtest.h>

#include "recorded/playback/ui/DelegatedManager.h"
#include "tests/recorded/playback/ui/ViewRig.h"

namespace kalvora {
namespace {

using test::RRes;
using test::RStreamDef;

struct RLayoutCase {
  std::vector<std::string> Streams;
  int Code;
  // The area each stream is shown in, in stream order ("none": no area and no view).
  std::vector<std::string> Hosts;
  int Maximised = 0;
};

TEST(DelegatedManager, PlacesStreamsByTheLayoutOfTheirNames) {
  const RLayoutCase cases[] = {
      {{"notes"}, 0, {"none"}},
      {{"lecture"}, 1, {"PanelLecture"}},
      {{"video"}, 2, {"suiPanelVideo"}, 1},
      {{"video", "lecture"}, 3, {"suiPanelVideo", "PanelLecture"}},
      {{"mark"}, 4, {"suiTabSheetMark"}},
      {{"lecture", "mark"}, 5, {"PanelLecture", "suiTabSheetMark"}},
      {{"video", "mark"}, 6, {"SizePanelVideo", "suiTabSheetMark"}},
      {{"video", "lecture", "mark", "notes"},
       7,
       {"suiPanelVideo", "PanelLecture", "suiTabSheetMark", "none"}},
      // "Lecture" does not count for the layout; without an exact "lecture" it is not placed.
      {{"Lecture", "video"}, 2, {"none", "suiPanelVideo"}, 1},
      // With one, the place goes to the first stream of that name in any case.
      {{"Lecture", "lecture", "video"}, 3, {"PanelLecture", "none", "suiPanelVideo"}},
      // A second stream of a placed name has no place.
      {{"video", "video", "lecture"}, 3, {"suiPanelVideo", "none", "PanelLecture"}},
  };
  for (const auto& c : cases) {
    test::TViewRig rig;
    std::vector<RStreamDef> streams;
    for (auto& name : c.Streams) streams.push_back({name, {{0, "html", "p.htm"}, {1000, "html", "q.htm"}}});
    TKelPlayer& player = rig.Open(streams);
    std::string label;
    for (auto& name : c.Streams) label += name + " ";
    EXPECT_EQ(rig.Manager().LayoutCode(), c.Code) << label;
    EXPECT_EQ(rig.Maximised, c.Maximised) << label << ": the video alone fills the control";
    for (std::size_t i = 0; i < c.Streams.size(); ++i) {
      TKelStream* stream = player.CourseWare().Root().GetStream(static_cast<int>(i));
      EXPECT_EQ(rig.NameOf(rig.Manager().GetHost(stream)), c.Hosts[i]) << label << "stream " << i;
      // A stream without a place gets no view, and still plays.
      EXPECT_EQ(player.StreamPlayers()[i]->View() != nullptr, c.Hosts[i] != "none")
          << label << "stream " << i;
      ASSERT_EQ(rig.Manager().Views().size(), c.Streams.size());
      EXPECT_EQ(rig.Manager().Views()[i], player.StreamPlayers()[i]->View());
    }
    player.Play();
    rig.S.Advance(1500);
    for (auto& p : player.StreamPlayers()) EXPECT_EQ(p->Stream().CurrentIndex, 1) << label;
  }
}

TEST(DelegatedManager, WithoutLecturePagesTheVideoSitsInTheBoxOnTheLectureAreaAndTakesBothButtons) {
  test::TViewRig rig;
  rig.Form.show();
  rig.Open({{"video", {{0, "asf", "v.mkv"}}}, {"mark", {{0, "string", "Start"}}}});
  EXPECT_TRUE(rig.suiPanelVideo->isHidden());
  EXPECT_FALSE(rig.SizePanelVideo->isHidden());
  EXPECT_EQ(rig.suiButVideoFullScreen->parentWidget(), rig.PanelLecture);
  EXPECT_EQ(rig.suiButVideoFullScreen->pos(), QPoint(640 - TDelegatedManager::MovedButtonFromRight, 2));
  // The box keeps the video filling it, inside the box's frame.
  auto* video = rig.View<TLectureViewer>(0);
  EXPECT_EQ(video->Host(), rig.SizePanelVideo);
  EXPECT_TRUE(rig.SizePanelVideo->isAncestorOf(video->VideoPlayer().Panel()));

  // Both "<>" buttons ask the video for its full screen; the form's own lecture handler is not run.
  rig.Player->Play();
  rig.S.Advance(10);
  rig.Video(0).ClearCalls();
  rig.LectureFullScreenClick();
  EXPECT_TRUE(rig.Video(0).Called("fullScreen=1"));
  EXPECT_EQ(rig.FormLectureFullScreens, 0);
  rig.Video(0).ClearCalls();
  rig.VideoFullScreenClick();
  EXPECT_TRUE(rig.Video(0).Called("fullScreen=1"));

  // The next courseware finds the form as the form keeps it.
  rig.Open({{"video", {{0, "asf", "v.mkv"}}}, {"lecture", {{0, "html", "p.htm"}}}});
  EXPECT_FALSE(rig.suiPanelVideo->isHidden());
  EXPECT_TRUE(rig.SizePanelVideo->isHidden());
  EXPECT_EQ(rig.suiButVideoFullScreen->parentWidget(), rig.suiPanelVideo);
  rig.LectureFullScreenClick();
  EXPECT_EQ(rig.FormLectureFullScreens, 1);
  // Closed, no manager is left behind the buttons.
  rig.Player.reset();
  EXPECT_FALSE(rig.VideoFullScreenClick);
  EXPECT_FALSE(rig.StretchClick);
  EXPECT_FALSE(rig.OriginSizeClick);
  rig.LectureFullScreenClick();
  EXPECT_EQ(rig.FormLectureFullScreens, 2);
}

TEST(DelegatedManager, FullScreenSkipsAViewThatFailsAndReachesTheRest) {
  test::TViewRig rig;
  rig.Open({{"lecture", {{0, "html", "p.htm"}}}, {"video", {{0, "asf", "v.mkv"}}}});
  rig.Player->Play();
  rig.S.Advance(10);
  // The page cannot be opened now: the lecture view's update fails.
  rig.Page(0).Error = "no such page";
  rig.Video(1).ClearCalls();
  rig.VideoFullScreenClick();
  EXPECT_TRUE(rig.Video(1).Called("fullScreen=1"));
  EXPECT_FALSE(rig.View<TLectureViewer>(1)->GetState().FullScreen) << "honoured and cleared";
  // The lecture view keeps its request until it next shows a video.
  EXPECT_TRUE(rig.View<TLectureViewer>(0)->GetState().FullScreen);
}

TEST(DelegatedManager, PictureSizeButtonsReachEveryViewAndTheirErrorsGoOn) {
  test::TViewRig rig;
  rig.Open({{"video", {{0, "asf", "v.mkv"}}}, {"lecture", {{0, "html", "p.htm"}}}});
  rig.Player->Play();
  rig.S.Advance(10);
  rig.Video(0).ClearCalls();
  rig.OriginSizeClick();
  EXPECT_TRUE(rig.Video(0).Called("stretchToFit=0"));
  EXPECT_FALSE(rig.View<TLectureViewer>(1)->GetState().Stretch);
  rig.StretchClick();
  EXPECT_TRUE(rig.Video(0).Called("stretchToFit=1"));
  EXPECT_TRUE(rig.View<TLectureViewer>(1)->GetState().Stretch);
  // Unlike the full screen, a view that fails here stops the handler with its error.
  rig.Page(1).Error = "no such page";
  EXPECT_THROW(rig.OriginSizeClick(), lecture::EComponentError);
}

}  // namespace
}  // namespace kalvora
