/*
 * Tests the two picture sources used for casting. EncodeJpeg is checked by decoding its output
 * with DecodeJpeg and comparing colours. ReadPictureFolder and TPictureCycle pick a folder's JPEG
 * files by their content, in name order, and hand them out in a repeating cycle;
 * ReadPictureFolder's failures come back as EFileError, whose text the test matches.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "common/platform/AtomicFile.h"
#include "live/cast/JpegEncoder.h"
#include "live/cast/PictureFolder.h"
#include "live/screen/Picture.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPictures.h"

namespace tovik {
namespace {

TEST(JpegEncoder, EncodesAPictureTheViewerDecodesToTheSameColours) {
  const QImage original = lecture::test::QuadrantsPicture(160, 120);
  for (int quality : {30, 85, 100}) {
    std::vector<std::uint8_t> jpeg = EncodeJpeg(original, quality);
    ASSERT_GT(jpeg.size(), 100u);
    EXPECT_EQ(jpeg[0], 0xFF);
    EXPECT_EQ(jpeg[1], 0xD8);
    QImage decoded;
    ASSERT_TRUE(DecodeJpeg(jpeg.data(), jpeg.size(), decoded)) << quality;
    ASSERT_EQ(decoded.size(), original.size());
    // The points are the centres of the picture's four 80 by 60 quarters, so each sample sits well
    // inside one quarter.
    for (QPoint at : {QPoint(40, 30), QPoint(120, 30), QPoint(40, 90), QPoint(120, 90)}) {
      QColor want = original.pixelColor(at), got = decoded.pixelColor(at);
      EXPECT_NEAR(got.red(), want.red(), 12) << quality << " at " << at.x() << "," << at.y();
      EXPECT_NEAR(got.green(), want.green(), 12) << quality;
      EXPECT_NEAR(got.blue(), want.blue(), 12) << quality;
    }
  }
  EXPECT_THROW(EncodeJpeg(QImage()), EJpegEncode);
  // Quality 0 and 101 both throw; 30, 85 and 100 are accepted above.
  EXPECT_THROW(EncodeJpeg(original, 0), EJpegEncode);
  EXPECT_THROW(EncodeJpeg(original, 101), EJpegEncode);
}

TEST(PictureFolder, TakesTheJpegFilesInNameOrderAndCyclesThroughThem) {
  lecture::test::TTempDir dir;
  auto jpeg = [](char c) { return std::string("\xFF\xD8\xFF\xE0", 4) + std::string(10, c); };
  dir.Write("b.jpg", jpeg('b'));
  dir.Write("a slide.JPEG", jpeg('a'));
  dir.Write("c.png", jpeg('c'));  // what it holds counts, not its name
  dir.Write("notes.txt", "not a picture");
  dir.Write("fake.jpg", "GIF89a");
  dir.Write("ff", "\xFF");
  dir.Write("sub/d.jpg", jpeg('d'));
  RPictureFolder folder = ReadPictureFolder(dir.Path(), 1000);
  EXPECT_EQ(folder.Names, (std::vector<std::string>{"a slide.JPEG", "b.jpg", "c.png"}));
  // notes.txt, fake.jpg and ff are skipped. The sub folder is neither read nor counted, and c.png
  // is taken for what it holds.
  EXPECT_EQ(folder.Skipped, 3u);
  TPictureCycle cycle(folder);
  std::string order;
  for (int i = 0; i < 7; ++i) order += static_cast<char>(cycle.Next().back());
  // Each picture ends in its letter, so the string shows the cycle wrapping after c.
  EXPECT_EQ(order, "abcabca");
  EXPECT_EQ(std::string(folder.Pictures[1].begin(), folder.Pictures[1].end()), jpeg('b'));

  struct {
    const char* Name;
    std::filesystem::path Folder;
    std::size_t MaxPicture;
    const char* Message;
  } failures[] = {
      {"too large", dir.Path(), 13, "larger (14 bytes) than one frame can carry (13 bytes)"},
      {"no pictures", dir.Path() / "none", 1000, "cannot read the folder"},
      {"only others", dir.Path() / "others", 1000, "no JPEG file in"},
  };
  // Written before the loop so the others folder exists and fails for holding no JPEG, not for
  // being unreadable.
  dir.Write("others/x.txt", "x");
  for (const auto& f : failures) {
    try {
      ReadPictureFolder(f.Folder, f.MaxPicture);
      ADD_FAILURE() << f.Name;
    } catch (const lecture::EFileError& e) {
      EXPECT_NE(std::string(e.what()).find(f.Message), std::string::npos) << f.Name << ": " << e.what();
    }
  }
}

}  // namespace
}  // namespace tovik
