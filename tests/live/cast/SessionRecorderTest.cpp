#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "common/platform/AtomicFile.h"
#include "live/cast/JpegEncoder.h"
#include "live/cast/SessionRecorder.h"
#include "live/screen/OnDemandIndex.h"
#include "live/screen/Picture.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPictures.h"

namespace tovik {
namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::uint8_t> Jpeg(int w) {
  return EncodeJpeg(lecture::test::QuadrantsPicture(w, 48), 90);
}

// What a viewer reads of a recording through one of its indexes: each entry's caption and time,
// and the size of the picture its location leads to in that form.
struct RSeen {
  std::string Caption;
  std::uint32_t Time;
  int Width;
  bool operator==(const RSeen&) const = default;
};

std::vector<RSeen> SeenThrough(const fs::path& dir, const char* index) {
  const std::int32_t form = IndexFormOfAddress(index);
  std::vector<RSeen> seen;
  for (const TOBCKelInfo& e : ParseOnDemandIndex(Read(dir / index), form)) {
    EXPECT_EQ(e.ResourceType, "SCR");
    const std::string bytes = Read(dir / e.Location);
    QImage picture;
    const bool read =
        ReadScreenPicture(TPictureBytes(bytes.begin(), bytes.end()),
                          form == ifGhx ? TPictureForm::Compressed : TPictureForm::Plain, picture);
    seen.push_back({e.Caption, e.Time, read ? picture.width() : -1});
  }
  return seen;
}

TEST(SessionRecorderTest, KeepsChangedPicturesThatBothIndexesLeadTo) {
  lecture::test::TTempDir temp;
  TSessionRecorder recorder(temp.Path() / "lesson");
  EXPECT_TRUE(recorder.AddPicture(0, Jpeg(64), "Lenses"));
  EXPECT_FALSE(recorder.AddPicture(500, Jpeg(64), "Lenses")) << "the same picture again is not a new slide";
  EXPECT_TRUE(recorder.AddPicture(1000, Jpeg(80)));
  EXPECT_TRUE(recorder.AddPicture(61000, Jpeg(96), "Mirrors"));
  const std::vector<RSeen> expected = {{"Lenses", 0, 64}, {"Picture 2", 1000, 80}, {"Mirrors", 61000, 96}};
  EXPECT_EQ(SeenThrough(temp.Path() / "lesson", "index.xml"), expected);
  EXPECT_EQ(SeenThrough(temp.Path() / "lesson", "index.ghx"), expected);
}

TEST(SessionRecorderTest, AFullDiskLeavesTheIndexesOfThePicturesAlreadyKept) {
  lecture::test::TTempDir temp;
  TSessionRecorder recorder(temp.Path());
  ASSERT_TRUE(recorder.AddPicture(0, Jpeg(64), "First"));
  {
    // No file may grow past what the first picture needed: the next one cannot be written.
    lecture::test::TFileSizeLimit limit(16);
    if (!limit.Set()) GTEST_SKIP() << "cannot limit file sizes here";
    EXPECT_THROW(recorder.AddPicture(1000, Jpeg(200), "Second"), lecture::EFileError);
  }
  EXPECT_EQ(SeenThrough(temp.Path(), "index.xml"), (std::vector<RSeen>{{"First", 0, 64}}));
  EXPECT_EQ(SeenThrough(temp.Path(), "index.ghx"), (std::vector<RSeen>{{"First", 0, 64}}));
  // Once there is room again, the recording goes on where it was.
  EXPECT_TRUE(recorder.AddPicture(2000, Jpeg(96), "Third"));
  EXPECT_EQ(SeenThrough(temp.Path(), "index.xml"),
            (std::vector<RSeen>{{"First", 0, 64}, {"Third", 2000, 96}}));
}

}  // namespace
}  // namespace tovik
