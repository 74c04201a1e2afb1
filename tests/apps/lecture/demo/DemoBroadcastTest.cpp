/*
 * Checks a demonstration broadcast driven by a virtual scheduler: the slide shown at each moment,
 * that the configuration, live index and screen pictures it writes are read back by the viewer's
 * readers through a static HTTP server, and that a picture that cannot be written stops it and
 * reports why. Time moves only when the scheduler is advanced, so frame counts are exact.
 */
#include <gtest/gtest.h>

#include "apps/lecture/demo/DemoBroadcast.h"
#include "apps/lecture/demo/DemoSlides.h"
#include "common/platform/AtomicFile.h"
#include "common/platform/StaticHttpServer.h"
#include "common/platform/VirtualScheduler.h"
#include "live/screen/LiveTimeline.h"
#include "live/screen/Picture.h"
#include "live/screen/ScreenChannel.h"
#include "tests/live/screen/SessionTestFixture.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempDir.h"

namespace lecture {
namespace {

namespace fs = std::filesystem;
using tovik::test::SessionTest;

// Reads and decodes one written JPEG; a decode failure is reported with the path and leaves the
// returned image unset.
QImage Picture(const fs::path& path) {
  std::string bytes = ReadWholeFile(path.string());
  QImage image;
  EXPECT_TRUE(tovik::DecodeJpeg(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), image))
      << path;
  return image;
}

TEST(DemoBroadcast, TheTeacherMovesToTheNextSlideEverySixSecondsAndStartsAgain) {
  const int n = DemoSlideCount();
  struct {
    std::uint32_t Ms;
    int Slide;
  } cases[] = {{0, 0}, {5999, 0}, {6000, 1}, {6000u * 5 + 1, 5 % n}, {6000u * n, 0}, {6000u * (n + 2), 2}};
  for (const auto& c : cases) EXPECT_EQ(TDemoBroadcast::SlideAt(c.Ms), c.Slide) << c.Ms;
}

// The viewer's own readers take the configuration, the live index and the increments the
// broadcast writes, served by the server the demonstration uses.
TEST_F(SessionTest, AViewerFindsTheVideoAndFollowsTheScreenTheBroadcastWrites) {
  test::TTempDir dir;
  TVirtualScheduler scheduler;
  TDemoBroadcast broadcast(scheduler, dir.Path() / "live");
  TStaticHttpServer server(dir.Path() / "live");
  broadcast.Start("http://127.0.0.1:1/lesson.mp4", server.Url());
  // Ten seconds give 11 frames: one at 0 ms and one each second through 10000 ms, matching the
  // index times below.
  scheduler.Advance(10000);
  EXPECT_EQ(broadcast.Status().Frames, 11u);

  tovik::RLiveConfiguration config =
      tovik::LoadConfiguration(Host, server.Url() + TDemoBroadcast::ConfigName);
  ASSERT_TRUE(config.Ok);
  EXPECT_EQ(config.Media, "http://127.0.0.1:1/lesson.mp4");
  EXPECT_EQ(config.Screen, server.Url() + "screen.xml");

  tovik::LoadLiveIndex(config.Screen);
  ASSERT_EQ(tovik::test::ResourceCount(), 11u);
  {
    std::lock_guard lock(tovik::ResourceListLock);
    for (std::size_t i = 0; i < 11; ++i) {
      EXPECT_EQ(tovik::ResourceList[i].Time, i * 1000) << i;
      EXPECT_EQ(tovik::ResourceList[i].ResourceType, "SCR");
    }
  }
  // The screen changes with every picture, and the slide after six seconds.
  QImage first = Picture(dir.Path() / "live" / "resource/screen/0.jpg");
  QImage second = Picture(dir.Path() / "live" / "resource/screen/1.jpg");
  // Picture 6 falls at 6000 ms, the first frame of slide 1, while pictures 0 and 5 both belong to
  // slide 0 and share its header colour.
  QImage later = Picture(dir.Path() / "live" / "resource/screen/6.jpg");
  EXPECT_EQ(first.size(), QSize(1024, 768));
  EXPECT_NE(first, second);
  EXPECT_EQ(first.pixelColor(8, 8).name(),
            Picture(dir.Path() / "live" / "resource/screen/5.jpg").pixelColor(8, 8).name());
  const QColor header = later.pixelColor(8, 8), accent = DemoSlide(1).Accent;
  // JPEG loses some colour, so the header only has to lie within 40 of the accent in blue and red
  // together.
  EXPECT_LE(std::abs(header.blue() - accent.blue()) + std::abs(header.red() - accent.red()), 40)
      << header.name().toStdString();

  broadcast.Stop();
  // After Stop, further time writes no more frames.
  scheduler.Advance(5000);
  EXPECT_EQ(broadcast.Status().Frames, 11u);
}

TEST(DemoBroadcast, APictureThatCannotBeWrittenStopsTheBroadcastAndSaysWhy) {
  test::TTempDir dir;
  TVirtualScheduler scheduler;
  TDemoBroadcast broadcast(scheduler, dir.Path());
  std::string error;
  broadcast.OnFailed([&](const std::string& e) { error = e; });
  {
    // The 4096-byte limit holds only inside this block, so the first picture cannot be written in
    // full.
    test::TFileSizeLimit limit(4096);
    if (!limit.Set()) GTEST_SKIP() << "file size limits cannot be set here";
    broadcast.Start("http://127.0.0.1:1/lesson.mp4", "http://127.0.0.1:2/");
    scheduler.Advance(3000);
  }
  EXPECT_NE(error.find("resource/screen/0.jpg"), std::string::npos) << error;
  EXPECT_EQ(broadcast.Status().Frames, 0u);
  // A failed broadcast stays stopped and does not try again.
  scheduler.Advance(3000);
  EXPECT_EQ(broadcast.Status().Frames, 0u);
}

}  // namespace
}  // namespace lecture
