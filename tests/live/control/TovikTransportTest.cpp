// The transport strips as a viewer uses them: buttons, volume and position knobs, position tracks.
#include "tests/live/control/TovikFormFixture.h"

namespace tovik::test {
namespace {

using lecture::TFakeMediaPlayer;

TEST_F(TovikFormTest, VolumeFollowsTheQuadraticScaleOfTheOlderPlayerAndPercentForTheNewer) {
  struct {
    float Volume;
    int Decibels;  // hundredths, kind 0
    int Percent;   // kind 1
  } cases[] = {{0.5f, -900, 50}, {0.0f, -3600, 0}, {1.0f, 0, 100}, {0.25f, -2025, 25}};
  for (int kind : {0, 1}) {
    OpenPlayer(kind);
    for (const auto& c : cases) {
      Form->FVolume = c.Volume;
      Form->ApplyVolume();
      EXPECT_EQ(kind == 0 ? Player64()->GetVolume() : Wmp()->GetVolume(), kind == 0 ? c.Decibels : c.Percent)
          << "kind " << kind << " volume " << c.Volume;
    }
  }
  // Without open media nothing is sent.
  ActivePlayer.clear();
  Form->FVolume = 0.5f;
  Wmp()->ClearCalls();
  Form->ApplyVolume();
  EXPECT_TRUE(Wmp()->Calls.empty());
}

TEST_F(TovikFormTest, VolumeKnobsMoveTogetherWithinTheirTracks) {
  OpenPlayer(0);
  TTovik& f = *Form;
  const int b = f.Img_Voice_Bg->x(), v = f.Img_Voice_Bg->width();
  const int s = f.Img_Single_Voice_BG->x(), t = s + f.Img_Single_Voice_BG->width() - 8;
  // The docked knob half its width left of the mouse; the single-window knob at the same fraction of
  // its track between the dead margins.
  Drag(f.Img_Voice_Button, f.PanelCtrlMiddle, b + v / 2);
  EXPECT_FLOAT_EQ(f.FVolume, 0.5f);
  EXPECT_EQ(f.Panel_Voice_Button->x(), b + v / 2 - 6);
  EXPECT_EQ(f.Panel_Single_Voice_Button->x(),
            TTovik::Nearest((f.Img_Single_Voice_BG->width() - 16) * 0.5) + s - 5 + 8);
  EXPECT_EQ(Player64()->GetVolume(), -900);

  // Bounds are exclusive; the single window's track has an 8-pixel dead margin at each end.
  struct {
    QWidget* Knob;
    QWidget* Strip;
    int X;
  } still[] = {{f.Img_Voice_Button, f.PanelCtrlMiddle, b},
               {f.Img_Voice_Button, f.PanelCtrlMiddle, b + v},
               {f.Img_Single_Voice_Button, f.PanelSingleVideoCtrlBottom, s + 8},
               {f.Img_Single_Voice_Button, f.PanelSingleVideoCtrlBottom, t}};
  for (const auto& c : still) {
    Drag(c.Knob, c.Strip, c.X);
    EXPECT_FLOAT_EQ(f.FVolume, 0.5f) << c.X;
  }
  Drag(f.Img_Single_Voice_Button, f.PanelSingleVideoCtrlBottom, s + 9);
  EXPECT_FLOAT_EQ(f.FVolume, 1.0f / float(t - s - 8));
  EXPECT_EQ(f.Panel_Single_Voice_Button->x(), s + 9 - 5);
  EXPECT_EQ(f.Panel_Voice_Button->x(), TTovik::Nearest(v * f.FVolume) + b - 6);
  // A move without the left button held is no drag.
  Mouse(f.Img_Voice_Button, f.PanelCtrlMiddle, QEvent::MouseMove, b + 10, Qt::NoButton, Qt::NoButton);
  EXPECT_FLOAT_EQ(f.FVolume, 1.0f / float(t - s - 8));
}

TEST_F(TovikFormTest, PositionKnobsKeepTheirExclusiveBoundsAndMoveTogether) {
  TTovik& f = *Form;
  f.SetPositionKnobsEnabled(true);
  const int l = f.Img_Posi_Left->x(), r = f.Img_Posi_Right->x() + f.Img_Posi_Right->width();
  const int h = 8;  // half the knob's 17 pixels, halves to even
  const int range = r - l - 17;
  const QPoint start = f.Panel_Posi_Button->pos();
  for (int x : {l + h, r - h}) {
    Drag(f.Img_Posi_Button, f.PanelCtrlTop, x);
    EXPECT_EQ(f.Panel_Posi_Button->pos(), start) << x;
    EXPECT_FLOAT_EQ(f.FPosition, 0.0f);
  }
  EXPECT_TRUE(f.FPositionDragging);
  Drag(f.Img_Posi_Button, f.PanelCtrlTop, l + h + 1);
  EXPECT_EQ(f.Panel_Posi_Button->x(), l + 1);
  EXPECT_FLOAT_EQ(f.FPosition, 1.0f / float(range));

  const int fit = f.Img_Single_Posi_Fit->x(), w = f.Img_Single_Posi_Fit->width();
  Drag(f.Img_Single_Posi_Button, f.PanelSingleVideoCtrlTop, fit + w / 2);
  EXPECT_FLOAT_EQ(f.FPosition, float(w / 2) / float(w));
  EXPECT_EQ(f.Panel_Single_Posi_Button->x(), fit + w / 2 - 5);
  EXPECT_EQ(f.Panel_Posi_Button->x(), l + TTovik::Nearest(range * f.FPosition));
  for (int x : {fit, fit + w}) {
    Drag(f.Img_Single_Posi_Button, f.PanelSingleVideoCtrlTop, x);
    EXPECT_FLOAT_EQ(f.FPosition, float(w / 2) / float(w)) << x;
  }
}

TEST_F(TovikFormTest, ReleasingAKnobOrClickingATrackSeeksOnlyOnDemand) {
  OpenPlayer(0, 200);
  TTovik& f = *Form;
  f.SetPositionKnobsEnabled(true);
  const int l = f.Img_Posi_Left->x();
  SessionState = ssOnDemand;
  Drag(f.Img_Posi_Button, f.PanelCtrlTop, l + 8 + 100);
  Release(f.Img_Posi_Button, f.PanelCtrlTop, l + 8 + 100);
  EXPECT_FALSE(f.FPositionDragging);
  EXPECT_DOUBLE_EQ(Player64()->GetCurrentPosition(), 200.0 * f.FPosition);
  EXPECT_TRUE(f.FTimerKel->Enabled());

  // A click on the track moves the knob there and seeks; only the left button clicks.
  Release(f.Img_Posi_Fit, f.PanelCtrlTop, l + 8 + 50);
  EXPECT_EQ(f.Panel_Posi_Button->x(), l + 50);
  EXPECT_DOUBLE_EQ(Player64()->GetCurrentPosition(), 200.0 * f.FPosition);
  const double at = Player64()->GetCurrentPosition();
  Release(f.Img_Posi_Fit, f.PanelCtrlTop, l + 8 + 150, Qt::RightButton);
  EXPECT_DOUBLE_EQ(Player64()->GetCurrentPosition(), at);

  // The single window's knob seeks on the release of any button.
  const int fit = f.Img_Single_Posi_Fit->x(), w = f.Img_Single_Posi_Fit->width();
  Drag(f.Img_Single_Posi_Button, f.PanelSingleVideoCtrlTop, fit + w / 4);
  Release(f.Img_Single_Posi_Button, f.PanelSingleVideoCtrlTop, fit + w / 4, Qt::RightButton);
  EXPECT_DOUBLE_EQ(Player64()->GetCurrentPosition(), 200.0 * f.FPosition);

  // A live stream cannot be positioned.
  SessionState = ssLive;
  Player64()->ClearCalls();
  Release(f.Img_Posi_Fit, f.PanelCtrlTop, l + 8 + 20);
  EXPECT_TRUE(Player64()->Calls.empty());
}

TEST_F(TovikFormTest, StopRewindsAnOnDemandSessionAndPlayResumesFromTheStart) {
  OpenPlayer(1);
  TTovik& f = *Form;
  SessionState = ssOnDemand;
  Wmp()->RaisePlayStateChange(TFakeMediaPlayer::psPlaying);
  Wmp()->MoveTo(50);
  f.FPosition = 0.5f;
  f.PlaceKnobsFromPosition();
  Click(f.TSImg_Single_Stop);
  EXPECT_EQ(Status(), "stop");
  EXPECT_TRUE(Wmp()->Called("Stop"));
  EXPECT_DOUBLE_EQ(Wmp()->GetCurrentPosition(), 0);
  EXPECT_EQ(f.Panel_Posi_Button->x(), 0);
  EXPECT_EQ(f.Panel_Single_Posi_Button->x(), 0);
  EXPECT_FLOAT_EQ(f.FPosition, 0);
  EXPECT_FALSE(f.FTimerKel->Enabled());
  EXPECT_EQ(SessionState, ssOnDemand);  // the session stays open

  Wmp()->RaisePlayStateChange(TFakeMediaPlayer::psStopped);
  EXPECT_EQ(f.FPlayState, 0);
  f.FTimerKel->SetEnabled(false);
  Wmp()->ClearCalls();
  Click(f.TSImg_Play);
  EXPECT_TRUE(Wmp()->Called("Play"));
  EXPECT_TRUE(f.FTimerKel->Enabled());
  EXPECT_DOUBLE_EQ(Wmp()->GetCurrentPosition(), 0);
}

TEST_F(TovikFormTest, PlayStartsASessionWhenNoneRunsOrThePlayerFails) {
  TTovik& f = *Form;
  f.SetBroadCastType(1);
  MediaAddress = "/media/lesson.mkv";
  Click(f.TSImg_Play);
  EXPECT_EQ(SessionState, ssOnDemand);
  ASSERT_EQ(Factory->MediaPlayers64().size(), 1u);
  auto* first = Player64();
  EXPECT_EQ(first->GetFileName(), "/media/lesson.mkv");

  // A player that refuses to play is replaced by a fresh start.
  first->Error = "gone";
  Click(f.TSImg_Play);
  ASSERT_EQ(Factory->MediaPlayers64().size(), 1u);
  EXPECT_NE(Player64(), first);
  EXPECT_EQ(Player64()->GetFileName(), "/media/lesson.mkv");

  // Playing or buffering, Play does nothing; Pause acts only then.
  Click(f.TSImg_Pause);
  EXPECT_FALSE(Player64()->Called("Pause"));
  Player64()->RaisePlayStateChange(lecture::TFakeMediaPlayer64::mpPlaying);
  Player64()->ClearCalls();
  Click(f.TSImg_Single_Play);
  EXPECT_TRUE(Player64()->Calls.empty());
  f.FTimerKel->SetEnabled(true);
  Click(f.TSImg_Single_Pause);
  EXPECT_TRUE(Player64()->Called("Pause"));
  EXPECT_FALSE(f.FTimerKel->Enabled());
}

TEST_F(TovikFormTest, SoundMutesOnlyOnceMediaIsOpenAndBothButtonsFlip) {
  TTovik& f = *Form;
  Click(f.TSImg_Sound);
  EXPECT_TRUE(f.FSoundOn);
  EXPECT_FALSE(f.TSImg_Sound->ShowBK());

  OpenPlayer(0);
  Click(f.TSImg_Sound);
  EXPECT_TRUE(Player64()->GetMute());
  EXPECT_FALSE(f.FSoundOn);
  EXPECT_TRUE(f.TSImg_Sound->ShowBK());
  EXPECT_TRUE(f.TSImg_Single_Sound->ShowBK());
  // A refused mute changes nothing, so the next click tries the same again.
  Player64()->Error = "busy";
  Click(f.TSImg_Single_Sound);
  EXPECT_FALSE(f.FSoundOn);
  EXPECT_TRUE(f.TSImg_Sound->ShowBK());
  Player64()->Error.clear();
  Click(f.TSImg_Single_Sound);
  EXPECT_FALSE(Player64()->GetMute());
  EXPECT_TRUE(f.FSoundOn);
  EXPECT_FALSE(f.TSImg_Single_Sound->ShowBK());
}

TEST_F(TovikFormTest, FullScreenAsksThePlayerOfEachKind) {
  Click(Form->TSImg_Video_Full);  // nothing open: nothing to ask
  OpenPlayer(0);
  Click(Form->TSImg_Video_Full);
  EXPECT_EQ(Player64()->GetDisplaySize(), lecture::IMediaPlayer64::mpFullScreen);
  OpenPlayer(1);
  Click(Form->TSImg_Video_Full);
  EXPECT_TRUE(Wmp()->GetFullScreen());
}

}  // namespace
}  // namespace tovik::test
