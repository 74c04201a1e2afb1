// Both media player components on the real engine, playing the generated media on the display.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QWidget>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "common/components/qt/QtMediaPlayer.h"
#include "common/components/qt/QtMediaPlayer64.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/TestHttpServer.h"

namespace lecture {
namespace {

// One contract seen through the same handful of operations, with its own state codes.
struct RContract {
  // Name labels the instantiation; the four codes are what this interface reports for each state,
  // since the two players number them differently; Make builds a driver inside the given host.
  const char* Name;
  int Stopped, Paused, Playing, Buffering;
  std::function<std::unique_ptr<struct TDriver>(QWidget*)> Make;
};

// Drives either player through one interface so each contract test runs the same steps on both;
// the subclasses fill the event records below.
struct TDriver {
  virtual ~TDriver() = default;
  virtual void Open(const std::string& Url) = 0;
  virtual void SetAutoStart(bool Value) = 0;
  virtual void Play() = 0;
  virtual void Pause() = 0;
  virtual void Stop() = 0;
  virtual double Position() = 0;
  virtual void Seek(double Seconds) = 0;
  virtual double Duration() = 0;
  virtual int PlayState() = 0;
  virtual void SetRate(double Rate) = 0;
  virtual double Rate() = 0;
  virtual TGstMediaEngine& Engine() = 0;

  // Every event, as the test saw it.
  std::vector<int> States;
  // One entry per buffering report: true when buffering starts, false when it ends.
  std::vector<bool> Buffering;
  struct RCommand {
    std::string Type, Param;
    double Position;
  };
  std::vector<RCommand> Commands;
  // Set while a member of the player runs: no event may arrive then.
  bool InCall = false;
  bool EventInsideCall = false;

  // Marks the span of a player call so that an event fired synchronously from inside it is caught
  // by Saw.
  void Call(const std::function<void()>& Member) {
    InCall = true;
    Member();
    InCall = false;
  }
  // Every event handler calls this first; once an event lands inside a call, the flag stays set
  // for the rest of the test.
  void Saw() { EventInsideCall = EventInsideCall || InCall; }
};

// The members both players share, driven the same way.
template <typename TPlayer>
struct TDriverOf : TDriver {
  TPlayer Player;
  // The buffering and script command handlers are shared; the play-state handler has a different
  // signature in each player, so each subclass sets its own.
  explicit TDriverOf(QWidget* Host) : Player(Host) {
    Player.Events().Buffering = [this](bool Start) { Saw(), Buffering.push_back(Start); };
    Player.Events().ScriptCommand = [this](const std::string& Type, const std::string& Param) {
      // The position is read at delivery, which the cue tests compare against the cue times.
      Saw(), Commands.push_back({Type, Param, Player.GetCurrentPosition()});
    };
  }
  // Only the calls that open, play, pause, stop or seek are wrapped in Call; auto start, rate and
  // the getters are not watched for early events.
  void SetAutoStart(bool Value) override { Player.SetAutoStart(Value); }
  void Play() override {
    Call([&] { Player.Play(); });
  }
  void Pause() override {
    Call([&] { Player.Pause(); });
  }
  void Stop() override {
    Call([&] { Player.Stop(); });
  }
  double Position() override { return Player.GetCurrentPosition(); }
  void Seek(double Seconds) override {
    Call([&] { Player.SetCurrentPosition(Seconds); });
  }
  double Duration() override { return Player.GetDuration(); }
  int PlayState() override { return Player.GetPlayState(); }
  void SetRate(double Rate) override { Player.SetRate(Rate); }
  double Rate() override { return Player.GetRate(); }
  TGstMediaEngine& Engine() override { return Player.Engine(); }
};

struct TNewDriver : TDriverOf<TQtMediaPlayer> {
  explicit TNewDriver(QWidget* Host) : TDriverOf(Host) {
    // The newer player reports only the new state.
    Player.Events().PlayStateChange = [this](int New) { Saw(), States.push_back(New); };
  }
  void Open(const std::string& Url) override {
    Call([&] { Player.SetURL(Url); });
  }
};

struct TOldDriver : TDriverOf<TQtMediaPlayer64> {
  // The old state of each event must be the new state of the one before.
  int Last = IMediaPlayer64::mpStopped;
  // Last starts at stopped, so the first event's old state must be stopped; one mismatch turns
  // this false for good.
  bool OldStatesChain = true;
  explicit TOldDriver(QWidget* Host) : TDriverOf(Host) {
    Player.Events().PlayStateChange = [this](int Old, int New) {
      Saw();
      OldStatesChain = OldStatesChain && Old == Last;
      Last = New;
      States.push_back(New);
    };
  }
  void Open(const std::string& Url) override {
    Call([&] { Player.SetFileName(Url); });
  }
};

// The buffering code is psBuffering for the newer player and mpWaiting for the older one;
// ExpectNextState accepts it between states.
const RContract Contracts[] = {
    {"newer", IMediaPlayer::psStopped, IMediaPlayer::psPaused, IMediaPlayer::psPlaying,
     IMediaPlayer::psBuffering,
     [](QWidget* Host) -> std::unique_ptr<TDriver> { return std::make_unique<TNewDriver>(Host); }},
    {"older", IMediaPlayer64::mpStopped, IMediaPlayer64::mpPaused, IMediaPlayer64::mpPlaying,
     IMediaPlayer64::mpWaiting,
     [](QWidget* Host) -> std::unique_ptr<TDriver> { return std::make_unique<TOldDriver>(Host); }},
};

// gtest prints a parameter through this, so failure messages show the contract's name instead of
// raw bytes.
void PrintTo(const RContract& Contract, std::ostream* Out) {
  *Out << Contract.Name;
}

class MediaPlayerContract : public ::testing::TestWithParam<RContract> {
 protected:
  // Each test gets a shown 320×240 host and a fresh player for the contract under test.
  void SetUp() override {
    FHost.resize(320, 240);
    FHost.show();
    FPlayer = GetParam().Make(&FHost);
  }

  // Waits for the next reported state to be Code, allowing buffering reports on the way; returns
  // the states seen since Since.
  void ExpectNextState(size_t Since, int Code) {
    // Ends when more than Since states exist and the latest is Code; e.g. with Since 2 and states
    // [playing, paused, buffering, playing], index 2 must be the buffering code.
    ASSERT_TRUE(WaitFor([&] { return FPlayer->States.size() > Since && FPlayer->States.back() == Code; }))
        << GetParam().Name << ": no state " << Code;
    for (size_t i = Since; i + 1 < FPlayer->States.size(); ++i)
      EXPECT_EQ(FPlayer->States[i], GetParam().Buffering) << GetParam().Name << ": report " << i;
    // Once the event has arrived, the player's own state must agree with it.
    EXPECT_EQ(FPlayer->PlayState(), Code);
  }

  QWidget FHost;
  std::unique_ptr<TDriver> FPlayer;
};

TEST_P(MediaPlayerContract, ReportsItsStateCodesInOrderAfterEachCall) {
  const RContract& c = GetParam();
  // A new player is stopped before anything is opened.
  EXPECT_EQ(FPlayer->PlayState(), c.Stopped);
  // Opening with auto start plays by itself.
  FPlayer->Open(TestMediaPath("lesson.mkv"));
  // Since is 0, so every state before playing may only be a buffering report.
  ExpectNextState(0, c.Playing);
  FPlayer->Pause();
  size_t seen = FPlayer->States.size();
  ExpectNextState(seen, c.Paused);
  // Pausing a playing player gives exactly one report, with no buffering in between.
  EXPECT_EQ(FPlayer->States.size(), seen + 1);
  seen = FPlayer->States.size();
  FPlayer->Play();
  ExpectNextState(seen, c.Playing);
  seen = FPlayer->States.size();
  FPlayer->Stop();
  ExpectNextState(seen, c.Stopped);
  EXPECT_EQ(FPlayer->States.size(), seen + 1);
  // Stop rewinds: the position reads 0 right after the stopped state.
  EXPECT_EQ(FPlayer->Position(), 0.0);

  EXPECT_FALSE(FPlayer->EventInsideCall) << "an event arrived inside the call that caused it";
  // Only the older player reports old states, so the chain is checked only for it.
  if (auto* old = dynamic_cast<TOldDriver*>(FPlayer.get())) {
    EXPECT_TRUE(old->OldStatesChain);
  }
  // Buffering reports come in pairs, a start then its end.
  for (size_t i = 0; i < FPlayer->Buffering.size(); ++i) EXPECT_EQ(FPlayer->Buffering[i], i % 2 == 0);
  // An even count with alternating values means every start has its end.
  EXPECT_EQ(FPlayer->Buffering.size() % 2, 0u);
}

TEST_P(MediaPlayerContract, GivesPositionsAndDurationInSeconds) {
  FPlayer->Open(TestMediaPath("lesson.mkv"));
  // Waiting for 0.3 s of progress makes sure the media has loaded before the duration is read.
  ASSERT_TRUE(WaitFor([&] { return FPlayer->Position() >= 0.3; }));
  EXPECT_NEAR(FPlayer->Duration(), 4.0, 0.2);
  FPlayer->Pause();
  ExpectNextState(FPlayer->States.size(), GetParam().Paused);
  const double paused = FPlayer->Position();
  EXPECT_GE(paused, 0.3);
  EXPECT_LT(paused, 4.1);
  FPlayer->Seek(2.5);
  // The new position can be read right after the call, within 0.05 s, without waiting for the seek
  // to finish.
  EXPECT_NEAR(FPlayer->Position(), 2.5, 0.05);
  // Playing goes on from the new position.
  FPlayer->Play();
  // The wait ends 0.2 s past the seek target, and the upper bound keeps the reading within the 4 s
  // media.
  ASSERT_TRUE(WaitFor([&] { return FPlayer->Position() >= 2.7; }));
  EXPECT_LT(FPlayer->Position(), 4.1);
  EXPECT_FALSE(FPlayer->EventInsideCall);
}

TEST_P(MediaPlayerContract, ASeekAskedForWhileTheMediaLoadsIsWhereItPlaysFrom) {
  // A lecture opened at a kept place seeks its video the moment it asks it to play.
  FPlayer->Open(TestMediaPath("colour.mkv"));
  // The seek is asked for right after Open, while the media is still loading.
  FPlayer->Seek(12);
  // The wait ends at the first reading past 0.5 s while playing, so a player that started from 0
  // and jumped later would be caught below 11.9.
  ASSERT_TRUE(
      WaitFor([&] { return FPlayer->PlayState() == GetParam().Playing && FPlayer->Position() > 0.5; }));
  // Not played there from the start: it is there once it plays.
  EXPECT_GE(FPlayer->Position(), 11.9);
  EXPECT_LT(FPlayer->Position(), 19);
}

TEST_P(MediaPlayerContract, PlaysAtItsRateFromTheStartAndTakesANewOneWhilePlaying) {
  // Measured against a second player at normal speed rather than against the clock: a busy
  // machine slows both alike.
  QWidget otherHost;
  otherHost.resize(320, 240);
  otherHost.show();
  auto normal = GetParam().Make(&otherHost);
  FPlayer->SetRate(2);  // before the media: kept for what opens later
  EXPECT_EQ(FPlayer->Rate(), 2);
  FPlayer->SetRate(0);  // no speed: ignored
  EXPECT_EQ(FPlayer->Rate(), 2);
  FPlayer->Open(TestMediaPath("lesson.mkv"));
  normal->Open(TestMediaPath("lesson.mkv"));
  // Both players must have started before any ratio is taken.
  ASSERT_TRUE(WaitFor([&] { return FPlayer->Position() >= 0.2 && normal->Position() >= 0.2; }));
  // How far the player went for each second of the normal one, over the next stretch of playing.
  auto speed = [&](double stretch) {
    const double fast0 = FPlayer->Position(), normal0 = normal->Position();
    EXPECT_TRUE(WaitFor([&] { return normal->Position() >= normal0 + stretch; }));
    // The ratio of the fast player's progress to the normal one's; e.g. 1.2 s against 0.6 s gives
    // 2.0, inside the 1.6 to 2.5 band.
    return (FPlayer->Position() - fast0) / (normal->Position() - normal0);
  };
  const double atTwo = speed(0.6);
  EXPECT_GT(atTwo, 1.6);
  EXPECT_LT(atTwo, 2.5);
  // The engine seeks to change speed, and reports passing positions meanwhile: the stretch is
  // measured once that has settled.
  FPlayer->SetRate(1);
  const double settle = normal->Position() + 0.3;
  ASSERT_TRUE(WaitFor([&] { return normal->Position() >= settle; }));
  // Measured over 0.8 s of the reference player; a ratio between 0.75 and 1.3 counts as normal
  // speed.
  const double atOne = speed(0.8);
  EXPECT_GT(atOne, 0.75);
  EXPECT_LT(atOne, 1.3);
}

TEST_P(MediaPlayerContract, DeliversEachScriptCommandOnceAtItsCue) {
  // Started by itself, or by a play asked for at once while the media still loads.
  for (const bool autoStart : {true, false}) {
    // Reassigning FPlayer destroys the previous player, so each run starts with empty records and
    // ExpectNextState can count from 0.
    FPlayer = GetParam().Make(&FHost);
    FPlayer->SetAutoStart(autoStart);
    FPlayer->Open(TestMediaPath("lesson.mkv"));
    // Without auto start, Play is called at once while the media is still loading.
    if (!autoStart) FPlayer->Play();
    // Playing to the end stops the player; every cue has been passed by then.
    ExpectNextState(0, GetParam().Playing);
    ASSERT_TRUE(WaitFor([&] { return FPlayer->PlayState() == GetParam().Stopped; }));
    std::string seen;
    // The text only feeds the failure message below.
    for (const auto& command : FPlayer->Commands)
      seen += command.Type + " " + command.Param + " at " + std::to_string(command.Position) + "; ";
    // Exactly two per run, so a cue delivered twice fails here.
    ASSERT_EQ(FPlayer->Commands.size(), 2u) << seen;
    EXPECT_EQ(FPlayer->Commands[0].Type, "TIME");
    EXPECT_EQ(FPlayer->Commands[0].Param, "12345");
    EXPECT_EQ(FPlayer->Commands[1].Type, "kalvoralivetime");
    EXPECT_EQ(FPlayer->Commands[1].Param, "65000");
    // Never before the cue (a loaded machine may deliver late, never early).
    EXPECT_GE(FPlayer->Commands[0].Position, 1.0 - 0.1);
    EXPECT_GE(FPlayer->Commands[1].Position, 2.0 - 0.1);
    EXPECT_FALSE(FPlayer->EventInsideCall);
  }
}

TEST_P(MediaPlayerContract, CommandsOfACueComeAgainOnlyAfterASeekBackOverIt) {
  FPlayer->Open(TestMediaPath("lesson.mkv"));
  // The wait ends at the first command, so the pause lands on the first cue.
  ASSERT_TRUE(WaitFor([&] { return FPlayer->Commands.size() == 1; }));
  // Pausing and resuming on the cue does not repeat it.
  FPlayer->Pause();
  ExpectNextState(FPlayer->States.size(), GetParam().Paused);
  FPlayer->Play();
  ExpectNextState(FPlayer->States.size(), GetParam().Playing);
  ASSERT_TRUE(WaitFor([&] { return FPlayer->Commands.size() >= 2; }));
  // The second command is the next cue's, not a repeat of the first.
  EXPECT_EQ(FPlayer->Commands[1].Type, "kalvoralivetime");
  // 0.2 s lies before the first cue, which arrives no earlier than about 0.9 s, so playing on
  // passes it again and its command comes third.
  FPlayer->Seek(0.2);
  ASSERT_TRUE(WaitFor([&] { return FPlayer->Commands.size() >= 3; }));
  EXPECT_EQ(FPlayer->Commands[2].Type, "TIME");
  EXPECT_EQ(FPlayer->Commands[2].Param, "12345");
}

// The name generator adds the contract's name, newer or older, to each test name.
INSTANTIATE_TEST_SUITE_P(BothPlayers, MediaPlayerContract, ::testing::ValuesIn(Contracts),
                         [](const auto& Info) { return std::string(Info.param.Name); });

class NewerMediaPlayer : public ::testing::Test {
 protected:
  // The newer player alone, with its states and its PositionChange reports kept as (old, new)
  // pairs.
  void SetUp() override {
    FHost.resize(320, 240);
    FHost.show();
    FPlayer = std::make_unique<TQtMediaPlayer>(&FHost);
    FPlayer->Events().PlayStateChange = [this](int New) { FStates.push_back(New); };
    FPlayer->Events().PositionChange = [this](double Old, double New) { FJumps.push_back({Old, New}); };
  }
  // Matches only the latest recorded state, so a test that reuses the fixture clears FStates
  // first, as the sound-only test does.
  bool WaitForState(int Code) {
    return WaitFor([&] { return !FStates.empty() && FStates.back() == Code; });
  }
  QRect Picture() { return FPlayer->Video()->PictureRect(); }

  QWidget FHost;
  std::unique_ptr<TQtMediaPlayer> FPlayer;
  std::vector<int> FStates;
  std::vector<std::pair<double, double>> FJumps;
};

TEST_F(NewerMediaPlayer, FiresOnePositionChangePerSeekAndNoneWhilePlaying) {
  FPlayer->SetURL(TestMediaPath("lesson.mkv"));
  ASSERT_TRUE(WaitForState(IMediaPlayer::psPlaying));
  ASSERT_TRUE(WaitFor([&] { return FPlayer->GetCurrentPosition() >= 0.5; }));
  EXPECT_TRUE(FJumps.empty()) << "playing is not a jump";
  FPlayer->Pause();
  ASSERT_TRUE(WaitForState(IMediaPlayer::psPaused));
  const double before = FPlayer->GetCurrentPosition();
  FPlayer->SetCurrentPosition(3.0);
  EXPECT_TRUE(FJumps.empty()) << "the event comes after the call";
  ASSERT_TRUE(WaitFor([&] { return !FJumps.empty(); }));
  FPlayer->SetCurrentPosition(1.25);
  ASSERT_TRUE(WaitFor([&] { return FJumps.size() >= 2; }));
  ASSERT_EQ(FJumps.size(), 2u);
  // The first jump's old position is where the pause left the player; the second starts at 3.0
  // because the player stays paused between the seeks.
  EXPECT_NEAR(FJumps[0].first, before, 0.05);
  EXPECT_DOUBLE_EQ(FJumps[0].second, 3.0);
  EXPECT_NEAR(FJumps[1].first, 3.0, 0.05);
  EXPECT_DOUBLE_EQ(FJumps[1].second, 1.25);
}

TEST_F(NewerMediaPlayer, BuffersAStreamThatAnswersLateThenPlaysIt) {
  test::TTestHttpServer server;
  std::ifstream file(TestMediaPath("lesson.mkv"), std::ios::binary);
  std::string media((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(media.empty());
  // The server holds its answer back for 1000 ms, so the player must buffer before it can play.
  server.SetAnswer("/lesson.mkv", test::RHttpAnswer(200, media).WithDelay(1000));
  std::vector<bool> buffering;
  FPlayer->Events().Buffering = [&](bool Start) { buffering.push_back(Start); };

  FPlayer->SetURL(server.Url("/lesson.mkv"));
  ASSERT_TRUE(WaitForState(IMediaPlayer::psPlaying));
  ASSERT_TRUE(WaitFor([&] { return FPlayer->GetCurrentPosition() >= 0.5; }));
  // The first state is buffering, and the reports pair up and end on false, meaning buffering has
  // finished.
  EXPECT_EQ(FStates.front(), IMediaPlayer::psBuffering);
  ASSERT_FALSE(buffering.empty());
  for (size_t i = 0; i < buffering.size(); ++i) EXPECT_EQ(buffering[i], i % 2 == 0) << i;
  EXPECT_FALSE(buffering.back());
  // The viewer reads more than 90 percent as buffered.
  EXPECT_GT(FPlayer->GetBufferingProgress(), 90);
}

TEST_F(NewerMediaPlayer, ReportsNoPictureWidthForSoundOnlyMedia) {
  const struct {
    const char* File;
    int Width;
  } cases[] = {{"sound.m4a", 0}, {"lesson.mkv", 320}};
  for (const auto& c : cases) {
    // Cleared so that WaitForState does not match the playing state left by the previous file.
    FStates.clear();
    FPlayer->SetURL(TestMediaPath(c.File));
    ASSERT_TRUE(WaitForState(IMediaPlayer::psPlaying)) << c.File;
    // The width is read when the playing state arrives, as the video view does.
    EXPECT_EQ(FPlayer->GetImageSourceWidth(), c.Width) << c.File;
    FPlayer->Stop();
    ASSERT_TRUE(WaitForState(IMediaPlayer::psStopped)) << c.File;
  }
}

TEST_F(NewerMediaPlayer, TakesVolumeMuteAndDisplaySettingsAtOnce) {
  // Volume is kept within 0 to 100 and passed to the engine as a fraction; e.g. 150 is kept as 100
  // and reaches the engine as 1.0, and -5 as 0.
  const struct { int Set, Kept; } volumes[] = {{40, 40}, {0, 0}, {100, 100}, {150, 100}, {-5, 0}};
  for (const auto& v : volumes) {
    FPlayer->SetVolume(v.Set);
    EXPECT_EQ(FPlayer->GetVolume(), v.Kept);
    EXPECT_NEAR(FPlayer->Engine().Volume(), v.Kept / 100.0, 1e-6);
  }
  FPlayer->SetMute(true);
  EXPECT_TRUE(FPlayer->GetMute());
  EXPECT_TRUE(FPlayer->Engine().Muted());
  FPlayer->SetMute(false);
  EXPECT_FALSE(FPlayer->Engine().Muted());

  FPlayer->SetStretchToFit(true);
  EXPECT_TRUE(FPlayer->Video()->Fit());
  FPlayer->SetFullScreen(true);
  EXPECT_TRUE(FPlayer->GetFullScreen());
  // Full screen lasts until the viewer leaves it.
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(FPlayer->Video()->FullScreenView(), &escape);
  EXPECT_FALSE(FPlayer->GetFullScreen());
}

// The player's own control bar and the placing of its picture.

TEST_F(NewerMediaPlayer, ItsButtonsAndSlidersRaiseThePlayersOwnEvents) {
  FPlayer->SetURL(TestMediaPath("lesson.mkv"));
  ASSERT_TRUE(WaitForState(IMediaPlayer::psPlaying));

  // Clicking play/pause toggles the player and raises its own state events, as a program call
  // would.
  FPlayer->ControlBar()->PlayPause()->click();
  ASSERT_TRUE(WaitForState(IMediaPlayer::psPaused));
  EXPECT_EQ(FPlayer->GetPlayState(), IMediaPlayer::psPaused);
  FPlayer->ControlBar()->PlayPause()->click();
  ASSERT_TRUE(WaitForState(IMediaPlayer::psPlaying));

  // A drag of the position slider seeks once, where it is let go.
  QSlider* slider = FPlayer->ControlBar()->PositionSlider();
  EXPECT_NEAR(slider->maximum(), 4000, 200) << "the slider spans the media in ms";
  // While the slider is held, each value change only moves the slider; the release seeks once to
  // the last value, 2500 ms, i.e. 2.5 s.
  slider->setSliderDown(true);
  slider->setValue(1000);
  slider->setValue(2500);
  EXPECT_TRUE(FJumps.empty()) << "nothing is sought while the slider is held";
  slider->setSliderDown(false);
  ASSERT_TRUE(WaitFor([&] { return !FJumps.empty(); }));
  ASSERT_EQ(FJumps.size(), 1u);
  EXPECT_DOUBLE_EQ(FJumps[0].second, 2.5);
  // At least 2.4, because playback goes on from the released position.
  EXPECT_GE(FPlayer->GetCurrentPosition(), 2.4);

  FPlayer->ControlBar()->StopButton()->click();
  ASSERT_TRUE(WaitForState(IMediaPlayer::psStopped));

  FPlayer->ControlBar()->MuteButton()->click();
  EXPECT_TRUE(FPlayer->GetMute());
  FPlayer->ControlBar()->VolumeSlider()->setValue(30);
  EXPECT_EQ(FPlayer->GetVolume(), 30);
  EXPECT_FALSE(FPlayer->GetMute()) << "turning the volume up gives the sound back";
  // What a program sets shows on the bar, and does not come back as the viewer's action.
  FPlayer->SetVolume(70);
  EXPECT_EQ(FPlayer->ControlBar()->VolumeSlider()->value(), 70);
  EXPECT_EQ(FPlayer->GetVolume(), 70);
}

TEST_F(NewerMediaPlayer, ShowsUnlessTheModeIsNone) {
  const struct {
    const char* Mode;
    bool Bar;
  } cases[] = {{"full", true}, {"none", false}, {"mini", true}, {"none", false}, {"full", true}};
  // Modes repeat in the table, so each change back and forth between showing and hiding the bar is
  // checked.
  for (const auto& c : cases) {
    FPlayer->SetUiMode(c.Mode);
    EXPECT_EQ(FPlayer->GetUiMode(), c.Mode);
    EXPECT_EQ(FPlayer->ControlBar()->isVisibleTo(&FHost), c.Bar) << c.Mode;
    // E.g. a 240-high host leaves 240 − BarHeight for the picture with the bar, and all 240
    // without it.
    ASSERT_TRUE(WaitFor([&] {
      return FPlayer->Video()->height() == FHost.height() - (c.Bar ? TQtMediaControlBar::BarHeight : 0);
    })) << c.Mode
        << ": the picture takes the room the bar leaves";
  }
}

TEST_F(NewerMediaPlayer, FitsThePictureOrShowsItAtItsOwnSizeCentred) {
  // With no bar, the picture area is the whole host.
  FPlayer->SetUiMode("none");
  FPlayer->SetURL(TestMediaPath("lesson.mkv"));
  ASSERT_TRUE(WaitForState(IMediaPlayer::psPlaying));
  // A decoded frame is needed before the picture has a size to place.
  ASSERT_TRUE(WaitFor([&] { return !FPlayer->Video()->Frame().isNull(); }));
  // For the 320×240 picture: at its own size in 640×480 it sits at ((640−320)/2, (480−240)/2) =
  // (160,120); at 200×300 it shrinks by 200/320 to 200×150, centred at y 75; at 800×300, fit
  // scales it by 300/240 to 400×300, centred at x 200.
  const struct {
    QSize Host;
    bool Fit;
    QRect Picture;
  } cases[] = {
      {{640, 480}, true, {0, 0, 640, 480}},
      {{640, 480}, false, {160, 120, 320, 240}},
      // Smaller than the picture: shrunk to the area, keeping its shape.
      {{200, 300}, false, {0, 75, 200, 150}},
      {{200, 300}, true, {0, 75, 200, 150}},
      // Larger: fit grows it, keeping its shape.
      {{800, 300}, true, {200, 0, 400, 300}},
  };
  for (const auto& c : cases) {
    FHost.resize(c.Host);
    FPlayer->SetStretchToFit(c.Fit);
    EXPECT_EQ(FPlayer->GetStretchToFit(), c.Fit);
    ASSERT_TRUE(WaitFor([&] { return Picture() == c.Picture; }))
        << c.Host.width() << "x" << c.Host.height() << (c.Fit ? " fit" : " own size") << ": picture at "
        << Picture().x() << "," << Picture().y() << " " << Picture().width() << "x" << Picture().height();
  }
}

TEST_F(NewerMediaPlayer, MediaThatCannotBeOpenedNeitherPlaysNorJumps) {
  // broken.mp4 fails to open; the test waits for the engine's error before checking the state.
  FPlayer->SetURL(TestMediaPath("broken.mp4"));
  ASSERT_TRUE(WaitFor([&] { return !FPlayer->Engine().LastError().empty(); }));
  EXPECT_NE(FPlayer->Engine().LastError().find("determine type"), std::string::npos)
      << FPlayer->Engine().LastError();
  ASSERT_TRUE(WaitFor([&] { return FPlayer->GetPlayState() == IMediaPlayer::psStopped; }));
  FStates.clear();
  FPlayer->Play();
  FPlayer->SetCurrentPosition(2.0);
  // Both would be reported from the next turns of the event loop.
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  EXPECT_TRUE(FJumps.empty());
  EXPECT_TRUE(FStates.empty());
  EXPECT_EQ(FPlayer->GetPlayState(), IMediaPlayer::psStopped);
}

TEST(MediaControlBar, ReadsAsMinutesAndSecondsOrHours) {
  const struct {
    double Seconds;
    const char* Text;
  } cases[] = {{0, "0:00"}, {4.9, "0:04"}, {65, "1:05"}, {3599, "59:59"}, {3600, "1:00:00"}, {-1, "0:00"}};
  // Seconds are truncated, e.g. 4.9 shows 0:04; from 3600 an hour field appears, and a negative
  // time shows as 0:00.
  for (const auto& c : cases) EXPECT_EQ(TQtMediaControlBar::FormatTime(c.Seconds).toStdString(), c.Text);
}

TEST(OlderMediaPlayer, TakesVolumeInHundredthsOfADecibelAndFullScreenAsDisplaySize) {
  QWidget host;
  TQtMediaPlayer64 player(&host);
  const struct {
    int Set, Kept;
    double Linear;
  } volumes[] = {{0, 0, 1.0},           {-2000, -2000, 0.1}, {-600, -600, 0.501187},
                 {-10000, -10000, 0.0}, {500, 0, 1.0},       {-20000, -10000, 0.0}};
  // The expected linear values follow 10^(v/2000): -2000 gives 0.1 and -600 gives 10^-0.3 ≈
  // 0.501187; settings above 0 are kept as 0, and those below -10000 as -10000.
  for (const auto& v : volumes) {
    player.SetVolume(v.Set);
    EXPECT_EQ(player.GetVolume(), v.Kept) << v.Set;
    EXPECT_NEAR(player.Engine().Volume(), v.Linear, 1e-5) << v.Set;
  }
  player.SetMute(true);
  EXPECT_TRUE(player.Engine().Muted());

  // Full screen as a display size sets the video's full-screen state; Escape returns the display
  // size to 0.
  player.SetDisplaySize(IMediaPlayer64::mpFullScreen);
  EXPECT_TRUE(player.Video()->FullScreen());
  EXPECT_EQ(player.GetDisplaySize(), IMediaPlayer64::mpFullScreen);
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(player.Video()->FullScreenView(), &escape);
  EXPECT_EQ(player.GetDisplaySize(), 0);
}

TEST(ScriptCue, SplitsEachLineIntoTypeAndParameter) {
  const struct {
    const char* Cue;
    std::vector<std::pair<std::string, std::string>> Commands;
  } cases[] = {
      {"TIME 12345", {{"TIME", "12345"}}},
      {"  kalvoralivetime   65000  ", {{"kalvoralivetime", "65000"}}},
      {"URL http://host/a b.html", {{"URL", "http://host/a b.html"}}},
      {"TEXT", {{"TEXT", ""}}},
      {"TIME 1\nTIME 2", {{"TIME", "1"}, {"TIME", "2"}}},
      {"<i>TIME</i> a&amp;b &lt;c&gt;", {{"TIME", "a&b <c>"}}},
      {"\n  \n", {}},
  };
  // Each non-blank line gives one command: the first word is the type and the rest, trimmed but
  // with inner spaces kept, is the parameter; tags are dropped and &amp;, &lt; and &gt; are
  // decoded.
  for (const auto& c : cases) {
    std::vector<std::pair<std::string, std::string>> seen;
    TGstMediaEngine::ParseCue(QString::fromUtf8(c.Cue),
                              [&](const std::string& Type, const std::string& Param) {
                                seen.push_back({Type, Param});
                              });
    EXPECT_EQ(seen, c.Commands) << c.Cue;
  }
}

}  // namespace
}  // namespace lecture
