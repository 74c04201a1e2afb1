/*
 * Tests the screen picture decoder: ReadScreenPicture for each file form, the rejection of broken
 * files, ReadOverlay's result flags, the form chosen from a file name, scaled JPEG decoding, and
 * the reuse of earlier pictures. The tests build their inputs from helpers that encode, compress
 * and wrap images in overlay records, so the expected pixels are known. DecodePicture writes the
 * shared ScreenPicture, and every test that reads ScreenPicture first takes PictureLock.
 */
#include <gtest/gtest.h>

#include "live/screen/Picture.h"
#include "live/screen/global.h"
#include "tests/live/screen/PictureFiles.h"

namespace tovik {
namespace {

using namespace tovik::test;

// Four colours that the tests tell apart with Near, which allows for JPEG's loss.
const QColor kBlue(30, 60, 200), kYellow(240, 220, 40), kGreen(20, 200, 60), kRed(220, 30, 30);

// A 64x48 JPEG. The checks below expect yellow at (2, 2) and blue at (20, 40) in it.
TPictureBytes BluePicture() {
  return EncodeJpeg(MakeImage(64, 48, kBlue, kYellow));
}

// A JPEG whose frame header claims other dimensions than its data holds.
TPictureBytes WithClaimedSize(TPictureBytes jpeg, std::uint16_t width, std::uint16_t height) {
  // Looks for a SOF0 (0xc0, baseline) or SOF2 (0xc2, progressive) frame marker. The bound keeps
  // index i + 8 inside the data. After the marker come a two-byte length and a one-byte precision,
  // then the height and the width, each big-endian. For example, 60000 is written as 0xea, 0x60.
  for (std::size_t i = 0; i + 9 < jpeg.size(); ++i)
    if (jpeg[i] == 0xff && (jpeg[i + 1] == 0xc0 || jpeg[i + 1] == 0xc2)) {
      jpeg[i + 5] = std::uint8_t(height >> 8), jpeg[i + 6] = std::uint8_t(height);
      jpeg[i + 7] = std::uint8_t(width >> 8), jpeg[i + 8] = std::uint8_t(width);
      // Only the first frame header found is changed.
      break;
    }
  return jpeg;
}

// Each form must give the 64x48 base picture. Where a record carries an image, that image is drawn
// at its own X and Y: one pixel inside it has its colour, and two pixels up and to the left it is
// still blue.
TEST(PictureTest, EachFormDecodesToThePictureInside) {
  TPictureBytes blue = BluePicture();
  TPictureBytes greenPng = EncodePng(MakeImage(10, 6, kGreen, kGreen));
  TPictureBytes redJpeg = EncodeJpeg(MakeImage(16, 16, kRed, kRed));
  struct Case {
    const char* name;
    TPictureBytes file;
    TPictureForm form;
    QPoint overlayAt;  // (-1, -1): no overlay expected
    QColor overlayColour;
  };
  // A record of length 0 holds no image, so the base picture is shown unchanged.
  const Case cases[] = {
      {"plain", blue, TPictureForm::Plain, {-1, -1}, {}},
      {"plain progressive",
       EncodeJpeg(MakeImage(64, 48, kBlue, kYellow), 90, true),
       TPictureForm::Plain,
       {-1, -1},
       {}},
      {"compressed", CompressedPicture(blue), TPictureForm::Compressed, {-1, -1}, {}},
      {"overlay record without image",
       OverlayPicture(TPictureBytes{0, 0, 0, 0}, blue),
       TPictureForm::Overlay,
       {-1, -1},
       {}},
      {"PNG overlay",
       OverlayPicture(OverlayRecord(30, 20, greenPng), blue),
       TPictureForm::Overlay,
       {30, 20},
       kGreen},
      {"JPEG overlay",
       OverlayPicture(OverlayRecord(40, 8, redJpeg), blue),
       TPictureForm::Overlay,
       {40, 8},
       kRed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QImage picture;
    ASSERT_TRUE(ReadScreenPicture(c.file, c.form, picture));
    ASSERT_EQ(picture.size(), QSize(64, 48));
    EXPECT_TRUE(Near(picture.pixelColor(2, 2), kYellow));
    EXPECT_TRUE(Near(picture.pixelColor(20, 40), kBlue));
    if (c.overlayAt.x() >= 0) {
      EXPECT_TRUE(Near(picture.pixelColor(c.overlayAt + QPoint(1, 1)), c.overlayColour));
      EXPECT_TRUE(Near(picture.pixelColor(c.overlayAt - QPoint(2, 2)), kBlue));
    } else {
      // (31, 21) lies where the PNG overlay case draws green, so this proves that no overlay was
      // drawn.
      EXPECT_TRUE(Near(picture.pixelColor(31, 21), kBlue));
    }
  }
}

// Every broken input must make ReadScreenPicture fail, leave the caller's image as it was, and
// leave the shared ScreenPicture untouched.
TEST(PictureTest, BadFilesAreDroppedWholeAndLeaveTheShownPictureAlone) {
  TPictureBytes blue = BluePicture();
  TPictureBytes packed = CompressedPicture(blue);
  TPictureBytes damaged = packed;
  // Flips bytes 10 to 39 of the packed data with 0x5a. The bound on the size keeps a short file
  // from being overrun.
  for (std::size_t i = 10; i < 40 && i < damaged.size(); ++i) damaged[i] ^= 0x5a;
  // 40 bytes that open like a JPEG (0xff 0xd8 0xff) but hold only 0x42 after that.
  TPictureBytes garbageImage(40, 0x42);
  garbageImage[0] = 0xff, garbageImage[1] = 0xd8, garbageImage[2] = 0xff;
  TPictureBytes pastTheData;
  // The first word is an overlay record length of 5000, but only 100 bytes follow in the case
  // below.
  PutInt32(pastTheData, 5000);
  PutInt32(pastTheData, 1);
  PutInt32(pastTheData, 1);
  struct Case {
    const char* name;
    TPictureBytes file;
    TPictureForm form;
  };
  const Case cases[] = {
      {"empty", {}, TPictureForm::Plain},
      {"not a JPEG", TPictureBytes(500, 0x33), TPictureForm::Plain},
      {"truncated JPEG", Truncated(blue, blue.size() / 2), TPictureForm::Plain},
      {"JPEG without its end", Truncated(blue, blue.size() - 2), TPictureForm::Plain},
      {"JPEG claiming 60000 x 60000", WithClaimedSize(blue, 60000, 60000), TPictureForm::Plain},
      {"damaged zlib data", damaged, TPictureForm::Compressed},
      {"zlib data shorter than its length",
       Compress(Concat({Skipped(), blue}), std::int64_t(blue.size()) + 100), TPictureForm::Compressed},
      {"zlib data cut short", Truncated(packed, packed.size() / 2), TPictureForm::Compressed},
      {"length of 2 GB", Compress(Concat({Skipped(), blue}), 0x7fffffff), TPictureForm::Compressed},
      {"length beyond deflate's ratio", Compress(Concat({Skipped(), blue}), 1032 * 20 + 1),
       TPictureForm::Compressed},
      {"negative length", Compress(Concat({Skipped(), blue}), -5), TPictureForm::Compressed},
      {"only the skipped bytes", Compress(Skipped()), TPictureForm::Compressed},
      {"length word only", TPictureBytes{0, 1, 0, 0}, TPictureForm::Compressed},
      {"overlay record of 1 byte", OverlayPicture(TPictureBytes{1, 0, 0, 0}, blue), TPictureForm::Overlay},
      {"overlay record of 12 bytes",
       OverlayPicture(Concat({TPictureBytes{12, 0, 0, 0}, TPictureBytes(8, 0)}), blue),
       TPictureForm::Overlay},
      {"overlay record past the data", Compress(Concat({Skipped(), pastTheData, TPictureBytes(100, 7)})),
       TPictureForm::Overlay},
      {"overlay image that does not decode", OverlayPicture(OverlayRecord(0, 0, garbageImage), blue),
       TPictureForm::Overlay},
      {"overlay image with no picture after it",
       Compress(Concat({Skipped(), OverlayRecord(0, 0, EncodePng(MakeImage(4, 4, kRed)))})),
       TPictureForm::Overlay},
  };
  // A 5x5 green picture serves as the marker that must survive every case.
  QImage shown = MakeImage(5, 5, kGreen);
  {
    std::lock_guard lock(PictureLock);
    ScreenPicture = shown;
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QImage picture = shown;
    EXPECT_FALSE(ReadScreenPicture(c.file, c.form, picture));
    EXPECT_EQ(picture, shown);
    // The viewer's own path: unpack, then decode into the shared picture.
    TPictureBytes bytes = c.file;
    std::size_t offset = 0;
    ROverlay overlay;
    // When unpacking already fails, DecodePicture is never reached. In either case ScreenPicture
    // must still be the marker afterwards.
    if (UnpackPicture(bytes, c.form, offset, overlay)) {
      EXPECT_FALSE(DecodePicture(bytes.data() + offset, bytes.size() - offset, &overlay));
    }
    std::lock_guard lock(PictureLock);
    EXPECT_EQ(ScreenPicture, shown);
  }
}

// With no overlay, a good JPEG replaces ScreenPicture with its own size and pixels.
TEST(PictureTest, DecodePictureReplacesTheShownPicture) {
  TPictureBytes blue = BluePicture();
  ASSERT_TRUE(DecodePicture(blue.data(), blue.size()));
  std::lock_guard lock(PictureLock);
  EXPECT_EQ(ScreenPicture.size(), QSize(64, 48));
  EXPECT_TRUE(Near(ScreenPicture.pixelColor(30, 30), kBlue));
}

// ReadOverlay returns -1 for a malformed record. Otherwise it returns 0 when nothing is there at
// all, 1 for an image with nothing after it, and 3 whenever bytes follow the record. It consumes 4
// bytes for an empty record and 12 plus the image size for a record with an image.
TEST(PictureTest, OverlayFlagsTellWhatTheRecordHolds) {
  TPictureBytes png = EncodePng(MakeImage(4, 4, kRed));
  struct Case {
    const char* name;
    TPictureBytes data;
    int flags;
    std::size_t consumed;
    bool image;
  };
  const Case cases[] = {
      {"empty record, nothing after", {0, 0, 0, 0}, 0, 4, false},
      {"empty record, picture after", {0, 0, 0, 0, 0xff, 0xd8}, 3, 4, false},
      {"image, nothing after", OverlayRecord(3, 4, png), 1, 12 + png.size(), true},
      {"image, picture after", Concat({OverlayRecord(3, 4, png), TPictureBytes{0xff}}), 3, 12 + png.size(),
       true},
      {"length 7", {7, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}, -1, 0, false},
      {"length past the data", Truncated(OverlayRecord(3, 4, png), 20), -1, 0, false},
      {"no length", {0, 0}, -1, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Preset to 99 so that a value left unset is caught. It is checked only when the call
    // succeeds.
    std::size_t consumed = 99;
    ROverlay overlay;
    EXPECT_EQ(ReadOverlay(c.data.data(), c.data.size(), consumed, overlay), c.flags);
    if (c.flags < 0) continue;
    EXPECT_EQ(consumed, c.consumed);
    EXPECT_EQ(!overlay.Graphic.isNull(), c.image);
    if (c.image) {
      EXPECT_EQ(QPoint(overlay.X, overlay.Y), QPoint(3, 4));
    }
  }
}

// The extension decides the form: .jpg is Plain, .ghj is Compressed and .ghc is Overlay.
TEST(PictureTest, FormComesFromTheName) {
  EXPECT_EQ(PictureFormOfName("resource/screen/inc5.jpg"), TPictureForm::Plain);
  EXPECT_EQ(PictureFormOfName("screen/p5.ghj"), TPictureForm::Compressed);
  EXPECT_EQ(PictureFormOfName("screen/p5.ghc"), TPictureForm::Overlay);
}

}  // namespace
}  // namespace tovik

namespace tovik {
namespace {

// JpegScaleFor returns the largest denominator of 1, 2, 4 or 8 at which the source still covers
// the drawn size in both directions. For 1920x1080: 960x540 fits at /2, but 961 wide does not (960
// < 961), so it gets 1. 481x100 fails at /4 (480 < 481), so it gets 2. An empty drawn size gives
// 1.
TEST(PictureTest, APictureDrawnSmallerIsDecodedAtTheSmallestScaleThatCoversIt) {
  struct {
    QSize Drawn;
    int Denominator;
  } cases[] = {{{}, 1},         {{1920, 1080}, 1}, {{2000, 500}, 1}, {{961, 540}, 1}, {{960, 540}, 2},
               {{480, 270}, 4}, {{481, 100}, 2},   {{240, 135}, 8},  {{10, 10}, 8}};
  for (const auto& c : cases)
    EXPECT_EQ(JpegScaleFor({1920, 1080}, c.Drawn), c.Denominator)
        << c.Drawn.width() << "x" << c.Drawn.height();

  // The corner block and the rest are still there, in their places, at a quarter of the size.
  const TPictureBytes jpeg = BluePicture();
  QImage image;
  // 64x48 drawn at 16x12 decodes at /4, and PictureSourceSize still reports the full size.
  ASSERT_TRUE(DecodeJpeg(jpeg.data(), jpeg.size(), image, {16, 12}));
  EXPECT_EQ(image.size(), QSize(16, 12));
  EXPECT_EQ(PictureSourceSize(image), QSize(64, 48));  // what the screen places it by
  EXPECT_EQ(image.format(), QImage::Format_RGB32);
  EXPECT_TRUE(Near(image.pixelColor(0, 0), kYellow));
  EXPECT_TRUE(Near(image.pixelColor(10, 6), kBlue));

  // At /2 the width would be 32, which is less than 33, so the picture is decoded at full size.
  ASSERT_TRUE(DecodeJpeg(jpeg.data(), jpeg.size(), image, {33, 12}));
  EXPECT_EQ(image.size(), QSize(64, 48));
  EXPECT_EQ(PictureSourceSize(image), QSize(64, 48));

  // An overlay sits in the picture's own pixels: such a picture is decoded whole.
  ROverlay overlay;
  overlay.X = 0;
  overlay.Graphic = MakeImage(4, 4, kGreen, kGreen);
  // Although a drawn size is given, the overlay forces a full-size decode. The green at (1, 1)
  // shows the overlay landed at X 0.
  ASSERT_TRUE(DecodePicture(jpeg.data(), jpeg.size(), &overlay, {16, 12}));
  std::lock_guard lock(PictureLock);
  EXPECT_EQ(ScreenPicture.size(), QSize(64, 48));
  EXPECT_TRUE(Near(ScreenPicture.pixelColor(1, 1), kGreen));
}

// The screen's earlier pictures are decoded into again once nobody holds them: each frame still
// shows its own pixels and the size of its own picture, whatever the image held before.
TEST(PictureTest, FramesDecodedIntoEarlierPicturesShowOnlyTheirOwn) {
  // The frames alternate blue and red pictures at full size and at quarter size. The far-corner
  // pixel is checked at each frame's own size.
  const TPictureBytes blue = BluePicture(), red = EncodeJpeg(MakeImage(64, 48, kRed, kGreen));
  struct {
    const TPictureBytes& Jpeg;
    QSize Drawn, Size;
    QColor Corner, Middle;
  } frames[] = {{blue, {}, {64, 48}, kYellow, kBlue},       {red, {}, {64, 48}, kGreen, kRed},
                {blue, {16, 12}, {16, 12}, kYellow, kBlue}, {red, {16, 12}, {16, 12}, kGreen, kRed},
                {blue, {}, {64, 48}, kYellow, kBlue},       {red, {}, {64, 48}, kGreen, kRed}};
  // QImage copies share their pixels, so this copy keeps one decoded picture in use while later
  // frames are decoded.
  QImage held;  // one frame held by someone else, as the look-back history does
  for (const auto& f : frames) {
    ASSERT_TRUE(DecodePicture(f.Jpeg.data(), f.Jpeg.size(), nullptr, f.Drawn));
    std::lock_guard lock(PictureLock);
    EXPECT_EQ(ScreenPicture.size(), f.Size);
    EXPECT_EQ(PictureSourceSize(ScreenPicture), QSize(64, 48));
    EXPECT_TRUE(Near(ScreenPicture.pixelColor(0, 0), f.Corner));
    EXPECT_TRUE(Near(ScreenPicture.pixelColor(f.Size.width() - 1, f.Size.height() - 1), f.Middle));
    // Compares addresses to find the first frame decoded from the red picture.
    if (held.isNull() && &f.Jpeg == &red) held = ScreenPicture;
  }
  // The held copy must still show the red picture, even though later frames were decoded after it.
  EXPECT_TRUE(Near(held.pixelColor(0, 0), kGreen)) << "a picture still held is never decoded into";
  EXPECT_TRUE(Near(held.pixelColor(40, 40), kRed));
}

}  // namespace
}  // namespace tovik
