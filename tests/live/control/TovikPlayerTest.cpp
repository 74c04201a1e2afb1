// The viewer's players: how each kind is set up, what their state and buffering reports change on
// the form, the status timers, the position display and the index list's seek.
#include "live/screen/OnDemandIndex.h"
#include "tests/live/control/TovikFormFixture.h"

namespace tovik::test {
namespace {

using lecture::TFakeMediaPlayer;
using lecture::TFakeMediaPlayer64;

// Converts to 32-bit RGB so two pictures compare by their pixels alone, whatever format each
// pixmap was stored in; QImage equality also compares formats.
QImage Drawn(const QPixmap& p) {
  return p.toImage().convertToFormat(QImage::Format_RGB32);
}

// Kind 0 is read through Player64 and kind 1 through Wmp. Kind 0 opens with its tracker, position
// controls, controls and status bar all hidden and leaves FTimer1 off. Kind 1 autostarts,
// stretches to fit, runs in UI mode "none" without error dialogs, and switches FTimer1 on.
TEST_F(TovikFormTest, EachKindOfPlayerIsSetUpInTheVideoPanel) {
  OpenPlayer(0);
  auto* older = Player64();
  EXPECT_EQ(older->Parent, Form->PanelVideoFloating);
  EXPECT_FALSE(older->ShowTracker || older->ShowPositionControls || older->ShowControls ||
               older->ShowStatusBar);
  EXPECT_EQ(older->GetFileName(), "lesson.mkv");
  EXPECT_FALSE(Form->FTimer1->Enabled());

  OpenPlayer(1);
  auto* newer = Wmp();
  EXPECT_EQ(newer->Parent, Form->PanelVideoFloating);
  EXPECT_TRUE(newer->GetAutoStart());
  EXPECT_FALSE(newer->GetEnableErrorDialogs());
  EXPECT_EQ(newer->GetUiMode(), "none");
  EXPECT_TRUE(newer->GetStretchToFit());
  EXPECT_EQ(newer->GetURL(), "lesson.mkv");
  EXPECT_TRUE(Form->FTimer1->Enabled());

  // Any error message from the factory makes CreatePlayer return false.
  Factory->Error = "not installed";
  EXPECT_FALSE(Form->CreatePlayer());
}

TEST_F(TovikFormTest, StateReportsSetThePlayStateAndTheStatusText) {
  // Each row gives a kind, the state it reports, the FPlayState expected after it and the status
  // text. Both kinds map onto 0 stop, 1 pause, 2 play and 3 buffering. An undefined report or an
  // unknown value such as 9 leaves both the state and the text unchanged.
  struct {
    int Kind;
    int Reported;
    int PlayState;  // -1: unchanged
    const char* Status;
  } cases[] = {
      {0, TFakeMediaPlayer64::mpStopped, 0, "stop..."},
      {0, TFakeMediaPlayer64::mpPaused, 1, "pause..."},
      {0, TFakeMediaPlayer64::mpPlaying, 2, "playing..."},
      {0, TFakeMediaPlayer64::mpWaiting, 3, "bufering..."},
      {1, TFakeMediaPlayer::psStopped, 0, "stop..."},
      {1, TFakeMediaPlayer::psPaused, 1, "pause..."},
      {1, TFakeMediaPlayer::psPlaying, 2, "playing..."},
      {1, TFakeMediaPlayer::psBuffering, 3, "bufering..."},
      {1, TFakeMediaPlayer::psUndefined, -1, "before"},
      {1, 9, -1, "before"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.Kind << " reports " << c.Reported);
    OpenPlayer(c.Kind);
    // Neither 7 nor "before" is produced by any mapped report, so finding them afterwards proves
    // the report was ignored. Both timers start off, so only the report can switch them on.
    Form->FPlayState = 7;
    Form->LabelStatus->setText("before");
    Form->FTimerKel->SetEnabled(false);
    Form->FTimerCheckPlayStatus->SetEnabled(false);
    if (c.Kind == 0)
      Player64()->RaisePlayStateChange(c.Reported);
    else
      Wmp()->RaisePlayStateChange(c.Reported);
    EXPECT_EQ(Form->FPlayState, c.PlayState < 0 ? 7 : c.PlayState);
    EXPECT_EQ(Status(), c.Status);
    // Only buffering (3) starts the status check. Only kind 1 playing starts FTimerKel; for
    // example, kind 0 reporting mpPlaying leaves it off.
    EXPECT_EQ(Form->FTimerCheckPlayStatus->Enabled(), c.PlayState == 3);
    EXPECT_EQ(Form->FTimerKel->Enabled(), c.Kind == 1 && c.PlayState == 2);
  }
  // Reports about media that is no longer open change nothing.
  ActivePlayer.clear();
  // With ActivePlayer cleared, the report counts as one about media no longer open. The status
  // therefore keeps the "before" left by the last row.
  Wmp()->RaisePlayStateChange(TFakeMediaPlayer::psPlaying);
  EXPECT_EQ(Status(), "before");
}

TEST_F(TovikFormTest, TheOlderPlayerFlipsTheButtonsOfTheStatesItLeavesAndEnters) {
  using P = TFakeMediaPlayer64;
  // Each row sets the previous state on the player directly, raises the new one and records which
  // buttons toggled. The rows fit a rule where the buttons of the state left and the state entered
  // each flip. Waiting shares Play with playing, so waiting to playing flips nothing, while
  // stopped to paused flips Stop and Pause.
  struct {
    int From, To;
    bool Stop, Pause, Play;
  } cases[] = {
      {P::mpStopped, P::mpWaiting, true, false, true}, {P::mpWaiting, P::mpPlaying, false, false, false},
      {P::mpPlaying, P::mpPaused, false, true, true},  {P::mpPaused, P::mpPlaying, false, true, true},
      {P::mpPlaying, P::mpStopped, true, false, true}, {P::mpStopped, P::mpPaused, true, true, false},
  };
  OpenPlayer(0);
  TTovik& f = *Form;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.From << " -> " << c.To);
    Player64()->PlayState = c.From;
    // The ShowBK values are captured before the report because they carry over from the previous
    // row. The checks then compare toggles rather than absolute states.
    const bool stop = f.TSImg_Stop->ShowBK(), pause = f.TSImg_Pause->ShowBK(), play = f.TSImg_Play->ShowBK();
    Player64()->RaisePlayStateChange(c.To);
    EXPECT_EQ(f.TSImg_Stop->ShowBK() != stop, c.Stop);
    EXPECT_EQ(f.TSImg_Pause->ShowBK() != pause, c.Pause);
    EXPECT_EQ(f.TSImg_Play->ShowBK() != play, c.Play);
    // The single window's strip shows the same.
    EXPECT_EQ(f.TSImg_Single_Stop->ShowBK(), f.TSImg_Stop->ShowBK());
    EXPECT_EQ(f.TSImg_Single_Pause->ShowBK(), f.TSImg_Pause->ShowBK());
    EXPECT_EQ(f.TSImg_Single_Play->ShowBK(), f.TSImg_Play->ShowBK());
  }
}

// Kind 1 repaints its buttons from the hidden _bak copies instead of flipping them. The button
// whose role is lit takes its copy's BKPicture and every other button takes its copy's Picture, in
// both the docked and the single-window strips. Buffering lights Play just as playing does, and it
// is checked once after stopped and once after paused.
TEST_F(TovikFormTest, TheNewerPlayerPaintsTheButtonsFromTheHiddenCopiesAndBufferingLooksLikePlaying) {
  using P = TFakeMediaPlayer;
  OpenPlayer(1);
  TTovik& f = *Form;
  struct {
    TTwoStatusImage *Button, *Store;
    int Role;  // 0 play, 1 pause, 2 stop
  } buttons[] = {{f.TSImg_Play, f.TSImg_Play_bak, 0},   {f.TSImg_Single_Play, f.TSImg_Single_Play_bak, 0},
                 {f.TSImg_Pause, f.TSImg_Pause_bak, 1}, {f.TSImg_Single_Pause, f.TSImg_Single_Pause_bak, 1},
                 {f.TSImg_Stop, f.TSImg_Stop_bak, 2},   {f.TSImg_Single_Stop, f.TSImg_Single_Stop_bak, 2}};
  struct {
    int State;
    int Lit;  // the role shown lit
  } cases[] = {
      {P::psPlaying, 0}, {P::psStopped, 2}, {P::psBuffering, 0}, {P::psPaused, 1}, {P::psBuffering, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.State);
    Wmp()->RaisePlayStateChange(c.State);
    for (const auto& b : buttons) {
      const QPixmap& expected = b.Role == c.Lit ? b.Store->BKPicture() : b.Store->Picture();
      EXPECT_EQ(Drawn(b.Button->Picture()), Drawn(expected)) << b.Button->objectName().toStdString();
      // ShowBK stays false, so the lit look comes from the painted picture alone.
      EXPECT_FALSE(b.Button->ShowBK());  // painted, not flipped
    }
  }
}

// A waiting report from kind 0 starts FTimerCheckPlayStatus. Each tick in the next 100 ms of
// virtual time writes the percentage while progress is at most 90. At 91 the tick writes
// "playing..." and stops the timer, so 90 itself does not end buffering.
TEST_F(TovikFormTest, TheBufferingDisplayEndsAbove90Percent) {
  OpenPlayer(0);
  Player64()->RaisePlayStateChange(TFakeMediaPlayer64::mpWaiting);
  ASSERT_TRUE(Form->FTimerCheckPlayStatus->Enabled());
  Player64()->BufferingProgress = 90;
  Clock.Advance(100);
  EXPECT_EQ(Status(), "buffering...90%");
  EXPECT_TRUE(Form->FTimerCheckPlayStatus->Enabled());
  Player64()->BufferingProgress = 91;
  Clock.Advance(100);
  EXPECT_EQ(Status(), "playing...");
  EXPECT_FALSE(Form->FTimerCheckPlayStatus->Enabled());
}

// For a file address, either event writes "playing..."; a start also switches FTimerKel off and an
// end switches it back on. For an http address the status is untouched; a start turns FTimerKel
// off, while an end turns FTimerKel on and the status check off. The upper-case schemes are
// recognised too. A multicast address or a bare path changes nothing.
TEST_F(TovikFormTest, TheBufferingEventFollowsTheScreenAddress) {
  OpenPlayer(0);
  struct {
    const char* Screen;
    bool Start;
    bool TimerKel, CheckStatus;
    const char* Status;
  } cases[] = {{"file:///lectures/a/index.xml", true, false, true, "playing..."},
               {"FILE:///lectures/a/index.xml", false, true, true, "playing..."},
               {"http://host/a/index.xml", true, false, true, "before"},
               {"HTTP://host/a/index.xml", false, true, false, "before"},
               {"239.1.2.3:5000", true, true, true, "before"},  // multicast: nothing changes
               {"/lectures/a/index.xml", false, true, true, "before"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Screen);
    ScreenAddress = c.Screen;
    Form->LabelStatus->setText("before");
    // Both timers are switched on first, so each row shows which ones the event turns off.
    Form->FTimerKel->SetEnabled(true);
    Form->FTimerCheckPlayStatus->SetEnabled(true);
    Player64()->RaiseBuffering(c.Start);
    EXPECT_EQ(Form->FTimerKel->Enabled(), c.TimerKel);
    EXPECT_EQ(Form->FTimerCheckPlayStatus->Enabled(), c.CheckStatus);
    EXPECT_EQ(Status(), c.Status);
  }
}

// FTimer1 acts only for kind 1 and only once FPlayState is 2. It then focuses the player's video
// and switches itself off. With kind 0 it keeps ticking without focusing anything.
TEST_F(TovikFormTest, Timer1FocusesTheNewerPlayersVideoOncePlaying) {
  // With the older player the timer ticks on without effect.
  OpenPlayer(0);
  Form->FPlayState = 2;
  Form->FTimer1->SetEnabled(true);
  Clock.Advance(3000);
  EXPECT_TRUE(Form->FTimer1->Enabled());
  EXPECT_FALSE(Player64()->Focused);

  Form->FTimer1->SetEnabled(false);
  OpenPlayer(1);
  ASSERT_TRUE(Form->FTimer1->Enabled());
  // Two seconds of ticks in state 0 leave the timer running, so it keeps checking until playing
  // begins.
  Form->FPlayState = 0;
  Clock.Advance(2000);
  EXPECT_TRUE(Form->FTimer1->Enabled());
  EXPECT_FALSE(Wmp()->Focused);
  Form->FPlayState = 2;
  Clock.Advance(1000);
  EXPECT_TRUE(Wmp()->Focused);
  EXPECT_FALSE(Form->FTimer1->Enabled());
}

// A playing report from kind 1 focuses the video. Once Form->Stop has passed one stop request to
// the host, later playing reports still write the status but no longer take the focus.
TEST_F(TovikFormTest, AfterTheHostsStopStateReportsNoLongerTakeTheFocus) {
  OpenPlayer(1);
  Wmp()->RaisePlayStateChange(TFakeMediaPlayer::psPlaying);
  EXPECT_TRUE(Wmp()->Focused);
  Wmp()->Focused = false;
  Form->Stop();
  EXPECT_EQ(StopRequestedByHost, 1);
  Wmp()->RaisePlayStateChange(TFakeMediaPlayer::psPlaying);
  EXPECT_FALSE(Wmp()->Focused);
  EXPECT_EQ(Status(), "playing...");
}

// ShowPosition returns the position in milliseconds, e.g. 25.4 s gives 25400. With a 100 s length
// the fraction is 0.254, which goes into FPosition. The docked knob is then placed at the track's
// left edge plus Nearest(range × 0.254).
TEST_F(TovikFormTest, ShowPositionWritesTheProgressWhilePlayingAndPlacesTheKnobs) {
  OpenPlayer(0, 100);
  TTovik& f = *Form;
  const int l = f.Img_Posi_Left->x();
  // The range is the track's full width less the knob's 17 pixels, so the knob's left edge never
  // passes the right end.
  const int range = f.Img_Posi_Right->x() + f.Img_Posi_Right->width() - l - 17;
  Player64()->MoveTo(25.4);
  f.LabelProgress->setText("before");
  EXPECT_EQ(f.ShowPosition(), 25400u);
  EXPECT_EQ(f.LabelProgress->text(), "before");  // not playing: the progress text stays
  EXPECT_FLOAT_EQ(f.FPosition, 0.254f);
  EXPECT_EQ(f.Panel_Posi_Button->x(), l + TTovik::Nearest(range * 0.254f));

  // Progress text is written only while FPlayState is 2. It is shown as position / length in
  // hh:mm:ss, so 100 s reads as 00:01:40.
  f.FPlayState = 2;
  Player64()->MoveTo(83.5);
  EXPECT_EQ(f.ShowPosition(), 83500u);
  EXPECT_EQ(f.LabelProgress->text(), "00:01:24 / 00:01:40");  // 83.5 rounds to the even 84

  // While a knob is dragged, the knobs and FPosition are the viewer's.
  f.FPositionDragging = true;
  // While dragging, the returned milliseconds still follow the player, but FPosition keeps the
  // viewer's 0.1.
  f.FPosition = 0.1f;
  Player64()->MoveTo(50);
  EXPECT_EQ(f.ShowPosition(), 50000u);
  EXPECT_FLOAT_EQ(f.FPosition, 0.1f);
  f.FPositionDragging = false;
  // A length not known yet leaves the fraction alone.
  Player64()->Duration = 0;
  // With a length of 0, no fraction is taken and FPosition stays at 0.1.
  EXPECT_EQ(f.ShowPosition(), 50000u);
  EXPECT_FLOAT_EQ(f.FPosition, 0.1f);
  ActivePlayer.clear();
  // With no active media, ShowPosition returns 0.
  EXPECT_EQ(f.ShowPosition(), 0u);
}

TEST_F(TovikFormTest, ADoubleClickOnARowSeeksToItsTime) {
  OpenPlayer(0);
  TTovik& f = *Form;
  // Each row pairs its shown text with a time in milliseconds. A double-click seeks to that time
  // in seconds, e.g. 2500 becomes 2.5.
  f.AddIndexRows({{"00:00:00:Intro", "0"}, {"00:00:02:Part", "2500"}});
  ASSERT_EQ(f.ListBoxKel->topLevelItemCount(), 2);
  EXPECT_EQ(f.ListBoxKel->topLevelItem(1)->text(0), "00:00:02:Part");
  EntryCount = 2;
  QTreeWidgetItem* row = f.ListBoxKel->topLevelItem(1);

  // No session: nothing happens.
  f.ListBoxKel->setCurrentItem(row);
  // Outside an on-demand session the double-click seeks nothing.
  emit f.ListBoxKel->itemDoubleClicked(row, 0);
  EXPECT_FALSE(Player64()->Called("CurrentPosition=2.5"));

  SessionState = ssOnDemand;
  IndexEntries = {{"Intro", 0, "a.htm", 0, "HTML"}, {"Part", 2500, "b.htm", 1, "HTML"}};
  IndexSorted = true;
  LastShownIndex = 0;
  // In an on-demand session the double-click seeks to the row's time and starts FTimerKel, which
  // then walks the index entries as playing moves on.
  emit f.ListBoxKel->itemDoubleClicked(row, 0);
  EXPECT_DOUBLE_EQ(Player64()->GetCurrentPosition(), 2.5);
  EXPECT_TRUE(f.FTimerKel->Enabled());
  // At the row's very time nothing changes; once playing moves on, the row's entry is shown.
  Player64()->RaisePlayStateChange(TFakeMediaPlayer64::mpPlaying);
  // At exactly 2.5 s, entry 0 stays shown. The second entry appears only once the position is past
  // its 2500 ms, at 2.6 s, and its resource type becomes the current one.
  Clock.Advance(100);
  EXPECT_EQ(LastShownIndex, 0);
  Player64()->MoveTo(2.6);
  Clock.Advance(100);
  EXPECT_EQ(LastShownIndex, 1);
  EXPECT_EQ(CurrentResourceType.Get(), "HTML");

  // A player that refuses the seek keeps the timer running all the same.
  f.FTimerKel->SetEnabled(false);
  Player64()->Error = "busy";
  f.ListBoxKelDblClick();
  EXPECT_TRUE(f.FTimerKel->Enabled());
  // The rows and the shared index state are emptied so later tests start without an index.
  f.ClearIndexList();
  EXPECT_EQ(f.ListBoxKel->topLevelItemCount(), 0);
  EntryCount = 0;
  IndexEntries.clear();
}

}  // namespace
}  // namespace tovik::test
