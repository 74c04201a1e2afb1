/*
 * Tests the screen channel's resource list and its frame intake: the list holds 300 entries, keeps
 * each entry's fields and drops the oldest when full. It also covers how ScreenFrameReceived turns
 * a stamped frame into an entry, how show-resource events are posted to the window, and how
 * multicast progress reports time behind and lost frames. ResourceList is shared and read under
 * ResourceListLock, and CreateScreenResources(nullptr) resets it around each test.
 */
#include <gtest/gtest.h>

#include "live/screen/ScreenChannel.h"
#include "tests/live/screen/ScreenTestUtil.h"

namespace tovik {
namespace {

// Puts a 4-byte little-endian stamp before the picture bytes. For example, 0x01020304 becomes 04
// 03 02 01.
std::vector<std::uint8_t> Frame(std::uint32_t stamp, std::vector<std::uint8_t> picture) {
  const std::uint8_t head[4] = {std::uint8_t(stamp), std::uint8_t(stamp >> 8), std::uint8_t(stamp >> 16),
                                std::uint8_t(stamp >> 24)};
  picture.insert(picture.begin(), head, head + 4);
  return picture;
}

class ScreenChannelTest : public ::testing::Test {
 protected:
  // Resetting both before and after the test keeps entries from one test out of the next.
  void SetUp() override { CreateScreenResources(nullptr); }
  void TearDown() override { CreateScreenResources(nullptr); }
  std::size_t Count() {
    std::lock_guard lock(ResourceListLock);
    return ResourceList.Count();
  }
};

// With 300 entries held, adding the 301st drops entry 1. The list stays ordered oldest first, so
// [0] is entry 2.
TEST_F(ScreenChannelTest, The301stEntryPushesOutTheOldest) {
  for (std::uint32_t i = 1; i <= 301; ++i)
    AddResource("p" + std::to_string(i) + ".jpg", "", i, "", 0, nullptr);
  std::lock_guard lock(ResourceListLock);
  ASSERT_EQ(ResourceList.Count(), 300u);
  EXPECT_EQ(ResourceList[0].Time, 2u);
  EXPECT_EQ(ResourceList[0].Location, "p2.jpg");
  EXPECT_EQ(ResourceList[299].Time, 301u);
}

// An empty type becomes "SCR", and a time above the int32 range is kept whole.
TEST_F(ScreenChannelTest, EntriesKeepTheirFieldsAndDefaultToScreenPictures) {
  AddResource("a.htm", "c.htm", 4000000000u, "HTML", 0, nullptr);
  AddResource("b.jpg", "", 7, "", 0, nullptr);
  std::uint8_t bytes[] = {1, 2, 3};
  AddResource("c.jpg", "", 8, "SCR", 3, bytes);  // bytes only count for "BUFFER"
  std::lock_guard lock(ResourceListLock);
  ASSERT_EQ(ResourceList.Count(), 3u);
  EXPECT_EQ(ResourceList[0].Curl, "c.htm");
  EXPECT_EQ(ResourceList[0].Time, 4000000000u);
  EXPECT_EQ(ResourceList[0].ResourceType, "HTML");
  EXPECT_EQ(ResourceList[1].ResourceType, "SCR");
  EXPECT_TRUE(ResourceList[2].Buffer.empty());
  EXPECT_EQ(ResourceList[2].BufferSize, 0);
}

// A frame shorter than its 4-byte stamp adds nothing. In multicast mode every stamped frame
// becomes a BUFFER entry holding the bytes after the stamp. Outside multicast mode only a frame
// with nothing after the stamp is added.
TEST_F(ScreenChannelTest, FramesBecomeEntriesByTheirSize) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> frame;
    bool multicast;
    bool added;
    std::int32_t bufferSize;
  };
  const Case cases[] = {
      {"no stamp", {1, 2, 3}, true, false, 0},
      {"stamp only", Frame(0x01020304, {}), true, true, 0},
      {"stamp and picture", Frame(0x01020304, {0xff, 0xd8, 0xff, 0xe0, 9}), true, true, 5},
      {"picture outside multicast", Frame(0x01020304, {0xff, 0xd8}), false, false, 0},
      {"stamp only outside multicast", Frame(0x01020304, {}), false, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty list.
    CreateScreenResources(nullptr);
    MulticastMode = c.multicast;
    ScreenFrameReceived(c.frame.data(), std::int32_t(c.frame.size()));
    std::lock_guard lock(ResourceListLock);
    ASSERT_EQ(ResourceList.Count(), c.added ? 1u : 0u);
    if (!c.added) continue;
    TKelInfo& entry = ResourceList[0];
    EXPECT_EQ(entry.Time, 0x01020304u);
    EXPECT_EQ(entry.Location, "BUFFER");
    EXPECT_EQ(entry.ResourceType, "SCR");
    EXPECT_EQ(entry.BufferSize, c.bufferSize);
    EXPECT_EQ(entry.Buffer, std::vector<std::uint8_t>(c.frame.begin() + 4, c.frame.end()));
  }
}

// Without a window PostShowResource does nothing. With a window the events are only queued: none
// arrive until Take runs the event loop, and then both arrive.
TEST_F(ScreenChannelTest, ShowResourceIsPostedToTheScreenWindow) {
  test::EnsureCoreApp();
  test::TPostCounter window;
  PostShowResource();  // no window yet: nothing to post to
  CreateScreenResources(&window);
  PostShowResource();
  PostShowResource();
  EXPECT_EQ(window.Posted, 0);  // posted, not sent
  EXPECT_EQ(window.Take(), 2);
  CreateScreenResources(nullptr);
}

// Behind is the silence beyond the frames' own pace: frames at 1000 and 1500 give a pace of 500,
// so at 6500 the result is 5000 - 500 = 4500. Lost counts skipped identifiers: 13 after 2 gives
// 10. An identifier far below the last one starts a new stream, not a loss.
TEST(MulticastProgress, SilenceBeyondTheCastsPaceIsTimeBehindAndGapsInIdentifiersAreLostFrames) {
  struct RStep {
    std::uint32_t Id;  // 0: no frame, only the question at Tick
    std::uint32_t Tick;
    std::uint32_t BehindMs;
    std::int32_t Lost;
  };
  struct {
    const char* Name;
    std::vector<RStep> Steps;
  } cases[] = {
      {"frames at 2 a second keep it live",
       {{1, 1000, 0, 0}, {2, 1500, 0, 0}, {0, 1900, 0, 0}, {3, 2000, 0, 0}, {0, 2500, 0, 0}}},
      {"5 s without datagrams, then the next whole frame",
       {{1, 1000, 0, 0}, {2, 1500, 0, 0}, {0, 6500, 4500, 0}, {13, 7000, 0, 10}, {0, 7100, 0, 10}}},
      {"a late frame is not lost", {{1, 0, 0, 0}, {3, 100, 0, 1}, {2, 120, 20, 0}}},
      {"a sender that starts again is a new stream", {{900000, 0, 0, 0}, {1, 100, 0, 0}, {2, 200, 0, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case starts the progress count anew.
    StartMulticastProgress();
    for (const RStep& step : c.Steps) {
      if (step.Id != 0) NoteMulticastFrame(step.Id, step.Tick);
      std::uint32_t behind = 99;
      std::int32_t lost = -1;
      ASSERT_TRUE(MulticastProgress(step.Tick, behind, lost));
      EXPECT_EQ(behind, step.BehindMs) << "at " << step.Tick;
      EXPECT_EQ(lost, step.Lost) << "at " << step.Tick;
    }
  }
  // Once stopped, MulticastProgress answers false.
  StopMulticastProgress();
  std::uint32_t behind = 0;
  std::int32_t lost = 0;
  EXPECT_FALSE(MulticastProgress(0, behind, lost));
}

}  // namespace
}  // namespace tovik
