#include <gtest/gtest.h>

#include <QProcess>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <regex>

#include "apps/lecture/demo/DemoContent.h"
#include "apps/lecture/demo/DemoSlides.h"
#include "common/components/qt/QtMediaPlayer.h"
#include "common/platform/AtomicFile.h"
#include "common/platform/StaticHttpServer.h"
#include "live/screen/OnDemandIndex.h"
#include "live/screen/Picture.h"
#include "recorded/model/KelCourseWare.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/TempDir.h"

LECTURE_QT_TEST_APPLICATION();

namespace lecture {
namespace {

namespace fs = std::filesystem;

// A short video keeps the test quick; the rest of the content is made as the program makes it.
RDemoVideo ShortVideo() {
  RDemoVideo v;
  v.Seconds = 6;
  v.Size = QSize(320, 180);
  return v;
}

// Made once for the tests that only read it.
class DemoContentTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Dir = new test::TTempDir;
    MakeDemoContent(Dir->Path(), ShortVideo());
  }
  static void TearDownTestSuite() {
    delete Dir;
    Dir = nullptr;
  }
  static const fs::path& Folder() { return Dir->Path(); }
  static test::TTempDir* Dir;
};
test::TTempDir* DemoContentTest::Dir = nullptr;

QImage DecodeFile(const fs::path& path) {
  std::string bytes = ReadWholeFile(path.string());
  QImage image;
  EXPECT_TRUE(tovik::DecodeJpeg(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), image))
      << path;
  return image;
}

bool Near(QColor a, QColor b, int tolerance = 24) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

TEST_F(DemoContentTest, TheCoursewareLoadsWithPagesASlideInStepsAnIndexAndTheVideo) {
  kalvora::TKelCourseWare courseware;
  courseware.LoadFromFile((Folder() / RDemoFiles::Courseware).string(), false);
  ASSERT_EQ(courseware.Root().StreamCount(), 3);
  auto* video = courseware.Root().FindStream("video");
  auto* lecture = courseware.Root().FindStream("lecture");
  auto* mark = courseware.Root().FindStream("mark");
  ASSERT_TRUE(video && lecture && mark);

  ASSERT_EQ(video->ResourceCount(), 1);
  EXPECT_EQ(video->GetResource(0)->TypeCode, kalvora::kTypeAsf);
  EXPECT_EQ(video->GetResource(0)->Url, RDemoFiles::Video);

  // A slide page, then animation steps of that same page, each a click on its first frame.
  int slide = -1, steps = 0;
  for (int i = 0; i < lecture->ResourceCount(); ++i) {
    const auto* r = lecture->GetResource(i);
    EXPECT_TRUE(fs::is_regular_file(Folder() / r->Url)) << r->Url;
    if (r->TypeCode == kalvora::kTypePptHtml) slide = i;
    if (r->TypeCode == kalvora::kTypePptHtmlEffect) {
      ASSERT_GE(slide, 0);
      EXPECT_EQ(r->Url, lecture->GetResource(slide)->Url);
      ++steps;
    }
  }
  EXPECT_EQ(steps, 3);
  std::string frameset = ReadWholeFile((Folder() / lecture->GetResource(slide)->Url).string());
  std::smatch first;
  ASSERT_TRUE(std::regex_search(frameset, first, std::regex("<frame [^>]*src=\"([^\"]+)\"")));
  EXPECT_TRUE(fs::is_regular_file(Folder() / first[1].str())) << first[1];

  // The index starts with the lecture and has an entry where the slide starts.
  ASSERT_EQ(mark->ResourceCount(), 5);
  EXPECT_EQ(mark->StartTime(0), 0u);
  EXPECT_EQ(mark->StartTime(1), lecture->StartTime(slide));
  EXPECT_EQ(mark->GetResource(4)->Url, "Summary 小结");
}

TEST_F(DemoContentTest, TheVideoIsH264WithTheScriptCommandsAsItsTextTrack) {
  QProcess probe;
  probe.start("ffprobe", {"-v", "error", "-show_entries", "stream=codec_name,codec_type", "-of", "csv=p=0",
                          QString::fromStdString((Folder() / RDemoFiles::Video).string())});
  ASSERT_TRUE(probe.waitForFinished(60000));
  EXPECT_EQ(probe.readAllStandardOutput().trimmed().toStdString(), "h264,video\nmov_text,subtitle");
}

// Served as the demonstration serves it, the video can be sought (the index of either viewer jumps
// in it) and still carries its commands after the jump, on the engine the viewers use.
TEST_F(DemoContentTest, TheServedVideoCanBeSoughtAndStillCarriesItsCommands) {
  TStaticHttpServer server(Folder());
  QWidget host;
  host.resize(320, 240);
  host.show();
  TQtMediaPlayer player(&host);
  std::vector<std::string> commands;
  player.Events().ScriptCommand = [&](const std::string& type, const std::string& param) {
    commands.push_back(type + " " + param);
  };
  player.SetURL(server.Url() + RDemoFiles::Video);
  // Once the duration is known a seek names its end too, which is where a streamed file's reader
  // may refuse it.
  ASSERT_TRUE(WaitFor([&] { return player.GetCurrentPosition() >= 1.2 && player.GetDuration() > 0; }));
  player.SetCurrentPosition(3.5);
  ASSERT_TRUE(WaitFor([&] { return player.GetCurrentPosition() >= 3.4; }, 20000))
      << "still at " << player.GetCurrentPosition();
  ASSERT_TRUE(WaitFor([&] { return player.GetCurrentPosition() >= 5.3; }, 20000));
  EXPECT_NE(std::find(commands.begin(), commands.end(), "TIME 5000"), commands.end());
  EXPECT_NE(std::find(commands.begin(), commands.end(), "kalvoralivetime 5000"), commands.end());
  EXPECT_EQ(std::find(commands.begin(), commands.end(), "TIME 3000"), commands.end()) << "sought past it";
}

TEST(DemoScriptCommands, OneShortCueEveryTwoSecondsForBothViewers) {
  RDemoVideo video;
  video.Seconds = 5;
  EXPECT_EQ(DemoScriptCommands(video),
            "1\n00:00:01,000 --> 00:00:01,400\nTIME 1000\nkalvoralivetime 1000\n\n"
            "2\n00:00:03,000 --> 00:00:03,400\nTIME 3000\nkalvoralivetime 3000\n\n");
  video.Seconds = 7300;
  std::string srt = DemoScriptCommands(video);
  EXPECT_NE(srt.find("\n02:01:39,000 --> 02:01:39,400\nTIME 7299000\n"), std::string::npos);
  EXPECT_EQ(srt.find("TIME 7301000"), std::string::npos);
}

TEST_F(DemoContentTest, TheOnDemandIndexPlacesEverySlidePictureAtItsTime) {
  // Read as the viewer reads it.
  const std::string address = (Folder() / RDemoFiles::OnDemandIndex).string();
  ASSERT_EQ(tovik::IndexFormOfAddress(address), tovik::ifXml);
  std::vector<tovik::TOBCKelInfo> entries = tovik::ParseOnDemandIndex(ReadWholeFile(address), tovik::ifXml);
  ASSERT_EQ(entries.size(), static_cast<std::size_t>(DemoSlideCount()));
  for (int i = 0; i < DemoSlideCount(); ++i) {
    const RDemoSlide& slide = DemoSlide(i);
    EXPECT_EQ(entries[i].Caption, std::string(slide.Title) + " " + slide.Subtitle);
    EXPECT_EQ(entries[i].Time, slide.Time);
    EXPECT_EQ(entries[i].ResourceType, "SCR");
    QImage picture = DecodeFile(Folder() / entries[i].Location);
    EXPECT_EQ(picture.size(), QSize(1024, 768));
    // Each slide shows its own colour at the top: what tells them apart on the screen.
    EXPECT_TRUE(Near(picture.pixelColor(8, 8), slide.Accent))
        << i << " " << picture.pixelColor(8, 8).name().toStdString();
  }
  // Every slide gets its row in the index list.
  EXPECT_EQ(tovik::IndexRows(entries).size(), entries.size());
  EXPECT_EQ(tovik::IndexRows(entries)[1].Text, "00:00:06:Two kinds of lens 两种透镜");
}

TEST_F(DemoContentTest, TheVersionNamesAFolderAndStaysTheSame) {
  std::string version = DemoContentVersion();
  EXPECT_TRUE(std::regex_match(version, std::regex("v[0-9]+-[0-9a-f]{12}"))) << version;
  EXPECT_EQ(DemoContentVersion(), version);
}

TEST(DemoContent, AStopAskedForWhileTheVideoIsMadeEndsTheMakingAtOnce) {
  test::TTempDir dir;
  RDemoVideo video = ShortVideo();
  video.Seconds = 3600;  // far longer than the test waits
  int asked = 0;
  EXPECT_THROW(MakeDemoContent(dir.Path(), video, [&] { return ++asked > 5; }), EDemoStopped);
  EXPECT_EQ(asked, 6);
  EXPECT_FALSE(fs::exists(dir.Path() / RDemoFiles::Courseware));
}

TEST(DemoContent, WithoutFfmpegItSaysWhatIsMissingAndMakesNothing) {
  test::TTempDir dir, emptyPath;
  const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", emptyPath.Path().c_str(), 1);
  try {
    MakeDemoContent(dir.Path(), ShortVideo());
    ADD_FAILURE() << "no error";
  } catch (const EDemoTool& e) {
    EXPECT_NE(std::string(e.what()).find("ffmpeg is needed"), std::string::npos) << e.what();
  }
  ::setenv("PATH", oldPath.c_str(), 1);
  EXPECT_TRUE(fs::is_empty(dir.Path()));
}

}  // namespace
}  // namespace lecture
