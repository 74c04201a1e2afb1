// The viewer interface the ready viewer uses beside the dispatch members: the video's transport,
// speed and volume, the index list as entries; only a lecture on demand has positions and speed.
#include "live/control/TovikRewind.h"
#include "live/control/TovikViewerControl.h"
#include "live/screen/IncrementFollower.h"
#include "live/screen/LiveTimeline.h"
#include "tests/live/control/TovikFormFixture.h"

namespace tovik::test {
namespace {

using namespace lecture;

// Stands for the control object whose references the interface shares.
struct TOwner : IUnknown {
  // QueryInterface refuses every interface: it nulls the out pointer and returns E_NOINTERFACE, so
  // only the reference counting of this owner is in use.
  HRESULT QueryInterface(const IID&, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // AddRef and Release only move the counter, which starts at 1; nothing is freed at zero, so the
  // fixture member outlives every reference the interface takes on it.
  std::uint32_t AddRef() override { return ++Refs; }
  std::uint32_t Release() override { return --Refs; }
  std::uint32_t Refs = 1;
};

class TovikViewerTest : public TovikFormTest {
 protected:
  // The implementation is tied to the form only after the base SetUp, so it gets the form that the
  // base fixture has just set up.
  void SetUp() override {
    TovikFormTest::SetUp();
    Implementation.SetForm(Form.get());
  }
  // A failing GetStatus is recorded as a test failure, but the struct is still returned so the
  // caller's checks run on.
  RViewerStatus Status() {
    RViewerStatus s;
    EXPECT_EQ(Viewer.GetStatus(&s), S_OK);
    return s;
  }
  // Kind 0 reads the older player, kind 1 the newer one; positions are in seconds, so a 50000 ms
  // seek reads back as 50.0.
  double PlayerPosition(int kind) { return kind == 0 ? Player64()->Position : Wmp()->Position; }
  double PlayerRate(int kind) { return kind == 0 ? Player64()->Rate : Wmp()->Rate; }

  TOwner Owner;
  // Declared after Owner, so the owner it refers to is constructed first and destroyed last.
  TTovikViewerControl Implementation{Owner};
  // As the ready viewer holds it.
  IViewerControl& Viewer = Implementation;
};

TEST_F(TovikViewerTest, OnDemandItSeeksChangesSpeedAndReadsTheIndex) {
  // The same checks run once per player kind, each with a player opened on 200 seconds of media.
  for (int kind : {0, 1}) {
    SCOPED_TRACE(kind == 0 ? "older player" : "newer player");
    OpenPlayer(kind, 200);
    SessionState = ssOnDemand;
    Form->ClearIndexList();
    // Each row pairs "HH:MM:SS:title" with a millisecond start; the entry keeps the text after the
    // third colon, so the colon in "Part: two" stays in the title.
    Form->AddIndexRows({{"00:00:00:Intro", "0"}, {"00:00:02:Part: two", "2500"}, {"00:01:40:End", "100000"}});
    std::vector<RViewerEntry> entries;
    ASSERT_EQ(Viewer.GetEntries(&entries), S_OK);
    EXPECT_EQ(entries, (std::vector<RViewerEntry>{{0, "Intro"}, {2500, "Part: two"}, {100000, "End"}}));

    RViewerStatus s = Status();
    EXPECT_TRUE(s.Open);
    // 200 seconds of media reads as 200000 ms.
    EXPECT_EQ(s.Length, 200000);
    EXPECT_TRUE(s.Seekable && s.RateAdjustable);
    Form->FTimerKel->SetEnabled(true);
    ASSERT_EQ(Viewer.Seek(50000), S_OK);
    EXPECT_DOUBLE_EQ(PlayerPosition(kind), 50.0);
    // The slider fraction is position over length: 50000 / 200000 = 0.25.
    EXPECT_FLOAT_EQ(Form->FPosition, 0.25f);
    EXPECT_TRUE(Form->FTimerKel->Enabled()) << "the time line runs on";
    s = Status();
    EXPECT_EQ(s.Position, 50000);
    // 50000 ms lies between the starts 2500 and 100000, so the second entry, index 1, is current.
    EXPECT_EQ(s.CurrentEntry, 1);
    ASSERT_EQ(Viewer.Seek(500000), S_OK);
    EXPECT_DOUBLE_EQ(PlayerPosition(kind), 200.0) << "not beyond the end";

    // A speed of 1.5 reaches the player and the status; 3 is refused with E_INVALIDARG and leaves
    // the speed alone.
    ASSERT_EQ(Viewer.SetRate(1.5), S_OK);
    EXPECT_EQ(PlayerRate(kind), 1.5);
    EXPECT_EQ(Status().Rate, 1.5);
    EXPECT_EQ(Viewer.SetRate(3), E_INVALIDARG);
  }
}

TEST_F(TovikViewerTest, PlayPauseVolumeAndMuteGoThroughTheStripsOwnActions) {
  OpenPlayer(1);
  SessionState = ssOnDemand;
  // With the strip set to paused, Play is the action the strip takes.
  Form->FPlayState = 1;  // paused
  ASSERT_EQ(Viewer.Play(), S_OK);
  EXPECT_TRUE(Wmp()->Called("Play"));
  // The status only reports playing once the player raises its play-state change.
  Wmp()->RaisePlayStateChange(IMediaPlayer::psPlaying);
  EXPECT_EQ(Status().State, RViewerStatus::vsPlaying);
  ASSERT_EQ(Viewer.Pause(), S_OK);
  EXPECT_TRUE(Wmp()->Called("Pause"));

  ASSERT_EQ(Viewer.SetVolume(50), S_OK);
  EXPECT_EQ(Wmp()->GetVolume(), 50);
  EXPECT_EQ(Status().Volume, 50);
  // Both knobs stand where a drag to the same volume leaves them.
  const int dockedAt = Form->Panel_Voice_Button->x(), singleAt = Form->Panel_Single_Voice_Button->x();
  // The drop point is the middle of the volume track, where a volume of 50 stands.
  Drag(Form->Img_Voice_Button, Form->PanelCtrlMiddle,
       Form->Img_Voice_Bg->x() + Form->Img_Voice_Bg->width() / 2);
  EXPECT_EQ(Form->Panel_Voice_Button->x(), dockedAt);
  EXPECT_EQ(Form->Panel_Single_Voice_Button->x(), singleAt);

  ASSERT_EQ(Viewer.SetMuted(true), S_OK);
  EXPECT_TRUE(Wmp()->Mute);
  EXPECT_TRUE(Status().Muted);
  // Muting twice still succeeds.
  ASSERT_EQ(Viewer.SetMuted(true), S_OK) << "muted already";
  ASSERT_EQ(Viewer.SetMuted(false), S_OK);
  EXPECT_FALSE(Status().Muted);
  // With no active player there is no open media, so muting fails and the status stays unmuted.
  ActivePlayer.clear();
  EXPECT_EQ(Viewer.SetMuted(true), E_FAIL) << "no media is open";
  EXPECT_FALSE(Status().Muted);
}

TEST_F(TovikViewerTest, ALiveBroadcastHasNoPositionsSpeedPauseOrPlaceToKeep) {
  OpenPlayer(1);
  SessionState = ssLive;
  const RViewerStatus s = Status();
  EXPECT_TRUE(s.Open);
  EXPECT_FALSE(s.Seekable || s.RateAdjustable);
  EXPECT_EQ(s.Length, 0);
  RExcepInfo error;
  // The error record gets a description when the seek is refused.
  EXPECT_EQ(Viewer.Seek(1000, &error), E_FAIL);
  EXPECT_FALSE(error.Description.empty());
  EXPECT_EQ(Viewer.SetRate(1.5), E_FAIL);
  EXPECT_EQ(Viewer.Pause(), E_FAIL);
  std::int32_t place = 7;
  // S_FALSE tells the caller there is no resume place for a broadcast.
  EXPECT_EQ(Viewer.GetResumePosition(&place), S_FALSE);
  EXPECT_EQ(Viewer.StoreResumePosition(), S_FALSE);
  // A stopped session reports nothing open.
  SessionState = ssStopped;
  EXPECT_FALSE(Status().Open);
}

// LiveBehind is the milliseconds since the follower last had an increment, or -1 when no follower
// exists; the follower exists only inside the braces.
TEST_F(TovikViewerTest, AFollowedLiveChannelTellsHowFarItsScreenIsBehind) {
  SessionState = ssLive;
  EXPECT_EQ(Status().LiveBehind, -1);  // no HTTP channel followed
  {
    // A channel whose newest increment the follower had three seconds ago.
    TIncrementFollower follower(
        "", LoaderTick() - 3000, [](const std::string&) { return std::string(); },
        [](const std::string&) -> std::string { throw std::runtime_error("down"); });
    const RViewerStatus s = Status();
    EXPECT_GE(s.LiveBehind, 3000);
    // The text uses whole seconds by integer division, so 3400 ms reads "3 s behind".
    EXPECT_EQ(s.LiveText, std::to_string(s.LiveBehind / 1000) + " s behind");
    // The time-line timer copies the text into the progress label.
    TimerKelTimer(*Form);
    EXPECT_TRUE(Form->LabelProgress->text().endsWith(" s behind"))
        << Form->LabelProgress->text().toStdString();
  }
  // Once the follower is gone the status is back to -1 and the next tick empties the label.
  EXPECT_EQ(Status().LiveBehind, -1);
  TimerKelTimer(*Form);
  EXPECT_EQ(Form->LabelProgress->text(), "");
  SessionState = ssStopped;
}

// Both -1 and one above MaxMinutes are refused with a description, and the span stays 0; 0 itself
// is accepted.
TEST_F(TovikViewerTest, TheLookBackSpanIsSetWithinItsBounds) {
  RExcepInfo error;
  for (int minutes : {-1, TTovikRewind::MaxMinutes + 1}) {
    EXPECT_EQ(Viewer.SetRewindMinutes(minutes, &error), E_INVALIDARG) << minutes;
    EXPECT_FALSE(error.Description.empty());
  }
  EXPECT_EQ(Form->Rewind->Minutes(), 0);
  EXPECT_EQ(Viewer.SetRewindMinutes(5, &error), S_OK);
  EXPECT_EQ(Form->Rewind->Minutes(), 5);
  EXPECT_EQ(Viewer.SetRewindMinutes(0, &error), S_OK);
  EXPECT_EQ(Form->Rewind->Minutes(), 0);
}

}  // namespace
}  // namespace tovik::test
