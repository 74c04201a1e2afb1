// The lecture and mark views driven by the real play clock in virtual time, with component fakes.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTreeWidget>
#include <algorithm>

#include "recorded/playback/ui/KelViewer.h"
#include "tests/recorded/playback/ui/ViewRig.h"
#include "tests/support/TestHttpServer.h"

namespace kalvora {
namespace {

using lecture::IMediaPlayer;
using test::RRes;
using test::RStreamDef;

class LectureView : public ::testing::Test, public test::TViewRig {
 protected:
  // The address a page name resolves to beside the courseware.
  std::string PageAddress(const std::string& name) { return (Dir.Path() / "c" / name).string(); }
  int Navigations(lecture::TFakeWebPage& page) {
    int n = 0;
    for (auto& call : page.Calls) n += call.rfind("Navigate=", 0) == 0;
    return n;
  }
  int Seeks(lecture::TFakeMediaPlayer& video) {
    int n = 0;
    for (auto& call : video.Calls) n += call.rfind("CurrentPosition=", 0) == 0;
    return n;
  }
};

TEST_F(LectureView, AnimationStepsClickTheSlideOncePerStepAndStartOverAfterASeekBack) {
  Open({{"lecture",
         {{1000, "ppthtmleffect", "s.htm"},
          {1000, "ppthtmleffect", "s.htm"},
          {1000, "ppthtmleffect", "s.htm"},
          {5000, "html", "p.htm"}}}});
  lecture::TFakeWebPage& page = Page(0);
  page.OnNavigate = [&] { page.Busy = false; };
  struct RStep {
    const char* Action;  // "at": the clock reaches Ms; "seek": the host seeks to Ms
    std::uint64_t Ms;
    int Navigations;  // of the slide page so far
    int Clicks;       // on the page since it was last opened
  };
  const RStep steps[] = {
      {"at", 999, 0, 0},
      // A slide page reached through its first step is opened and clicked at once.
      {"at", 1000, 1, 1},
      {"at", 2000, 1, 2},
      {"at", 3000, 1, 3},
      // Back to the second step: the page starts over and plays two steps.
      {"seek", 2500, 2, 2},
      {"at", 3500, 2, 3},
      // Forward from the first step to the third: two more steps on the same page.
      {"seek", 1200, 3, 1},
      {"seek", 3100, 3, 3},
  };
  Player->Play();
  for (const auto& s : steps) {
    if (std::string(s.Action) == "at") {
      S.Advance(s.Ms - S.Elapsed());
    } else {
      Player->SetPosition(static_cast<std::int32_t>(s.Ms));
    }
    EXPECT_EQ(Navigations(page), s.Navigations) << s.Action << " " << s.Ms;
    EXPECT_EQ(page.Clicks, s.Clicks) << s.Action << " " << s.Ms;
  }
  EXPECT_EQ(page.Location, PageAddress("s.htm"));
}

TEST_F(LectureView, AStepWaitsForItsPageToLoadButNotForever) {
  struct RCase {
    bool Loads;
    std::uint64_t ClickedAt;  // the clock when the click went out
  } cases[] = {{true, 1000}, {false, 1000 + TLectureViewer::PageLoadWait}};
  for (const auto& c : cases) {
    Open({{"lecture", {{1000, "ppthtmleffect", "s.htm"}, {20000, "html", "p.htm"}}}});
    lecture::TFakeWebPage& page = Page(0);
    // The load ends at the next pumping of messages, or never.
    if (c.Loads) page.OnNavigate = [&] { S.Post([&] { page.RaiseDocumentComplete(); }); };
    std::uint64_t clickedAt = 0;
    const std::uint64_t start = S.Elapsed();
    Player->Play();
    while (page.Clicks == 0 && S.Elapsed() < 10000) {
      S.Advance(1);
      if (page.Clicks > 0) clickedAt = S.Elapsed();
    }
    EXPECT_EQ(page.Clicks, 1) << c.Loads;
    EXPECT_LE(clickedAt - start - c.ClickedAt, 5u) << c.Loads;
    if (c.Loads) {
      // Loaded (its border taken away) before the click.
      auto border = std::find(page.Calls.begin(), page.Calls.end(), "BodyBorder=none");
      auto click = std::find(page.Calls.begin(), page.Calls.end(), "ClickFirstFrameBody");
      EXPECT_LT(border, click);
    }
  }
}

TEST_F(LectureView, PagesTurnAndEachLoadedPageLosesItsBorder) {
  Open({{"lecture",
         {{0, "html", "a.htm"}, {1000, "ppthtml", "s.htm"}, {1000, "scj", "x"}, {1000, "string", "t"}}}});
  lecture::TFakeWebPage& page = Page(0);
  EXPECT_TRUE(page.Visible) << "a lecture that starts with a page shows the page area";
  Player->Play();
  S.Advance(1);
  EXPECT_EQ(page.Location, PageAddress("a.htm"));
  page.RaiseDocumentComplete();
  EXPECT_EQ(page.BodyBorder, "none");
  S.Advance(1000);
  EXPECT_EQ(page.Location, PageAddress("s.htm"));
  // Nothing of its own shows for "scj": both areas hide, the host's blank area stays.
  S.Advance(1000);
  EXPECT_FALSE(page.Visible);
  EXPECT_FALSE(View<TLectureViewer>(0)->VideoPlayer().Panel()->isVisibleTo(PanelLecture));
  // A plain text resource changes nothing.
  page.ClearCalls();
  S.Advance(1000);
  EXPECT_TRUE(page.Calls.empty());
}

TEST_F(LectureView, AVideoIsSoughtOnlyWhenItDriftsMoreThanASecond) {
  const struct {
    double VideoBehindMs;
    int Seeks;
  } cases[] = {{0, 0}, {800, 0}, {-800, 0}, {1000, 0}, {1200, 1}, {-1200, 1}};
  for (const auto& c : cases) {
    Open({{"video", {{0, "asf", "v.mkv"}}}});
    lecture::TFakeMediaPlayer& video = Video(0);
    Player->Play();
    S.Advance(5000);
    video.MoveTo((Player->GetPosition() - c.VideoBehindMs) / 1000.0);
    video.ClearCalls();
    Player->Pause();
    EXPECT_EQ(Seeks(video), c.Seeks) << c.VideoBehindMs;
    if (c.Seeks)
      EXPECT_DOUBLE_EQ(video.Position, Player->GetPosition() / 1000.0) << "sent to its stream's clock";
    // The seek's own event is swallowed; without a seek nothing is.
    EXPECT_EQ(View<TLectureViewer>(0)->IgnoreNextEvent(), c.Seeks == 1) << c.VideoBehindMs;
  }
}

TEST_F(LectureView, TheVideosOwnControlsDriveEveryStreamWithoutEcho) {
  Open({{"video", {{0, "asf", "v.mkv"}}},
        {"lecture", {{0, "html", "p.htm"}, {9000, "html", "q.htm"}}},
        {"mark", {{0, "string", "Start"}}}});
  lecture::TFakeMediaPlayer& video = Video(0);
  Player->Play();
  S.Advance(10);
  EXPECT_EQ(video.Url, PageAddress("v.mkv"));
  EXPECT_TRUE(video.Called("Play"));
  // The opening's own first event is the player's, not the viewer's.
  video.RaisePlayStateChange(IMediaPlayer::psPlaying);
  S.Advance(2000);
  video.MoveTo(Player->GetPosition() / 1000.0);

  struct RPress {
    int State;  // what the video reports
    TPlayState Streams;
    const char* Told;  // what the view then tells the video ("" for neither play nor pause)
  } presses[] = {
      {IMediaPlayer::psPaused, psPaused, "Pause"},
      {IMediaPlayer::psPlaying, psPlaying, "Play"},
      // While it buffers the streams wait for it; the video itself goes on loading.
      {IMediaPlayer::psBuffering, psPaused, ""},
      {IMediaPlayer::psPlaying, psPlaying, "Play"},
  };
  for (const auto& p : presses) {
    video.ClearCalls();
    video.RaisePlayStateChange(p.State);
    EXPECT_EQ(States(), std::vector<TPlayState>(3, p.Streams)) << p.State;
    for (const char* call : {"Pause", "Play"})
      EXPECT_EQ(video.Called(call), p.Told == std::string(call)) << p.State;
    EXPECT_EQ(Seeks(video), 0) << p.State;
    EXPECT_FALSE(View<TLectureViewer>(0)->IgnoreNextEvent()) << p.State << ": nothing is left to swallow";
  }
  // A seek in the video's own slider moves every stream there.
  video.RaisePositionChange(2.0, 12.5);
  EXPECT_EQ(Positions(), std::vector<std::int32_t>(3, 12500));
  EXPECT_EQ(Page(1).Location, PageAddress("q.htm"));
  // Stop in the video stops every stream and rewinds it.
  video.RaisePlayStateChange(IMediaPlayer::psStopped);
  EXPECT_EQ(States(), std::vector<TPlayState>(3, psStopped));
  EXPECT_EQ(Positions(), std::vector<std::int32_t>(3, 0));
}

TEST_F(LectureView, AVideoThatCannotBeOpenedLetsTheLectureGoOn) {
  Open(
      {{"video", {{0, "asf", "missing.mkv"}}}, {"lecture", {{0, "html", "p.htm"}, {3000, "html", "q.htm"}}}});
  lecture::TFakeMediaPlayer& video = Video(0);
  Player->Play();
  S.Advance(10);
  // It buffers, then gives up.
  video.RaisePlayStateChange(IMediaPlayer::psBuffering);
  EXPECT_EQ(States(), std::vector<TPlayState>(2, psPaused));
  video.RaisePlayStateChange(IMediaPlayer::psStopped);
  EXPECT_EQ(States(), std::vector<TPlayState>(2, psPlaying));
  S.Advance(3000);
  EXPECT_EQ(Page(1).Location, PageAddress("q.htm"));
}

TEST_F(LectureView, AVideoLeftForAPageIsStoppedAndItsStopIsNotTheViewers) {
  Open({{"lecture", {{0, "asf", "v.mkv"}, {2000, "html", "p.htm"}, {2000, "html", "q.htm"}}}});
  lecture::TFakeMediaPlayer& video = Video(0);
  EXPECT_TRUE(video.Visible) << "a lecture that starts with a video shows the video area";
  Player->Play();
  S.Advance(10);
  video.RaisePlayStateChange(IMediaPlayer::psPlaying);
  video.ClearCalls();
  S.Advance(2000);
  EXPECT_TRUE(video.Called("Stop"));
  EXPECT_FALSE(video.Visible);
  EXPECT_TRUE(Page(0).Visible);
  video.RaisePlayStateChange(IMediaPlayer::psStopped);
  EXPECT_EQ(States(), std::vector<TPlayState>{psPlaying});
  S.Advance(2000);
  EXPECT_EQ(Page(0).Location, PageAddress("q.htm"));
}

TEST_F(LectureView, LiveTimeCommandsSetEveryStreamInLiveModeOnly) {
  lecture::test::TTestHttpServer server;
  server.SetBody(
      "/c/x.kcw",
      test::Pack(test::CoursewareXml({{"video", {{0, "asf", "v.mkv"}}},
                                      {"lecture", {{0, "html", "p.htm"}, {70000, "html", "q.htm"}}}})));
  const struct {
    bool Live;
    const char* Type;
    const char* Param;
    bool Moves;  // every stream goes to 65 s
    bool SwallowsNext;
  } cases[] = {
      {true, "kalvoralivetime", "65000", true, true},    {true, "kalvoralivetime", "+65000", true, true},
      {true, "kalvoralivetime", "65 s", false, true},    {true, "kalvoralivetime", "", false, true},
      {true, "KalvoraLiveTime", "65000", false, false},  {true, "TIME", "65000", false, false},
      {false, "kalvoralivetime", "65000", false, false},
  };
  const std::string root = "http://media.example/live";
  for (const auto& c : cases) {
    RCoursewareSpec spec;
    spec.DataTransferType = c.Live ? DT_HTTP_LIVE : DT_HTTP_COD;
    spec.CoursewareUrl = server.Url("/c/x.kcw");
    spec.MmsRoot = root;
    Start(spec);
    lecture::TFakeMediaPlayer& video = Video(0);
    Player->Play();
    S.Advance(1000);
    // Every video of a live courseware is the live stream itself.
    EXPECT_EQ(video.Url, c.Live ? root : root + "/v.mkv");
    video.MoveTo(Player->GetPosition() / 1000.0);
    const auto before = Positions();
    video.RaiseScriptCommand(c.Type, c.Param);
    const std::string label = std::string(c.Type) + " " + c.Param + (c.Live ? " live" : " recorded");
    EXPECT_EQ(Positions(), c.Moves ? std::vector<std::int32_t>(2, 65000) : before) << label;
    // The viewer's pause after it is the next event: swallowed or obeyed.
    video.RaisePlayStateChange(IMediaPlayer::psPaused);
    EXPECT_EQ(States(), std::vector<TPlayState>(2, c.SwallowsNext ? psPlaying : psPaused)) << label;
  }
}

TEST_F(LectureView, SoundWithoutAPictureShrinksTheVideoAreaToItsBars) {
  const struct {
    int PictureWidth;
    int Height;
  } cases[] = {{0, TAsfPlayer::SoundOnlyHostHeight}, {320, 308}};
  for (const auto& c : cases) {
    suiPanelVideo->resize(289, 308);
    Open({{"video", {{0, "asf", "talk.m4a"}}}, {"lecture", {{0, "html", "p.htm"}}}});
    Video(0).ImageSourceWidth = c.PictureWidth;
    Player->Play();
    S.Advance(10);
    EXPECT_EQ(suiPanelVideo->height(), 308) << "not before it plays";
    Video(0).RaisePlayStateChange(IMediaPlayer::psPlaying);
    EXPECT_EQ(suiPanelVideo->height(), c.Height) << c.PictureWidth;
  }
}

TEST_F(LectureView, AnErrorLeavingAVideoEventGoesToTheErrorHandler) {
  Open({{"video", {{0, "asf", "v.mkv"}}}, {"lecture", {{0, "html", "p.htm"}}}});
  std::vector<std::string> errors;
  S.SetExceptionHandler([&](const std::string& message) { errors.push_back(message); });
  Player->Play();
  S.Advance(10);
  Page(1).Error = "no such page";
  Video(0).RaisePositionChange(0, 3);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "no such page");
  // Without a handler the error reaches whoever raised the event (the test here).
  S.SetExceptionHandler(nullptr);
  EXPECT_THROW(Video(0).RaisePositionChange(3, 4), lecture::EComponentError);
}

TEST_F(LectureView, ClosingTheCoursewareBlanksThePagesAndFreesTheComponents) {
  Open({{"video", {{0, "asf", "v.mkv"}}}, {"lecture", {{0, "html", "p.htm"}}}});
  ASSERT_EQ(Components.WebPages().size(), 2u);
  ASSERT_EQ(Components.MediaPlayers().size(), 2u);
  std::vector<std::string> lastCalls;
  for (auto* page : Components.WebPages())
    page->OnFree = [&lastCalls, page, forget = page->OnFree] {
      lastCalls.push_back(page->Calls.back());
      forget();
    };
  const auto before = S.Elapsed();
  Player.reset();
  EXPECT_EQ(lastCalls, std::vector<std::string>(2, "Navigate=about:blank"));
  EXPECT_GE(S.Elapsed() - before, 2 * TLectureViewer::TeardownPump) << "each page had its time to go blank";
  EXPECT_TRUE(Components.WebPages().empty());
  EXPECT_TRUE(Components.MediaPlayers().empty());
  EXPECT_TRUE(PanelLecture->findChildren<QWidget*>().size() == 1)
      << "only the box is left on the lecture area";
}

class MarkView : public ::testing::Test, public test::TViewRig {};

TEST_F(MarkView, ListsStartTimesFollowsTheClockAndSeeksWhereClicked) {
  Form.show();
  Open({{"mark",
         {{0, "string", "Title"},
          {5000, "string", "Outline"},
          {0, "string", "Detail"},
          {4000, "string", "Summary 小结"}}},
        {"lecture", {{0, "html", "p.htm"}}}});
  QTreeWidget* list = View<TMarkViewer>(0)->ListView();
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(list->isVisible()) << "made in a host already on screen, it shows too";
  EXPECT_EQ(list->headerItem()->text(0).toStdString(), "时间");
  EXPECT_EQ(list->headerItem()->text(1).toStdString(), "标题");
  EXPECT_EQ(list->columnWidth(0), TMarkViewer::TimeColumnWidth);
  EXPECT_EQ(list->columnWidth(1), list->viewport()->width() - TMarkViewer::TimeColumnWidth - 2);
  std::vector<std::string> rows;
  for (int i = 0; i < list->topLevelItemCount(); ++i)
    rows.push_back((list->topLevelItem(i)->text(0) + " " + list->topLevelItem(i)->text(1)).toStdString());
  // Start times are running sums of the times written.
  EXPECT_EQ(rows, (std::vector<std::string>{"00:00:00 Title", "00:00:05 Outline", "00:00:05 Detail",
                                            "00:00:09 Summary 小结"}));

  auto selected = [&] {
    auto items = list->selectedItems();
    return items.isEmpty() ? -1 : list->indexOfTopLevelItem(items.front());
  };
  EXPECT_EQ(selected(), -1);
  Player->Play();
  S.Advance(1);
  EXPECT_EQ(selected(), 0);
  S.Advance(5001);
  EXPECT_EQ(selected(), 2);

  // A click on a row seeks every stream to its start.
  QCoreApplication::processEvents();  // the list lays out its rows
  const QPoint at = list->visualItemRect(list->topLevelItem(1)).center();
  QMouseEvent press(QEvent::MouseButtonPress, at, list->viewport()->mapToGlobal(at), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, at, list->viewport()->mapToGlobal(at), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(list->viewport(), &press);
  QCoreApplication::sendEvent(list->viewport(), &release);
  EXPECT_EQ(Positions(), std::vector<std::int32_t>(2, 5000));
  EXPECT_EQ(selected(), 1);
}

}  // namespace
}  // namespace kalvora
