// A live session whose screen channel is a multicast group, end to end over a real socket.
#include <gtest/gtest.h>

#include "common/platform/MulticastSender.h"
#include "live/intake/FrameSplitter.h"
#include "tests/live/screen/PictureFiles.h"
#include "tests/live/screen/SessionTestFixture.h"
#include "tests/support/PrivateNetwork.h"
#include "tests/support/TempDir.h"

namespace tovik {
namespace {

using test::SessionTest;

constexpr const char* kGroup = "239.255.31.7";
constexpr uint16_t kPort = 46231;

// Sends one screen frame: the stamp, then a JPEG of one colour.
void SendFrame(lecture::TMulticastSender& sender, uint32_t id, uint32_t stamp, QColor colour) {
  std::vector<uint8_t> frame = {uint8_t(stamp), uint8_t(stamp >> 8), uint8_t(stamp >> 16),
                                uint8_t(stamp >> 24)};
  std::vector<uint8_t> jpeg = test::EncodeJpeg(test::MakeImage(64, 48, colour));
  frame.insert(frame.end(), jpeg.begin(), jpeg.end());
  for (auto& d : SplitFrame(frame.data(), frame.size(), id, 1000)) sender.Send(d.data(), d.size());
}

// A configuration whose screen channel is the test's multicast group.
std::string WriteMulticastConfiguration(lecture::test::TTempDir& dir) {
  return dir
      .Write("LivingBr.xml", std::string("<l><i a0='' a1='' a2='' a3='' a4='v.wmv' a5='' a6='") + kGroup +
                                 ":" + std::to_string(kPort) + "'/></l>")
      .string();
}

QColor Shown() {
  std::lock_guard lock(PictureLock);
  return ScreenPicture.isNull() ? QColor() : ScreenPicture.pixelColor(32, 24);
}

TEST_F(SessionTest, LiveMulticastSessionShowsFramesByTheTimeClockAndStopsCleanly) {
  LECTURE_REQUIRE_PRIVATE_NETWORK();
  lecture::test::TTempDir dir;
  Host.LivingBr = WriteMulticastConfiguration(dir);
  Host.ModeValue = 1;
  lecture::TMulticastSender sender(kGroup, kPort);

  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE("start " + std::to_string(round));
    StartSession(Host);
    ASSERT_EQ(SessionState, ssLive);
    ASSERT_NE(MulticastClient, nullptr);
    EXPECT_TRUE(MulticastClient->Active());
    EXPECT_TRUE(MulticastMode);
    ASSERT_NE(ScreenFrontEnd, nullptr);

    SendFrame(sender, 1, 1000, Qt::red);
    SendFrame(sender, 2, 2000, Qt::green);
    SendFrame(sender, 3, 3000, Qt::blue);
    ASSERT_TRUE(test::WaitUntil([] { return test::ResourceCount() == 3; }));

    // The media clock says 2.5 s: the green frame is the newest one due.
    PlayerScriptCommand(Host, "TIME", "2500");
    int before = Host.Redraws();
    Host.Clock.Advance(100);
    EXPECT_EQ(CurrentResourceTime, 2000u);
    EXPECT_EQ(Host.Redraws(), before + 1);
    EXPECT_TRUE(test::Near(Shown(), Qt::green));
    Host.Clock.Advance(500);
    EXPECT_EQ(CurrentResourceTime, 3000u);
    EXPECT_TRUE(test::Near(Shown(), Qt::blue));
    EXPECT_EQ(Host.Redraws(), before + 2);  // the blue frame once, not at every tick

    StopLive(Host);
    EXPECT_EQ(MulticastClient, nullptr);
    EXPECT_EQ(ScreenFrontEnd, nullptr);
    EXPECT_EQ(test::ResourceCount(), 0u);
    EXPECT_EQ(SessionState, ssStopped);
    Host.Clock.Advance(1000);
    EXPECT_FALSE(Host.TimerKel().Enabled());
  }
}

TEST_F(SessionTest, AFrameThatArrivesIsShownWithoutWaitingForTheTimerButOnlyWhenDue) {
  LECTURE_REQUIRE_PRIVATE_NETWORK();
  lecture::test::TTempDir dir;
  Host.LivingBr = WriteMulticastConfiguration(dir);
  Host.ModeValue = 1;
  lecture::TMulticastSender sender(kGroup, kPort);
  StartSession(Host);
  ASSERT_EQ(SessionState, ssLive);
  PlayerScriptCommand(Host, "TIME", "1500");
  const std::uint64_t start = Host.Clock.Elapsed();
  auto shownAfterMessages = [this](QColor colour) {
    return test::WaitUntil([&] {
      Host.Clock.ProcessMessages();  // posted messages only: the clock does not move
      return test::Near(Shown(), colour);
    });
  };

  SendFrame(sender, 1, 1000, Qt::red);
  EXPECT_TRUE(shownAfterMessages(Qt::red));
  SendFrame(sender, 2, 1400, Qt::green);
  EXPECT_TRUE(shownAfterMessages(Qt::green));
  EXPECT_EQ(Host.Clock.Elapsed(), start);  // no timer step ran

  // A frame stamped after the media clock waits for its time, woken or not.
  SendFrame(sender, 3, 1700, Qt::blue);
  ASSERT_TRUE(test::WaitUntil([] { return test::ResourceCount() == 3; }));
  Host.Clock.ProcessMessages();
  EXPECT_TRUE(test::Near(Shown(), Qt::green));
  Host.Clock.Advance(300);
  EXPECT_TRUE(test::Near(Shown(), Qt::blue));
  StopLive(Host);
}

}  // namespace
}  // namespace tovik
