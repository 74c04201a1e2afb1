// The component factory seam and the fakes that control tests get from it.
#include <gtest/gtest.h>

#include "common/components/ComponentFactory.h"
#include "tests/support/FakeComponentFactory.h"

namespace lecture {
namespace {

// Passing nullptr uninstalls the factory, and GetComponentFactory throws EComponentError while
// none is installed. The fake factory lists each component it creates and drops a player from
// MediaPlayers once that player is released.
TEST(ComponentFactory, IsMissingUntilInstalledAndThenHandsOutItsComponents) {
  SetComponentFactory(nullptr);
  EXPECT_THROW(GetComponentFactory(), EComponentError);

  auto fakes = std::make_shared<TFakeComponentFactory>();
  SetComponentFactory(fakes);
  int host = 0;
  auto player = GetComponentFactory().CreateMediaPlayer(&host);
  auto page = GetComponentFactory().CreateWebPage(nullptr);
  ASSERT_EQ(fakes->MediaPlayers().size(), 1u);
  EXPECT_EQ(fakes->MediaPlayers()[0], player.get());
  // Parent keeps the host pointer that was passed at creation.
  EXPECT_EQ(fakes->MediaPlayers()[0]->Parent, &host);
  ASSERT_EQ(fakes->WebPages().size(), 1u);
  player.reset();
  EXPECT_TRUE(fakes->MediaPlayers().empty());

  // Setting Error makes the fake factory's creation calls throw EComponentError.
  fakes->Error = "not installed";
  EXPECT_THROW(GetComponentFactory().CreateMediaPlayer64(nullptr), EComponentError);
  SetComponentFactory(nullptr);
  // A fake may outlive its factory.
  fakes.reset();
  // The page is released only after the factory is uninstalled and its last reference dropped.
  page.reset();
}

// Setters and calls are only logged in Calls, as "Name=value" or "Name". Events fire only through
// the Raise methods, which also set what the getters return: state 3 and position 30 here.
TEST(FakeMediaPlayer, LogsCallsAndRaisesTheEventsTheTestAsksFor) {
  TFakeMediaPlayer player;
  std::vector<std::string> events;
  player.Events().PlayStateChange = [&](int State) { events.push_back("state " + std::to_string(State)); };
  player.Events().PositionChange = [&](double, double New) {
    events.push_back("jump " + std::to_string(New));
  };
  player.Events().ScriptCommand = [&](const std::string& Type, const std::string& Param) {
    events.push_back(Type + " " + Param);
  };
  player.SetURL("movie.mkv");
  player.Play();
  player.SetCurrentPosition(12.5);
  EXPECT_EQ(player.Calls, (std::vector<std::string>{"URL=movie.mkv", "Play", "CurrentPosition=12.5"}));
  EXPECT_TRUE(events.empty()) << "a fake does nothing by itself";

  player.RaisePlayStateChange(IMediaPlayer::psPlaying);
  player.RaisePositionChange(12.5, 30);
  player.RaiseScriptCommand("TIME", "12345");
  // std::to_string prints a double with six decimals, which is why the position reads "jump
  // 30.000000".
  EXPECT_EQ(events, (std::vector<std::string>{"state 3", "jump 30.000000", "TIME 12345"}));
  EXPECT_EQ(player.GetPlayState(), IMediaPlayer::psPlaying);
  EXPECT_EQ(player.GetCurrentPosition(), 30);

  player.Error = "gone";
  // With Error set, Play still logs its name before it throws.
  EXPECT_THROW(player.Play(), EComponentError);
  EXPECT_EQ(player.Calls.back(), "Play");
}

// The fake remembers the previous state, starting from 0. Raising mpPlaying and then mpPaused
// therefore reports (0, 2) and then (2, 1).
TEST(FakeMediaPlayer64, ReportsOldAndNewStates) {
  TFakeMediaPlayer64 player;
  std::vector<std::pair<int, int>> changes;
  player.Events().PlayStateChange = [&](int Old, int New) { changes.push_back({Old, New}); };
  player.RaisePlayStateChange(IMediaPlayer64::mpPlaying);
  player.RaisePlayStateChange(IMediaPlayer64::mpPaused);
  EXPECT_EQ(changes, (std::vector<std::pair<int, int>>{{0, 2}, {2, 1}}));
}

// Navigate makes the page busy, and only RaiseDocumentComplete clears that and fires
// DocumentComplete with the navigated URL. ClickError and Error are separate failure switches. A
// Navigate refused through Error leaves the location at "slide.html".
TEST(FakeWebPage, IsBusyUntilTheTestCompletesThePageAndCountsClicks) {
  TFakeWebPage page;
  std::vector<std::string> completed;
  page.Events().DocumentComplete = [&](const std::string& Url) { completed.push_back(Url); };
  page.Navigate("slide.html");
  EXPECT_TRUE(page.GetBusy());
  page.RaiseDocumentComplete();
  EXPECT_FALSE(page.GetBusy());
  EXPECT_EQ(completed, std::vector<std::string>{"slide.html"});
  page.ClickFirstFrameBody();
  page.ClickFirstFrameBody();
  EXPECT_EQ(page.Clicks, 2);
  page.ClickError = "no frame";
  EXPECT_THROW(page.ClickFirstFrameBody(), EComponentError);
  page.Error = "refused";
  EXPECT_THROW(page.Navigate("x.html"), EComponentError);
  EXPECT_EQ(page.GetLocationURL(), "slide.html");
}

}  // namespace
}  // namespace lecture
