// The viewer interface the ready player uses beside the dispatch members: transport, speed,
// volume, the index as entries, the full-screen lecture and the place to come back to.
#include "common/com/ViewerControl.h"
#include "tests/recorded/control/KalvoraControlFixture.h"

namespace kalvora::test {
namespace {

class ViewerControlTest : public KalvoraPlayerControlTest {
 protected:
  void SetUp() override {
    KalvoraPlayerControlTest::SetUp();
    // The viewer interface is taken from the same control the dispatch calls use, so both views
    // act on one lecture; without it the test stops here.
    FViewer = FControl.As<IViewerControl>(IID_IViewerControl);
    ASSERT_TRUE(FViewer);
  }
  void TearDown() override {
    // The interface pointer is dropped before the base tears the control down, so the test holds
    // no reference to it by then.
    FViewer.Reset();
    KalvoraPlayerControlTest::TearDown();
  }
  // Each call asks the control afresh; a failed query still returns a default status, with the
  // failure recorded.
  RViewerStatus Status() {
    RViewerStatus s;
    EXPECT_EQ(FViewer->GetStatus(&s), S_OK);
    return s;
  }
  // The path is returned so that a test can measure the file with LengthOf or put it again after a
  // Close.
  std::string Open(const std::string& id) {
    const std::string path = WriteCourseware(id + ".kcw", id);
    Put(u"CourseWare", TVariant::FromUtf8(path));
    return path;
  }

  TComPtr<IViewerControl> FViewer;
};

TEST_F(ViewerControlTest, WithoutACoursewareNothingIsOpenAndTransportSaysWhy) {
  EXPECT_FALSE(Status().Open);
  RExcepInfo error;
  EXPECT_EQ(FViewer->Play(&error), E_UNEXPECTED);
  EXPECT_EQ(error.Description, u"no courseware is open");
  EXPECT_TRUE(Failed(FViewer->Seek(1000)));
  EXPECT_TRUE(Failed(FViewer->SetVolume(50)));
  // The -1 shows whether the call touched the place; S_FALSE means nothing is stored.
  std::int32_t place = -1;
  EXPECT_EQ(FViewer->GetResumePosition(&place), S_FALSE);
  EXPECT_EQ(FViewer->StoreResumePosition(), S_FALSE);
  // The list starts with one entry so that the empty result shows GetEntries replaces its output
  // rather than appending to it.
  std::vector<RViewerEntry> entries{{1, "x"}};
  EXPECT_EQ(FViewer->GetEntries(&entries), S_OK);
  EXPECT_TRUE(entries.empty());
}

TEST_F(ViewerControlTest, TransportSpeedAndIndexOfAnOpenCourseware) {
  const std::string path = Open("v1");
  std::vector<RViewerEntry> entries;
  ASSERT_EQ(FViewer->GetEntries(&entries), S_OK);
  EXPECT_EQ(entries, (std::vector<RViewerEntry>{{0, "Start"}, {5000, "End"}}));
  RViewerStatus s = Status();
  EXPECT_TRUE(s.Open);
  EXPECT_EQ(s.State, RViewerStatus::vsStopped);
  EXPECT_EQ(s.Length, LengthOf(path));
  EXPECT_TRUE(s.Seekable && s.RateAdjustable);
  EXPECT_EQ(s.CurrentEntry, 0) << "the first entry starts at 0";

  ASSERT_EQ(FViewer->Play(), S_OK);
  FScheduler.Advance(1000);
  s = Status();
  EXPECT_EQ(s.State, RViewerStatus::vsPlaying);
  // After 1000 ms on the scheduler the position reads 999, one less than the time advanced.
  EXPECT_EQ(s.Position, 999);
  EXPECT_EQ(s.CurrentEntry, 0);
  // Twice as fast: pages and clock alike.
  ASSERT_EQ(FViewer->SetRate(2), S_OK);
  FScheduler.Advance(400);
  // At rate 2, 400 ms adds 800 to the clock: 999 + 800 = 1799.
  EXPECT_EQ(Status().Position, 1799);
  EXPECT_EQ(Status().Rate, 2);
  // Each refused rate leaves the rate at 2, as the next line checks.
  for (double bad : {0.25, 2.5, std::nan("")}) EXPECT_EQ(FViewer->SetRate(bad), E_INVALIDARG) << bad;
  EXPECT_EQ(Status().Rate, 2);

  // 6000 lies past the entry at 5000, so the current entry becomes 1.
  ASSERT_EQ(FViewer->Seek(6000), S_OK);
  EXPECT_EQ(Get(u"Position"), TVariant(6000));
  EXPECT_EQ(Status().CurrentEntry, 1);
  ASSERT_EQ(FViewer->Pause(), S_OK);
  FScheduler.Advance(1000);
  s = Status();
  EXPECT_EQ(s.State, RViewerStatus::vsPaused);
  EXPECT_EQ(s.Position, 6000);
  // A seek stays within the courseware.
  ASSERT_EQ(FViewer->Seek(1 << 30), S_OK);
  EXPECT_EQ(Status().Position, s.Length);
  ASSERT_EQ(FViewer->Seek(-5), S_OK);
  EXPECT_EQ(Status().Position, 0);

  // Volume and mute go to the video area of every lecture view.
  ASSERT_EQ(FViewer->SetVolume(140), S_OK);
  // Only the last volume counts; the players also carry the rate 2 set earlier.
  ASSERT_EQ(FViewer->SetVolume(40), S_OK);
  ASSERT_EQ(FViewer->SetMuted(true), S_OK);
  ASSERT_FALSE(FFactory->MediaPlayers().empty());
  for (TFakeMediaPlayer* video : FFactory->MediaPlayers()) {
    EXPECT_EQ(video->Volume, 40);
    EXPECT_TRUE(video->Mute);
    EXPECT_EQ(video->Rate, 2);
  }
  s = Status();
  EXPECT_EQ(s.Volume, 40);
  EXPECT_TRUE(s.Muted);
}

TEST_F(ViewerControlTest, AStoppedLectureShowsWhereItStoppedAsItsPageAndIndexDo) {
  Open("v3");
  ASSERT_EQ(FViewer->Play(), S_OK);
  ASSERT_EQ(FViewer->Seek(5200), S_OK);
  FScheduler.Advance(300);
  // Its media ended, or the video's own stop button: the lecture stops where it was.
  Call(u"Stop");
  RViewerStatus s = Status();
  EXPECT_EQ(s.State, RViewerStatus::vsStopped);
  // The seek to 5200 plus 300 ms of play gives 5500, and Stop keeps it in the status.
  EXPECT_EQ(s.Position, 5500);
  EXPECT_EQ(s.CurrentEntry, 1) << "the entry the index still shows";
  EXPECT_EQ(Get(u"Position"), TVariant(0)) << "the next Play starts over";
  // Played again it starts over; moved while stopped, it is where it was moved to.
  ASSERT_EQ(FViewer->Play(), S_OK);
  FScheduler.Advance(100);
  // Below 1000 after 100 ms means play restarted from 0 rather than from 5500.
  EXPECT_LT(Status().Position, 1000);
  Call(u"Stop");
  ASSERT_EQ(FViewer->Seek(0), S_OK);
  EXPECT_EQ(Status().Position, 0);
  EXPECT_EQ(Status().CurrentEntry, 0);
}

TEST_F(ViewerControlTest, TheLectureFullScreenComesAndGoes) {
  Open("f1");
  EXPECT_FALSE(Status().FullScreen);
  ASSERT_EQ(FViewer->SetFullScreen(true), S_OK);
  EXPECT_TRUE(Status().FullScreen);
  ASSERT_EQ(FViewer->SetFullScreen(false), S_OK);
  EXPECT_FALSE(Status().FullScreen);
}

TEST_F(ViewerControlTest, ThePlaceToComeBackToIsKeptInTheUserDataFileBesideTheMarks) {
  const std::string path = Open("r1");
  std::int32_t place = -1;
  EXPECT_EQ(FViewer->GetResumePosition(&place), S_FALSE) << "nothing stored yet";
  ASSERT_EQ(FViewer->Play(), S_OK);
  FScheduler.Advance(3000);
  ASSERT_EQ(FViewer->StoreResumePosition(), S_OK);
  TUserData file;
  file.FileName = UserDataFile("r1").string();
  file.Load();
  // 3000 ms of play stores 2999, the same one-less reading as the position in the transport test.
  EXPECT_EQ(file.ResumeTime, 2999u);
  // Marks written into the file directly must appear in the list on reopening and must survive the
  // next stored place.
  file.Marks = {{1000, "mine"}};
  file.Save();

  Call(u"Close");
  Put(u"CourseWare", TVariant::FromUtf8(path));
  ASSERT_EQ(FViewer->GetResumePosition(&place), S_OK);
  EXPECT_EQ(place, 2999);
  EXPECT_EQ(MarkRows(), (std::vector<std::string>{"00:00:01 mine"}));
  ASSERT_EQ(FViewer->Seek(4000), S_OK);
  ASSERT_EQ(FViewer->StoreResumePosition(), S_OK);
  file.Load();
  EXPECT_EQ(file.ResumeTime, 4000u);
  EXPECT_EQ(file.Marks, (std::vector<RUserMark>{{1000, "mine"}})) << "the marks stay as they were";

  // Another courseware has its own place, none yet.
  Open("r2");
  // Each courseware has its own user-data file, so r2 starts with no place.
  EXPECT_EQ(FViewer->GetResumePosition(&place), S_FALSE);
}

TEST_F(ViewerControlTest, ALiveCoursewareHasNoPositionsSpeedOrPlaceToKeep) {
  lecture::test::TTestHttpServer server;
  server.SetBody("/live.dat", Container("live2"));
  // The container is served over local HTTP; a live courseware can be opened but not seeked or
  // slowed.
  Call(u"SetLiveCourseware", {TVariant::FromUtf8(server.Url("/live.dat")), TVariant(u"mms://live")});
  const RViewerStatus s = Status();
  EXPECT_TRUE(s.Open);
  EXPECT_FALSE(s.Seekable || s.RateAdjustable);
  RExcepInfo error;
  EXPECT_EQ(FViewer->SetRate(1.5, &error), E_FAIL);
  EXPECT_FALSE(error.Description.empty());
  EXPECT_EQ(FViewer->Seek(1000), E_FAIL);
  EXPECT_EQ(FViewer->StoreResumePosition(), S_FALSE);
  // With no place to keep, a live courseware leaves no user-data file behind.
  EXPECT_FALSE(std::filesystem::exists(UserDataFile("live2")));
}

}  // namespace
}  // namespace kalvora::test
