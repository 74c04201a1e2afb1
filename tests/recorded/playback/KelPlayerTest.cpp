/*
 * Runs TKelPlayer against written coursewares in virtual time and checks what its stream players
 * report. TRig packs a courseware into its temp folder, or HttpPlayer serves it from a loopback
 * server; it then opens and initializes a player, advances the scheduler with At, and drains the
 * recording views' notifications as text lines through Shown. The expected lines and positions pin
 * down the player's timing: resource times are delays summed into starts, a first resource at 0
 * shows one tick after Play, a rate divides stream time into ticks, and live coursewares reload in
 * 15 s steps.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/components/MediaDuration.h"
#include "common/platform/HttpClient.h"
#include "common/platform/VirtualScheduler.h"
#include "recorded/model/KelBase.h"
#include "recorded/model/KelCourseWare.h"
#include "recorded/playback/KelPlayer.h"
#include "recorded/playback/RecordingViews.h"
#include "tests/recorded/playback/Courseware.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestHttpServer.h"

namespace kalvora {
namespace {

using test::CoursewareXml;
using test::Pack;
using test::RRes;
using test::RStreamDef;
using Lines = std::vector<std::string>;

// Plays coursewares in virtual time with recording views.
struct TRig {
  // start is the scheduler's first raw tick count. Tests read S.Elapsed(), so WrappingPlayer can
  // start the count just below 2^32 and keep the same expected times.
  explicit TRig(lecture::TTick start = 0) : S(start) {}

  // Every call rewrites c/x.kcw in the rig's temp folder. LocalFolder therefore comes out as that
  // folder's c/, and a later Open replaces the file an earlier player was opened from.
  std::unique_ptr<TKelPlayer> Open(const std::vector<RStreamDef>& streams,
                                   const std::string& version = "2.0") {
    RCoursewareSpec spec;
    spec.DataTransferType = DT_LOCAL;
    spec.CoursewareUrl = Dir.Write("c/x.kcw", Pack(CoursewareXml(streams, version))).string();
    return Start(spec);
  }

  // Initialize runs before the player is returned, so opening errors (an HTTP status, a missing
  // file) throw from here, as OpeningFailuresPropagate checks.
  std::unique_ptr<TKelPlayer> Start(const RCoursewareSpec& spec) {
    auto p = std::make_unique<TKelPlayer>(spec, Views, S);
    p->Initialize();
    return p;
  }

  // Notifications since the last call, as "ms stream state index offset".
  Lines Shown() {
    // Each event becomes a line such as "1001 lecture Playing 1 0", with " MISSING" appended when
    // the event is flagged. The events are cleared afterwards, so a second call returns only what
    // came later.
    Lines out;
    for (auto& e : Views.Events()) {
      char line[160];
      std::snprintf(line, sizeof line, "%lld %s %s %d %d%s", static_cast<long long>(e.Ms), e.Stream.c_str(),
                    PlayStateName(e.State), e.Index, e.Offset, e.Missing ? " MISSING" : "");
      out.push_back(line);
    }
    Views.ClearEvents();
    return out;
  }

  // Advances the clock to the given elapsed time.
  void At(std::uint64_t ms) {
    // The target is an absolute elapsed time and must not lie behind the clock. A failed ASSERT
    // here returns from At only, and the test goes on at the old time.
    ASSERT_GE(ms, S.Elapsed());
    S.Advance(ms - S.Elapsed());
  }

  lecture::TVirtualScheduler S;
  // Stamps each notification with the scheduler's elapsed ms. It is declared after S, so S is
  // built first and destroyed last.
  TRecordingViewFactory Views{[this] { return static_cast<std::int64_t>(S.Elapsed()); }};
  lecture::test::TTempDir Dir;
};

class Player : public ::testing::Test, public TRig {
 protected:
  explicit Player(lecture::TTick start = 0) : TRig(start) {}
};

TEST_F(Player, FirstResourceIsShownAtItsTimeAfterPlay) {
  struct RCase {
    std::uint32_t FirstTime;
    Lines Expected;
  };
  // A first time of 0 still goes through the timer, so it shows 1 ms after Play; the clock is then
  // snapped to the resource's start, which carries that 1 ms into the next start.
  std::vector<RCase> cases = {
      {0, {"1 lecture Playing 0 0", "1001 lecture Playing 1 0"}},
      {3000, {"3000 lecture Playing 0 0", "4000 lecture Playing 1 0"}},
  };
  for (auto& c : cases) {
    TRig rig;
    auto p = rig.Open({{"lecture", {{c.FirstTime}, {1000}}}});
    EXPECT_EQ(p->Play(), 0);
    // For a first time of 0 the clock is not moved, so any line here would mean Play showed the
    // resource without going through the timer.
    rig.At(c.FirstTime == 0 ? 0 : c.FirstTime - 1);
    for (auto& line : rig.Shown()) ADD_FAILURE() << "shown early: " << line;
    rig.At(5000);
    EXPECT_EQ(rig.Shown(), c.Expected) << "first time " << c.FirstTime;
  }
}

TEST_F(Player, PauseKeepsTheRemainingTimeToTheNextResource) {
  auto p = Open({{"lecture", {{0}, {2000}}}});
  p->Play();
  At(1601);  // 400 ms before the second resource
  // The stream clock lags elapsed time by the first resource's 1 ms. Pause at 1601 therefore keeps
  // position 1600 and 400 ms to the start at 2000, and resuming at 5000 shows that resource at
  // 5400.
  EXPECT_EQ(p->Pause(), 0);
  At(5000);
  EXPECT_EQ(p->GetPosition(), 1600) << "paused";
  p->Play();
  At(5200);
  EXPECT_EQ(p->GetPosition(), 1800);
  At(6000);
  EXPECT_EQ(Shown(), (Lines{"1 lecture Playing 0 0", "1601 lecture Paused 0 1600",
                            "5000 lecture Playing 0 1600", "5400 lecture Playing 1 0"}));
}

TEST_F(Player, SeekBeforeTheFirstResourceWhilePlaying) {
  auto p = Open({{"lecture", {{2000}, {2000}}}});
  p->Play();
  At(500);
  // Seeking to 1000, before the first start at 2000, reports index -1 with offset 1000 and waits
  // out the 1000 ms left. The resource shows at 1500 with no extra tick, and at 1200 the position
  // is 1000 + 700.
  p->SetPosition(1000);
  At(1200);
  EXPECT_EQ(p->GetPosition(), 1700);
  At(1600);
  EXPECT_EQ(Shown(), (Lines{"500 lecture Playing -1 1000", "1500 lecture Playing 0 0"}));
}

TEST_F(Player, SeekWhileStoppedThenPlayMovesOnFromTheSeekedResource) {
  struct RCase {
    std::int32_t Seek;
    Lines Expected;
    std::int32_t PositionAfterPlay;
  };
  // Starts at 0, 1000, 2000.
  std::vector<RCase> cases = {
      {1500, {"0 lecture Stopped 1 500", "100 lecture Playing 2 0"}, 2000},
      // On the last resource the clock snaps back to its start.
      {2500, {"0 lecture Stopped 2 500", "100 lecture Playing 2 0"}, 2000},
      {500, {"0 lecture Stopped 0 500", "100 lecture Playing 1 0", "1100 lecture Playing 2 0"}, 1000},
  };
  for (auto& c : cases) {
    TRig rig;
    auto p = rig.Open({{"lecture", {{0}, {1000}, {1000}}}});
    // A seek while stopped notifies at once with index and offset; 1500 gives "1 500". The clock
    // stays put until Play, which moves straight on to the next start, so 1500 plays index 2 at
    // 100 with position 2000.
    p->SetPosition(c.Seek);
    EXPECT_EQ(p->GetPosition(), c.Seek);
    rig.At(100);
    p->Play();
    EXPECT_EQ(p->GetPosition(), c.PositionAfterPlay) << c.Seek;
    rig.At(3000);
    EXPECT_EQ(rig.Shown(), c.Expected) << "seek " << c.Seek;
  }
}

TEST_F(Player, EqualStartTimesStepOneMillisecondApart) {
  // The starts are 1000, 1000 and 1000. Each delay of 0 still takes a timer tick, so the three
  // show at 1000, 1001 and 1002.
  auto p =
      Open({{"lecture", {{1000, "ppthtml", "a"}, {0, "ppthtmleffect", "a"}, {0, "ppthtmleffect", "a"}}}});
  p->Play();
  At(2000);
  EXPECT_EQ(Shown(),
            (Lines{"1000 lecture Playing 0 0", "1001 lecture Playing 1 0", "1002 lecture Playing 2 0"}));
}

TEST_F(Player, StopRewindsAndTheNextPlayStartsOver) {
  auto p = Open({{"lecture", {{0}, {1000}}}});
  p->Play();
  At(1500);
  p->Stop();
  EXPECT_EQ(p->GetPosition(), 0);
  EXPECT_EQ(p->StreamPlayers()[0]->Stream().CurrentIndex, -1);
  p->Stop();  // stopped already: nothing
  At(2000);
  p->Play();
  // The replay shows the first resource at 2001, one tick after Play, just as after the first Play
  // at 0.
  At(2002);
  EXPECT_EQ(Shown(), (Lines{"1 lecture Playing 0 0", "1001 lecture Playing 1 0", "1500 lecture Stopped 1 0",
                            "2001 lecture Playing 0 0"}));
}

TEST_F(Player, MasterPositionIsTheFirstEnabledStreams) {
  // The streams' clocks differ by the 1 ms a first resource at time 0 costs.
  auto p = Open({{"video", {{700}}, false}, {"lecture", {{0}}}, {"mark", {{500, "string", "Intro"}}}});
  ASSERT_EQ(p->StreamPlayers().size(), 2u);
  p->Play();
  At(1000);
  // Lecture's first resource at 0 costs its tick and mark's at 500 does not, hence 999 against
  // 1000. The master reports the lecture's position, and SetPosition moves both streams to 300.
  EXPECT_EQ(p->StreamPlayers()[0]->GetPosition(), 999);
  EXPECT_EQ(p->StreamPlayers()[1]->GetPosition(), 1000);
  EXPECT_EQ(p->GetPosition(), 999);
  p->SetPosition(300);
  EXPECT_EQ(p->GetPosition(), 300);
}

TEST_F(Player, MasterWithoutStreamsFailsPositionAndAnswersMinusOne) {
  auto p = Open({{"lecture", {{0}}}}, "2.01");  // another version: no streams
  EXPECT_TRUE(p->StreamPlayers().empty());
  // With no stream player, GetPosition throws out_of_range, Play and Pause answer -1, and Stop,
  // SetPosition and GetLength (0) run without throwing.
  EXPECT_THROW(p->GetPosition(), std::out_of_range);
  EXPECT_EQ(p->Play(), -1);
  EXPECT_EQ(p->Pause(), -1);
  p->Stop();
  p->SetPosition(100);
  EXPECT_EQ(p->GetLength(), 0);
}

TEST_F(Player, ViewsPerStreamAndTheirRelease) {
  auto p = Open({{"lecture", {{0}}}, {"mark", {{0, "string", "m"}}}, {"odd", {{0}}}, {"off", {{0}}, false}});
  auto views = Views.RegisteredViews();
  // The disabled "off" stream registers no view, and the views come back in stream player order.
  ASSERT_EQ(views.size(), 3u) << "one registration per enabled stream";
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(views[i], p->StreamPlayers()[i]->View());
  p->Play();
  At(10);
  Lines kinds;
  for (auto& e : Views.Events()) kinds.push_back(e.Stream + ":" + e.Kind);
  // "odd" is neither lecture nor mark, and it gets a lecture view.
  EXPECT_EQ(kinds, (Lines{"lecture:lecture", "mark:mark", "odd:lecture"}));
  views.clear();
  p.reset();
  EXPECT_EQ(Views.LiveViews(), 0) << "freeing the master frees its views";
}

TEST_F(Player, CommandsAndTimerEventsMayArriveWhileAViewUpdates) {
  // Views process pending messages inside Update (effect steps, teardown); a seek posted by the host
  // and a due timer then run inside it.
  std::unique_ptr<TKelPlayer> p;
  Lines inside;
  TRecordingViewFactory views([this] { return static_cast<std::int64_t>(S.Elapsed()); },
                              [&](const RViewEvent& e) {
                                inside.push_back(std::to_string(e.Ms) + " " + std::to_string(e.Index));
                                if (e.Ms == 1 && e.Index == 0) {
                                  // Only the first update (ms 1, index 0) posts the seek, so the
                                  // seek's own notification "1 1" does not post again. From 5000,
                                  // the start at 11000 is 6000 ms away, hence "6001 2", and the
                                  // position is 5001 at elapsed 2.
                                  S.Post([&] { p->SetPosition(5000); });
                                  S.ProcessMessages();
                                }
                              });
  RCoursewareSpec spec{DT_LOCAL,
                       Dir.Write("r.kcw", Pack(CoursewareXml({{"lecture", {{0}, {1000}, {10000}}}}))), ""};
  p = std::make_unique<TKelPlayer>(spec, views, S);
  p->Initialize();
  p->Play();
  At(2);
  EXPECT_EQ(p->GetPosition(), 5001);
  At(7000);
  EXPECT_EQ(inside, (Lines{"1 0", "1 1", "6001 2"}));
  EXPECT_EQ(p->GetPosition(), 11999);
}

TEST_F(Player, PagesAtARateArriveInTheirStreamTimeDividedByIt) {
  struct RCase {
    double Rate;
    Lines Expected;
    std::int32_t PositionAt1501;
  };
  // Starts 0, 2000, 4000; the first resource costs its 1 ms tick at every rate.
  std::vector<RCase> cases = {
      {2, {"1 lecture Playing 0 0", "1001 lecture Playing 1 0", "2001 lecture Playing 2 0"}, 3000},
      {0.5, {"1 lecture Playing 0 0", "4001 lecture Playing 1 0", "8001 lecture Playing 2 0"}, 750},
      {1, {"1 lecture Playing 0 0", "2001 lecture Playing 1 0", "4001 lecture Playing 2 0"}, 1500},
  };
  for (auto& c : cases) {
    TRig rig;
    auto p = rig.Open({{"lecture", {{0}, {2000}, {2000}}}});
    p->SetRate(c.Rate);
    p->Play();
    // Ticks after the first one at 1 are scaled by the rate. At 1501 the 1500 ticks are 3000 ms at
    // 2x and 750 ms at 0.5x, and at 2x the start at 2000 comes 1000 ticks after the first
    // resource.
    rig.At(1501);
    EXPECT_EQ(p->GetPosition(), c.PositionAt1501) << "rate " << c.Rate;
    rig.At(9000);
    EXPECT_EQ(rig.Shown(), c.Expected) << "rate " << c.Rate;
  }
}

TEST_F(Player, SeekAtOneAndAHalfLandsExactly) {
  auto p = Open({{"lecture", {{0}, {9000}, {4000}}}});  // starts 0, 9000, 13000
  p->SetRate(1.5);
  p->Play();
  At(100);
  // At 1.5x the seek lands exactly on 10000, index 1 offset 1000. 1000 ticks later the position is
  // 11500, and the 3000 ms to 13000 take 2000 ticks, so index 2 shows at 2100.
  p->SetPosition(10000);
  EXPECT_EQ(p->GetPosition(), 10000);
  At(1100);
  EXPECT_EQ(p->GetPosition(), 11500);
  At(2099);
  EXPECT_EQ(p->GetPosition(), 12999) << "1999 ticks are 2998.5 ms, to the nearest";
  At(2100);
  EXPECT_EQ(p->GetPosition(), 13000);
  EXPECT_EQ(Shown(),
            (Lines{"1 lecture Playing 0 0", "100 lecture Playing 1 1000", "2100 lecture Playing 2 0"}));
}

TEST_F(Player, AChangeOfRateTakesThePositionFirstAndRetimesTheNextResource) {
  struct RCase {
    bool Paused;
    Lines Expected;
  };
  // Starts 0, 2000, 3000. At 1001 the clock stands at 1000; at 2x the next start is 500 ticks away.
  std::vector<RCase> cases = {
      {false, {"1 lecture Playing 0 0", "1501 lecture Playing 1 0", "2001 lecture Playing 2 0"}},
      {true,
       {"1 lecture Playing 0 0", "1001 lecture Paused 0 1000", "4000 lecture Playing 0 1000",
        "4500 lecture Playing 1 0", "5000 lecture Playing 2 0"}},
  };
  for (auto& c : cases) {
    TRig rig;
    auto p = rig.Open({{"lecture", {{0}, {2000}, {1000}}}});
    p->Play();
    rig.At(1001);
    if (c.Paused) p->Pause();
    p->SetRate(2);
    EXPECT_EQ(p->GetPosition(), 1000) << "nothing jumps";
    EXPECT_EQ(p->Rate(), 2);
    // While paused, the rate change only retimes what is left: the 1000 ms to the start at 2000
    // become 500 ticks. Play at 4000 therefore shows index 1 at 4500 and index 2 at 5000.
    if (c.Paused) {
      rig.At(4000);
      EXPECT_EQ(p->GetPosition(), 1000);
      p->Play();
    }
    rig.At(6000);
    EXPECT_EQ(rig.Shown(), c.Expected) << (c.Paused ? "paused" : "playing");
  }
}

TEST_F(Player, TheRateOutlastsStopAndRefusesWhatIsNoSpeed) {
  auto p = Open({{"lecture", {{0}, {1000}}}, {"mark", {{0, "string", "m"}, {1000, "string", "n"}}}});
  p->SetRate(2);
  p->Play();
  At(300);
  p->Stop();
  Shown();
  p->Play();
  At(801);
  // After Stop the replay still runs at 2x: from the first tick at 301, 500 ticks reach 1000 in
  // both streams at 801.
  for (auto& player : p->StreamPlayers()) EXPECT_EQ(player->GetPosition(), 1000) << player->Stream().Name();
  EXPECT_EQ(Shown(), (Lines{"301 lecture Playing 0 0", "301 mark Playing 0 0", "801 lecture Playing 1 0",
                            "801 mark Playing 1 0"}));
  for (double bad : {0.0, -1.0, std::nan(""), HUGE_VAL}) {
    EXPECT_THROW(p->SetRate(bad), std::invalid_argument) << bad;
    EXPECT_EQ(p->Rate(), 2);
  }
}

// The same play, pause and resume, wherever the tick count starts: positions use unsigned
// differences, so crossing 2^32 changes nothing.
class WrappingPlayer : public Player, public ::testing::WithParamInterface<lecture::TTick> {
 protected:
  WrappingPlayer() : Player(GetParam()) {}
};

TEST_P(WrappingPlayer, ClockCrossingTwoToThe32KeepsPositions) {
  // Positions trail elapsed time by the first tick. The 100 ms paused, from 1200 to 1300, pushes
  // the start at 1500 from 1501 to 1601.
  auto p = Open({{"lecture", {{0}, {800}, {700}}}});  // starts 0, 800, 1500
  p->Play();
  std::vector<std::int32_t> positions;
  At(400);
  positions.push_back(p->GetPosition());
  At(1200);
  p->Pause();
  At(1250);
  positions.push_back(p->GetPosition());
  At(1300);
  p->Play();
  At(1400);
  positions.push_back(p->GetPosition());
  At(2000);
  positions.push_back(p->GetPosition());
  EXPECT_EQ(positions, (std::vector<std::int32_t>{399, 1199, 1299, 1899}));
  EXPECT_EQ(Shown(), (Lines{"1 lecture Playing 0 0", "801 lecture Playing 1 0", "1200 lecture Paused 1 399",
                            "1300 lecture Playing 1 399", "1601 lecture Playing 2 0"}));
}

// The count starts at 0, at a value that crosses 2^32 after 1000 ms of the test, and at one that
// wraps on the first tick.
INSTANTIATE_TEST_SUITE_P(StartTicks, WrappingPlayer, ::testing::Values(0u, 0xFFFFFFFFu - 999u, 0xFFFFFFFFu));

// Over HTTP from the loopback server.
class HttpPlayer : public Player {
 protected:
  // The path holds a space, and the last request target checked in OpensOnDemandAndLive shows it
  // sent as %20.
  RCoursewareSpec Spec(TDataTransferType type) {
    return RCoursewareSpec{type, Server.Url("/c 1/x.kcw"), "http://media.example/root"};
  }
  void Serve(const std::vector<RStreamDef>& streams) {
    Server.SetBody("/c 1/x.kcw", Pack(CoursewareXml(streams)));
  }

  lecture::test::TTestHttpServer Server;
};

TEST_F(HttpPlayer, OpensOnDemandAndLiveAndFillsTheResolver) {
  Serve({{"lecture", {{0}}}, {"mark", {{0, "string", "m"}}}});
  struct RCase {
    TDataTransferType Type;
    bool Recorded;
    std::size_t Reloads;  // after 31 s
    bool MarkView;
  };
  // The fixture's scheduler is shared, so each case counts requests from its own start. After 31 s
  // a live courseware has been fetched at opening and reloaded twice, while an on-demand one is
  // fetched only at opening.
  for (RCase c : {RCase{DT_HTTP_COD, true, 0, true}, RCase{DT_HTTP_LIVE, false, 2, false}}) {
    std::size_t before = Server.RequestCount("/c 1/x.kcw");
    auto p = Start(Spec(c.Type));
    const RDataTransfer& t = p->Resolver().Transfer;
    EXPECT_EQ(t.DataTransferType, c.Type);
    EXPECT_EQ(t.HttpFolder, Server.Url("/c 1/"));
    EXPECT_EQ(t.MediaRoot, "http://media.example/root");
    EXPECT_EQ(t.LocalFolder, "");
    EXPECT_EQ(p->Recorded(), c.Recorded);
    EXPECT_EQ(p->GetCoursewareId(), "4711");
    EXPECT_EQ(p->StreamPlayers().size(), 2u);
    EXPECT_EQ(p->StreamPlayers()[1]->View() != nullptr, c.MarkView) << "live coursewares show no marks";
    S.Advance(31000);
    EXPECT_EQ(Server.RequestCount("/c 1/x.kcw") - before, 1 + c.Reloads);
  }
  EXPECT_EQ(Server.Requests().back().Target, "/c%201/x.kcw");
}

TEST_F(HttpPlayer, LocalCoursewareFillsTheLocalFolder) {
  auto p = Open({{"lecture", {{0}}}});
  EXPECT_EQ(p->Resolver().Transfer.DataTransferType, DT_LOCAL);
  EXPECT_EQ(p->Resolver().Transfer.LocalFolder, (Dir.Path() / "c/").string());
  EXPECT_TRUE(p->Recorded());
}

TEST_F(HttpPlayer, TheLengthCountsTheLastVideoWhereTheViewsFindIt) {
  // The lecture's own video ends it: its duration is asked of the address the views play, so the
  // length does not depend on the folder the program runs in.
  const std::vector<RStreamDef> streams = {{"video", {{0, "asf", "v.mkv"}}}, {"lecture", {{0}, {3000}}}};
  Serve(streams);
  std::vector<std::string> probed;
  lecture::SetMediaDurationProbe([&](const std::string& url) {
    probed.push_back(url);
    return 20.0;
  });
  auto local = Open(streams);
  auto served = Start(Spec(DT_HTTP_COD));
  EXPECT_EQ(local->GetLength(), 20000);
  EXPECT_EQ(served->GetLength(), 20000);
  // Cleared before the checks, since the probe's lambda refers to probed, a local of this test.
  lecture::SetMediaDurationProbe(nullptr);
  // Each player asks the probe for the length at the address its own resolver gives for v.mkv; for
  // the served player that address is under the media root.
  EXPECT_EQ(probed, (Lines{local->Resolver().ResolveAddress(kMediaRule, "v.mkv"),
                           served->Resolver().ResolveAddress(kMediaRule, "v.mkv")}));
  EXPECT_EQ(probed[1], "http://media.example/root/v.mkv");
}

TEST_F(HttpPlayer, OpeningFailuresPropagate) {
  Server.SetAnswer("/c 1/x.kcw", lecture::test::RHttpAnswer(404, "gone"));
  try {
    Start(Spec(DT_HTTP_COD));
    ADD_FAILURE() << "opened";
  } catch (const lecture::EHttpError& e) {
    EXPECT_EQ(e.Status(), 404);
  }
  RCoursewareSpec missing{DT_LOCAL, (Dir.Path() / "none.kcw").string(), ""};
  EXPECT_ANY_THROW(Start(missing));
}

// The window stays alive while a live reload fetches, so anything may run meanwhile, even what
// closes the courseware: the reload must then leave the freed player alone.
TEST_F(HttpPlayer, APlayerClosedWhileItsReloadFetchesIsLeftAlone) {
  Serve({{"lecture", {{0}}}});
  auto p = Start(Spec(DT_HTTP_LIVE));
  p->Play();
  // Due at the same moment as the reload and armed after it, so it fires inside the reload's wait.
  auto closer = S.CreateTimer();
  closer->SetInterval(kLiveRefreshInterval);
  closer->OnTimer([&] {
    closer->SetEnabled(false);
    p.reset();
  });
  closer->SetEnabled(true);
  S.Advance(kLiveRefreshInterval);
  EXPECT_EQ(p, nullptr);
  // One fetch at opening, and one by the reload that was running when the closer freed the player.
  EXPECT_EQ(Server.RequestCount("/c 1/x.kcw"), 2u) << "the reload did fetch";
  S.Advance(2 * kLiveRefreshInterval);  // and no timer of the freed player is left
  EXPECT_EQ(Server.RequestCount("/c 1/x.kcw"), 2u);
}

TEST_F(HttpPlayer, LiveReloadAppendsResourcesThatBecomeCurrentAtTheirStarts) {
  struct RCase {
    const char* Name;
    std::vector<RRes> Appended;  // after resources at 0 and 1000, current since 1001
    Lines Expected;              // after the first two
  };
  std::vector<RCase> cases = {
      {"one", {{19000}}, {"20001 lecture Playing 2 0"}},
      {"two at once, each in turn",
       {{19000}, {2000}},
       {"20001 lecture Playing 2 0", "22001 lecture Playing 3 0"}},
      {"one already due shows at the next ms", {{5000}}, {"15001 lecture Playing 2 0"}},
  };
  for (auto& c : cases) {
    TRig rig;
    lecture::test::TTestHttpServer server;
    auto serve = [&](std::vector<RRes> resources) {
      server.SetBody("/live.kcw", Pack(CoursewareXml({{"lecture", resources}})));
    };
    serve({{0}, {1000}});
    auto p = rig.Start(RCoursewareSpec{DT_HTTP_LIVE, server.Url("/live.kcw"), "mms://live"});
    p->Play();
    // Set before the reload at 15000, so the grown body is the one it reads. An appended start
    // that is already past, 6000, shows at the next ms, 15001.
    rig.At(14000);
    std::vector<RRes> grown{{0}, {1000}};
    grown.insert(grown.end(), c.Appended.begin(), c.Appended.end());
    serve(grown);
    rig.At(25000);
    Lines expected{"1 lecture Playing 0 0", "1001 lecture Playing 1 0"};
    expected.insert(expected.end(), c.Expected.begin(), c.Expected.end());
    EXPECT_EQ(rig.Shown(), expected) << c.Name;
  }
}

TEST_F(HttpPlayer, ReloadLeavesARunningTimerAndPauseKeepsItsRemainder) {
  Serve({{"lecture", {{0}, {1000}, {19000}}}});  // the third due at 20001
  auto p = Start(Spec(DT_HTTP_LIVE));
  p->Play();
  At(14000);
  Serve({{"lecture", {{0}, {1000}, {19000}, {1000}}}});
  At(16000);
  // The reload at 15000 added a start at 21000 without rearming the timer due at 20001. Pausing
  // from 16000 to 17000 shifts both by 1000, to 21001 and 22001, and keeps position 14999.
  p->Pause();
  At(17000);
  p->Play();
  At(23000);
  EXPECT_EQ(Shown(), (Lines{"1 lecture Playing 0 0", "1001 lecture Playing 1 0",
                            "16000 lecture Paused 1 14999", "17000 lecture Playing 1 14999",
                            "21001 lecture Playing 2 0", "22001 lecture Playing 3 0"}));
}

TEST_F(HttpPlayer, FailedReloadIsReportedAndTheTimerKeepsRunning) {
  std::vector<std::string> errors;
  S.SetExceptionHandler(
      [&](const std::string& m) { errors.push_back(std::to_string(S.Elapsed()) + " " + m); });
  Serve({{"lecture", {{0}, {1000}}}});
  auto p = Start(Spec(DT_HTTP_LIVE));
  p->Play();
  At(14000);
  Server.SetAnswer("/c 1/x.kcw", lecture::test::RHttpAnswer(500, "down"));
  At(16000);
  ASSERT_EQ(errors.size(), 1u);
  // The reload due at 15000 fails and goes to the scheduler's exception handler. The reload at
  // 30000 reads the restored body, whose start at 35000 shows at 35001.
  EXPECT_EQ(errors[0].substr(0, 6), "15000 ");
  EXPECT_NE(errors[0].find("500"), std::string::npos) << errors[0];
  Serve({{"lecture", {{0}, {1000}, {34000}}}});  // back, with a resource at 35 s
  At(36000);
  EXPECT_EQ(errors.size(), 1u);
  EXPECT_EQ(Shown(),
            (Lines{"1 lecture Playing 0 0", "1001 lecture Playing 1 0", "35001 lecture Playing 2 0"}));
}

TEST_F(HttpPlayer, ReloadThatRemovesResourcesNeverLeavesAMissingCurrentOne) {
  struct RCase {
    const char* Name;
    std::vector<RRes> Before;  // current at 15 s: the fourth
  };
  std::vector<RCase> cases = {
      {"current is the last", {{0}, {1000}, {1000}, {1000}}},
      {"timer set for a later one", {{0}, {1000}, {1000}, {1000}, {30000}}},
  };
  for (auto& c : cases) {
    // The fixture's scheduler runs on across cases, so times here are relative and lines from the
    // previous case are cleared.
    Views.ClearEvents();
    Serve({{"lecture", c.Before}});
    auto p = Start(Spec(DT_HTTP_LIVE));
    p->Play();
    At(S.Elapsed() + 14000);
    Serve({{"lecture", {{0}, {1000}}}});
    At(S.Elapsed() + 2000);  // reloaded
    TStreamPlayer& sp = *p->StreamPlayers()[0];
    // The reload left only two resources, so the current index falls back to the last one, 1.
    EXPECT_EQ(sp.Stream().CurrentIndex, 1) << c.Name;
    std::int32_t before = p->GetPosition();
    At(S.Elapsed() + 40000);
    EXPECT_EQ(p->GetPosition(), before + 40000) << c.Name << ": the clock runs on";
    p->Pause();
    p->Play();
    p->SetPosition(500);
    p->Stop();
    for (auto& line : Shown()) EXPECT_EQ(line.find("MISSING"), std::string::npos) << c.Name << ": " << line;
  }
}

}  // namespace
}  // namespace kalvora
