/*
 * Tests session start and stop against the fixture's fake Host, which records each step in Log,
 * the message boxes it shows, its player count, its play state, and a clock that drives the
 * TimerKel timer. The tests cover which configuration attributes become the media and screen
 * addresses, the message shown for each unusable configuration, live starts with and without a
 * screen channel, on-demand sessions, the order of the stop steps, and when the timer stays on.
 * Session globals such as SessionState and MediaAddress are read straight after each call.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "live/screen/ScreenChannel.h"
#include "tests/live/screen/SessionTestFixture.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestHttpServer.h"

namespace tovik {
namespace {

using test::RMessage;
using test::SessionTest;

// UrlDirectory keeps everything up to the last '/' before the final part. A trailing slash
// therefore drops the last folder, and a name with no folder before it gives "".
TEST(UrlDirectory, KeepsTheAddressUpToItsLastFolder) {
  struct {
    const char* In;
    const char* Out;
  } cases[] = {
      {"http://host/live/index.xml", "http://host/live/"},
      {"http://host/live/", "http://host/"},
      {"index.xml", ""},
      {"/", ""},
      {"", ""},
      {"a/b", "a/"},
  };
  for (const auto& c : cases) EXPECT_EQ(UrlDirectory(c.In), c.Out) << c.In;
}

// The first element carries a0 .. a6; which of them are the media and the screen address depends on
// how the document's address ends.
std::string Configuration(int attributes = 7) {
  // Attribute ai holds the value "vi", so each expected value shows which attribute was used.
  std::string item = "<item";
  for (int i = 0; i < attributes; ++i) item += " a" + std::to_string(i) + "=\"v" + std::to_string(i) + "\"";
  return "<?xml version=\"1.0\"?>\n<living>\n  " + item + "/>\n</living>\n";
}

TEST_F(SessionTest, ConfigurationAttributesByTheEndingOfItsAddress) {
  lecture::test::TTestHttpServer server;
  server.SetBody("/live/LivingBr.xml", Configuration());
  server.SetBody("/live/config.asp", Configuration());
  lecture::test::TTempDir dir;
  std::string file = dir.Write("LivingBr.xml", Configuration()).string();
  std::string other = dir.Write("LivingBr.txt", Configuration()).string();

  struct {
    std::string Address;
    std::string Media, Screen;
  } cases[] = {
      {server.Url("/live/LivingBr.xml"), "v4", "v6"},
      {server.Url("/live/config.asp?room=1"), "v3", "v5"},
      {file, "v4", "v6"},
      {other, "", ""},
  };
  for (const auto& c : cases) {
    RLiveConfiguration config = LoadConfiguration(Host, c.Address);
    EXPECT_TRUE(config.Ok) << c.Address;
    EXPECT_EQ(config.Media, c.Media) << c.Address;
    EXPECT_EQ(config.Screen, c.Screen) << c.Address;
  }
  EXPECT_TRUE(Host.Messages.empty());
}

// ModeValue 0 is media only. The configured a4 overwrites the MediaAddress that was set before,
// and Log records the steps in order.
TEST_F(SessionTest, LiveStartTakesTheAddressesOfTheConfiguration) {
  lecture::test::TTempDir dir;
  Host.LivingBr = dir.Write("LivingBr.xml", Configuration()).string();
  MediaAddress = "written by the host";
  Host.ModeValue = 0;  // media only
  StartSession(Host);
  EXPECT_EQ(SessionState, ssLive);
  EXPECT_EQ(MediaAddress, "v4");
  EXPECT_EQ(ScreenAddress, "v6");
  EXPECT_EQ(ActivePlayer, "Media");
  std::vector<std::string> expected = {"volume",         "index hidden",  "bars off", "pause off", "flip on",
                                       "release player", "create player", "open v4",  "video only"};
  EXPECT_EQ(Host.Log, expected);
  EXPECT_FALSE(Host.TimerKel().Enabled());  // media only: no screen channel, no live step
  EXPECT_EQ(MulticastClient, nullptr);
  EXPECT_EQ(LoadIncThread, nullptr);
}

TEST_F(SessionTest, ScreenOnlyStartOpensNoPlayerAndRunsTheLiveStep) {
  lecture::test::TTempDir dir;
  // A port that is not a number opens no client: the session shows no screen but runs.
  Host.LivingBr =
      dir.Write("LivingBr.xml", "<l><i a0='' a1='' a2='' a3='' a4='m.wmv' a5='' a6='239.1.2.3:x'/></l>")
          .string();
  Host.ModeValue = 1;
  StartSession(Host);
  EXPECT_EQ(SessionState, ssLive);
  EXPECT_EQ(Host.Players, 0);
  EXPECT_TRUE(Host.Logged("release player"));
  EXPECT_FALSE(Host.Logged("create player"));
  EXPECT_TRUE(Host.Logged("screen only"));
  EXPECT_TRUE(Host.TimerKel().Enabled());
  EXPECT_TRUE(MulticastMode);
  EXPECT_EQ(MulticastClient, nullptr);
}

// Each failure must show exactly one box, whose title is "infomation", report the same text
// through why, and leave the session stopped with no player, no pause step and no timer.
TEST_F(SessionTest, EachUnusableConfigurationShowsItsBoxAndStartsNothing) {
  lecture::test::TTestHttpServer server;
  server.SetAnswer("/gone/LivingBr.xml", lecture::test::RHttpAnswer{404, "no"});
  lecture::test::TTempDir dir;
  struct {
    std::string Address;
    const char* Message;
  } cases[] = {
      {server.Url("/gone/LivingBr.xml"), kConfigHttpFailed},
      {(dir.Path() / "missing.xml").string(), kConfigFileFailed},
      {dir.Write("bad.xml", "<living><item a0='1'</living>").string(), kConfigNotXml},
      {dir.Write("binary.xml", std::string("\0\1\2\3", 4)).string(), kConfigNotXml},
      {dir.Write("empty.xml", "<living/>").string(), kConfigEmpty},
      // Not files: reading them would block the UI thread or never end.
      {(dir.Path() / "fifo.xml").string(), kConfigFileFailed},
      {"/dev/zero", kConfigFileFailed},
      {dir.Path().string(), kConfigFileFailed},
  };
  // The FIFO must exist before the loop reaches its case, so that the failure comes from its being
  // a FIFO and not from its absence.
  ASSERT_EQ(::mkfifo((dir.Path() / "fifo.xml").c_str(), 0600), 0);
  for (const auto& c : cases) {
    Host.Messages.clear();
    Host.Log.clear();
    Host.LivingBr = c.Address;
    std::string why;
    EXPECT_FALSE(StartSession(Host, &why)) << c.Address;
    EXPECT_EQ(why, c.Message);
    ASSERT_EQ(Host.Messages.size(), 1u) << c.Address;
    EXPECT_EQ(Host.Messages[0], (RMessage{c.Message, "infomation"}));
    EXPECT_EQ(SessionState, ssStopped);
    EXPECT_EQ(Host.Players, 0);
    EXPECT_FALSE(Host.Logged("pause off"));
    EXPECT_FALSE(Host.TimerKel().Enabled());
  }
}

// An element with too few attributes for its address throws ESessionError: 6 attributes lack a6
// for .xml, and 5 lack a5 for .asp. It throws before any address or state changes and before any
// box is shown.
TEST_F(SessionTest, AShortConfigurationElementFailsTheStartAndChangesNothing) {
  lecture::test::TTempDir dir;
  MediaAddress = "kept";
  for (auto name : {"LivingBr.xml", "living.asp"}) {
    Host.LivingBr = dir.Write(name, Configuration(std::string(name).ends_with("xml") ? 6 : 5)).string();
    EXPECT_THROW(StartSession(Host), ESessionError) << name;
    EXPECT_EQ(SessionState, ssStopped);
    EXPECT_EQ(MediaAddress, "kept");
    EXPECT_TRUE(Host.Messages.empty());
  }
  // A first child that is text, not an element, has no attributes at all.
  Host.LivingBr = dir.Write("text.xml", "<living>hello<item/></living>").string();
  EXPECT_THROW(StartSession(Host), ESessionError);
}

// A .rm media file selects the Real player and then throws. No multicast client is made and the
// timer stays off.
TEST_F(SessionTest, RealPlayerMediaFailsTheStartBeforeAnyScreenChannel) {
  lecture::test::TTempDir dir;
  Host.LivingBr =
      dir.Write("LivingBr.xml", "<l><i a0='' a1='' a2='' a3='' a4='talk.rm' a5='' a6='239.1.2.3:5000'/></l>")
          .string();
  EXPECT_THROW(StartSession(Host), ESessionError);
  EXPECT_EQ(ActivePlayer, "Real");
  EXPECT_EQ(MulticastClient, nullptr);
  EXPECT_FALSE(Host.TimerKel().Enabled());
}

// Stopping clears the resources and the front end, sets SessionStopping and resets Play, and Log
// shows the steps in their order.
TEST_F(SessionTest, StopLiveEndsTheSessionInOrder) {
  lecture::test::TTempDir dir;
  Host.LivingBr = dir.Write("LivingBr.xml", Configuration()).string();
  Host.ModeValue = 0;
  StartSession(Host);
  AddResource("a.jpg", "", 1, "SCR", 0, nullptr);
  Host.Play = 2;
  Host.Log.clear();
  StopSession(Host, 0);
  EXPECT_EQ(SessionState, ssStopped);
  EXPECT_TRUE(SessionStopping);
  EXPECT_EQ(ActivePlayer, "");
  EXPECT_EQ(Host.Play, 0);
  EXPECT_EQ(test::ResourceCount(), 0u);
  EXPECT_EQ(ScreenFrontEnd, nullptr);
  std::vector<std::string> expected = {"navigate about:blank", "stop player", "flash browser", "flip off"};
  EXPECT_EQ(Host.Log, expected);

  // The next start makes fresh resources and a fresh player.
  Host.Log.clear();
  StartSession(Host);
  EXPECT_NE(ScreenFrontEnd, nullptr);
  EXPECT_FALSE(SessionStopping);
  EXPECT_EQ(Host.Players, 1);
  EXPECT_EQ(SessionState, ssLive);
}

TEST_F(SessionTest, OnDemandStartAndStop) {
  // BroadCast 1 makes an on-demand session from the addresses already set. BaseUrl is the screen
  // address's directory.
  Host.BroadCast = 1;
  MediaAddress = "http://host/talk.wmv";
  ScreenAddress = "http://host/course/index.xml";
  StartSession(Host);
  EXPECT_EQ(SessionState, ssOnDemand);
  EXPECT_EQ(ActivePlayer, "Media");
  EXPECT_EQ(BaseUrl.Get(), "http://host/course/");
  EXPECT_TRUE(Host.TimerKel().Enabled());
  std::vector<std::string> expected = {"volume",
                                       "index hidden",
                                       "volume both",
                                       "knobs on",
                                       "flip on",
                                       "create player",
                                       "open http://host/talk.wmv",
                                       "seek"};
  EXPECT_EQ(Host.Log, expected);

  Host.Log.clear();
  StopSession(Host, 1);
  EXPECT_EQ(SessionState, ssStopped);
  EXPECT_FALSE(Host.TimerKel().Enabled());
  expected = {"navigate about:blank", "knobs off",     "stop player", "release player",
              "clear index",          "flash browser", "flip off"};
  EXPECT_EQ(Host.Log, expected);
}

// After 100 ms on the clock, the timer stays on only for a live session that is not stopping, or
// for an on-demand session with Play 2 or 3.
TEST_F(SessionTest, TimerKelFollowsTheSessionState) {
  lecture::ITimer& timer = Host.TimerKel();
  struct {
    int32_t State;
    int32_t Play;
    bool Stopping;
    bool On;
  } cases[] = {
      {ssLive, 0, false, true},     {ssLive, 0, true, false},      {ssOnDemand, 2, false, true},
      {ssOnDemand, 3, false, true}, {ssOnDemand, 1, false, false}, {ssStopped, 2, false, false},
  };
  for (const auto& c : cases) {
    SessionState = c.State;
    SessionStopping = c.Stopping;
    Host.Play = c.Play;
    timer.SetEnabled(true);
    Host.Clock.Advance(100);
    EXPECT_EQ(timer.Enabled(), c.On) << c.State << " " << c.Play << " " << c.Stopping;
  }
  // Leaves the session stopped for the tests that follow.
  SessionState = ssStopped;
}

}  // namespace
}  // namespace tovik
