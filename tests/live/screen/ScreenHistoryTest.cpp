#include <gtest/gtest.h>

#include <QColor>
#include <filesystem>

#include "live/screen/ScreenHistory.h"
#include "tests/support/TempDir.h"

namespace tovik {
namespace {

namespace fs = std::filesystem;

// Picture n of a cast: one colour that tells it from its neighbours, even after JPEG.
QColor ColourOf(int n) {
  return QColor::fromHsv((n * 47) % 360, 255, 40 + (n % 4) * 60);
}

QImage PictureNumber(int n, int width = 160, int height = 120) {
  QImage picture(width, height, QImage::Format_RGB32);
  picture.fill(ColourOf(n));
  return picture;
}

// Whether picture is picture n of the cast (within what JPEG changes of a flat colour).
bool IsPicture(const QImage& picture, int n) {
  if (picture.isNull()) return false;
  const QColor got = picture.pixelColor(picture.width() / 2, picture.height() / 2), want = ColourOf(n);
  return std::abs(got.red() - want.red()) < 24 && std::abs(got.green() - want.green()) < 24 &&
         std::abs(got.blue() - want.blue()) < 24;
}

std::size_t FilesIn(const std::string& folder) {
  std::size_t count = 0;
  for ([[maybe_unused]] auto& entry : fs::directory_iterator(folder)) ++count;
  return count;
}

TEST(ScreenHistoryTest, ALongCastStaysWithinItsBoundsAndLooksBackAtWhatShowed) {
  lecture::test::TTempDir cache;
  const std::int64_t picture = PictureNumber(0).sizeInBytes();
  RHistoryLimits limits;
  limits.KeepMs = 2 * 60 * 1000;
  limits.MinGapMs = 200;
  limits.MemoryBytes = 20 * picture;
  limits.DiskBytes = 8 << 20;
  std::string folder;
  {
    TScreenHistory history(limits, cache.Path().string());
    folder = history.Folder();
    ASSERT_FALSE(folder.empty());
    ASSERT_EQ(folder.rfind(cache.Path().string(), 0), 0u);
    // Ten minutes at 10 frames a second, each frame a new picture.
    const int frames = 10 * 60 * 10;
    std::int64_t mostMemory = 0, mostDisk = 0;
    for (int n = 0; n < frames; ++n) {
      history.Record(PictureNumber(n), std::uint32_t(n * 100));
      mostMemory = std::max(mostMemory, history.MemoryBytes());
      mostDisk = std::max(mostDisk, history.DiskBytes());
    }
    const std::uint32_t now = (frames - 1) * 100;
    EXPECT_LE(mostMemory, limits.MemoryBytes);
    EXPECT_LE(mostDisk, limits.DiskBytes);
    // One picture every MinGapMs over the kept span, and the one before it.
    EXPECT_LE(history.Count(), limits.KeepMs / limits.MinGapMs + 1);
    EXPECT_GE(history.SpanAt(now), limits.KeepMs - limits.MinGapMs);
    EXPECT_LE(history.SpanAt(now), limits.KeepMs + limits.MinGapMs);
    EXPECT_EQ(FilesIn(folder), history.Count() - std::size_t(history.MemoryBytes() / picture));

    // The newest is in memory; 30 s and 90 s back come from disk. A picture kept stood for the
    // ones that came within MinGapMs after it, so it is the newest of those.
    EXPECT_TRUE(IsPicture(history.PictureAt(now), frames - 1));
    for (int back : {30, 90}) {
      const int shown = frames - 1 - back * 10;
      const QImage old = history.PictureAt(now - back * 1000);
      EXPECT_TRUE(IsPicture(old, shown) || IsPicture(old, shown - 1)) << back << " s back";
    }
    // Before the oldest kept, the oldest.
    EXPECT_FALSE(history.PictureAt(0).isNull());
  }
  EXPECT_FALSE(fs::exists(folder)) << "the history's folder outlived it";
}

TEST(ScreenHistoryTest, TheSamePictureShownAgainIsNotKeptTwice) {
  lecture::test::TTempDir cache;
  TScreenHistory history({}, cache.Path().string());
  const QImage one = PictureNumber(1);
  history.Record(one, 0);
  history.Record(one, 1000);
  EXPECT_EQ(history.Count(), 1u);
  history.Record(PictureNumber(2), 2000);
  EXPECT_EQ(history.Count(), 2u);
  EXPECT_TRUE(IsPicture(history.PictureAt(1999), 1));
  EXPECT_TRUE(IsPicture(history.PictureAt(5000), 2));
  history.Record(QImage(), 3000);
  EXPECT_EQ(history.Count(), 2u);
}

TEST(ScreenHistoryTest, WithoutAFolderOlderPicturesAreDroppedRatherThanKeptInMemory) {
  lecture::test::TTempDir cache;
  const std::string blocked = (cache.Path() / "file").string();
  cache.Write("file", "not a folder");
  RHistoryLimits limits;
  limits.MemoryBytes = 3 * PictureNumber(0).sizeInBytes();
  TScreenHistory history(limits, blocked);
  EXPECT_TRUE(history.Folder().empty());
  for (int n = 0; n < 50; ++n) history.Record(PictureNumber(n), std::uint32_t(n * 1000));
  EXPECT_LE(history.MemoryBytes(), limits.MemoryBytes);
  EXPECT_EQ(history.DiskBytes(), 0);
  EXPECT_TRUE(IsPicture(history.PictureAt(49000), 49));
}

TEST(ScreenHistoryTest, ADiskBoundDropsTheOldestFiles) {
  lecture::test::TTempDir cache;
  RHistoryLimits limits;
  limits.MemoryBytes = 1;  // all but the newest go to disk
  limits.DiskBytes = 20000;
  TScreenHistory history(limits, cache.Path().string());
  for (int n = 0; n < 200; ++n) history.Record(PictureNumber(n, 320, 240), std::uint32_t(n * 1000));
  EXPECT_LE(history.DiskBytes(), limits.DiskBytes);
  EXPECT_GT(history.DiskBytes(), 0);
  EXPECT_LT(history.Count(), 200u);
  EXPECT_EQ(FilesIn(history.Folder()), history.Count() - 1);
  EXPECT_TRUE(IsPicture(history.PictureAt(199000), 199));
  EXPECT_TRUE(IsPicture(history.PictureAt(198000), 198));
}

}  // namespace
}  // namespace tovik
