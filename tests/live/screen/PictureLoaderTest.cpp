/*
 * Tests the picture loader: the background thread that fetches the current resource's address, and
 * LoadPicture, which reads a file or address in the index's form. The fixture sends screen
 * announcements to a TPostCounter, so each check counts them with Take, and serves pictures from a
 * test HTTP server. TSteppedThread swaps the thread's pause for a pair of semaphores. Each test
 * can then run the loop one step at a time and read the thread's results only while it waits.
 */
#include <gtest/gtest.h>

#include <semaphore>

#include "common/platform/HttpClient.h"
#include "live/screen/PictureLoader.h"
#include "tests/live/screen/PictureFiles.h"
#include "tests/live/screen/ScreenTestUtil.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestHttpServer.h"

namespace tovik {
namespace {

using namespace tovik::test;
using lecture::test::RHttpAnswer;
using lecture::test::TTestHttpServer;

const QColor kBlue(30, 60, 200), kRed(220, 30, 30), kGreen(20, 200, 60);

// Fill and corner share one colour, so any pixel shows it.
TPictureBytes Picture(QColor colour, int width = 32, int height = 24) {
  return EncodeJpeg(MakeImage(width, height, colour, colour));
}

bool ShowsColour(QColor colour) {
  QImage shown = Shown();
  // The centre pixel is checked so that corner blocks and overlays near the edge do not affect the
  // result.
  return !shown.isNull() && Near(shown.pixelColor(shown.width() / 2, shown.height() / 2), colour);
}

class PictureLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureCoreApp();
    // Screen announcements go to Window for this test and are detached in TearDown.
    CreateScreenResources(&Window);
  }
  void TearDown() override { CreateScreenResources(nullptr); }
  TPostCounter Window;
  TTestHttpServer Server;
};

// The loop of the picture thread, one step at a time: every pause reports that a step is over and
// waits for the test to allow the next one.
class TSteppedThread {
 private:
  // Made before the thread, which uses them from its first step on.
  std::binary_semaphore FStepped{0}, FGo{0};
  // Lets End run once, whether the test calls it or the destructor does.
  bool FEnded = false;

 public:
  TSteppedThread()
      : Thread(false, FetchPicture, [this](TDisplayPicThread&, std::uint32_t ms) {
          Pauses.push_back(ms);
          FStepped.release();
          FGo.acquire();
        }) {
    FStepped.acquire();  // the first step runs at once
  }
  ~TSteppedThread() { End(); }
  // Lets exactly one more step run, and returns once that step reaches its pause.
  void Next() {
    FGo.release();
    FStepped.acquire();
  }
  void End() {
    if (FEnded) return;
    FEnded = true;
    // Terminate comes before the release, so the woken pause returns into a thread already told to
    // stop; WaitFor then waits for it to finish.
    Thread.Terminate();
    FGo.release();
    Thread.WaitFor();
  }

  std::vector<std::uint32_t> Pauses;  // written by the thread, read after a step is over
  // Declared after the semaphores and Pauses, so all of them exist before the thread's first step
  // uses them.
  TDisplayPicThread Thread;
};

TEST_F(PictureLoaderTest, ThePictureThreadFetchesAnAddressOnceAndRetriesAFailedOne) {
  Server.SetBody("/screen/p1.jpg", AsString(Picture(kBlue)));
  CurrentResourceType.Set("SCR");
  CurrentResourceUrl.Set(Server.Url("/screen/p1.jpg"));
  TSteppedThread stepped;
  EXPECT_EQ(Server.RequestCount("/screen/p1.jpg"), 1u);
  EXPECT_TRUE(ShowsColour(kBlue));
  EXPECT_EQ(Window.Take(), 1);
  EXPECT_EQ(stepped.Thread.LastUrl, Server.Url("/screen/p1.jpg"));

  stepped.Next();  // same address: not fetched again
  EXPECT_EQ(Server.RequestCount("/screen/p1.jpg"), 1u);
  EXPECT_EQ(Window.Take(), 0);

  // A failed fetch, a picture that does not decode and one of 8 bytes are all tried again at the
  // next step, 150 ms later, and show nothing until they succeed.
  struct Case {
    const char* path;
    RHttpAnswer failing;
  };
  // The cases are a 404, a JPEG cut to 100 bytes, a short header-only body, and an answer whose
  // connection drops after 50 bytes.
  const Case cases[] = {{"/screen/p2.jpg", RHttpAnswer(404)},
                        {"/screen/p3.jpg", RHttpAnswer(200, AsString(Truncated(Picture(kRed), 100)))},
                        {"/screen/p4.jpg", RHttpAnswer(200, "\xff\xd8\xff\xe0\0\x10JF")},
                        {"/screen/p5.jpg", RHttpAnswer(200, AsString(Picture(kRed))).WithCutAt(50)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Server.SetAnswer(c.path, c.failing);
    CurrentResourceUrl.Set(Server.Url(c.path));
    // Two steps give two requests, so a failed address is tried again on each step and not
    // remembered as fetched.
    stepped.Next();
    stepped.Next();
    EXPECT_EQ(Server.RequestCount(c.path), 2u);
    EXPECT_TRUE(ShowsColour(kBlue));
    EXPECT_EQ(Window.Take(), 0);
    Server.SetBody(c.path, AsString(Picture(kGreen)));
    stepped.Next();
    EXPECT_TRUE(ShowsColour(kGreen));
    EXPECT_EQ(Window.Take(), 1);
    Server.SetBody("/screen/p1.jpg", AsString(Picture(kBlue)));
    CurrentResourceUrl.Set(Server.Url("/screen/p1.jpg"));
    // The last address is now a failed one, so going back to p1 fetches and shows it again.
    stepped.Next();
    ASSERT_TRUE(ShowsColour(kBlue));
    Window.Take();
  }
  // Every pause, after success or failure, is 150 ms.
  for (std::uint32_t ms : stepped.Pauses) EXPECT_EQ(ms, 150u);

  stepped.End();
  EXPECT_FALSE(stepped.Thread.FatalException());
}

TEST_F(PictureLoaderTest, ThePictureThreadUnpacksCompressedPicturesAndSkipsOtherAddresses) {
  Server.SetBody("/screen/p1.ghj", AsString(CompressedPicture(Picture(kRed))));
  Server.SetBody("/screen/page.htm", AsString(Picture(kGreen)));
  CurrentResourceType.Set("SCR");
  CurrentResourceUrl.Set(Server.Url("/screen/page.htm"));
  TSteppedThread stepped;
  // An address without a picture ending is never requested.
  EXPECT_EQ(Server.RequestCount("/screen/page.htm"), 0u);
  CurrentResourceUrl.Set(Server.Url("/screen/p1.ghj"));
  stepped.Next();
  EXPECT_TRUE(ShowsColour(kRed));
  EXPECT_EQ(Window.Take(), 1);
}

TEST_F(PictureLoaderTest, ThePictureThreadAnnouncesEachNewSlideTimeOnce) {
  CurrentResourceType.Set("Ppt");
  CurrentResourceUrl.Set(Server.Url("/slides/s1.jpg"));
  CurrentResourceTime = 5000;
  TSteppedThread stepped;
  // The first slide time is announced once, and the same time on the next step is not announced.
  EXPECT_EQ(Window.Take(), 1);
  stepped.Next();
  EXPECT_EQ(Window.Take(), 0);
  CurrentResourceType.Set("PptAni");
  CurrentResourceTime = 6000;
  stepped.Next();
  EXPECT_EQ(Window.Take(), 1);
  EXPECT_EQ(Server.Requests().size(), 0u);  // slides are pages, never fetched as pictures
}

TEST_F(PictureLoaderTest, ASelfFreeingPictureThreadClearsItsReferenceWhenAskedToStop) {
  CurrentResourceType.Set("SCR");
  auto* thread = new TDisplayPicThread(true);
  DisplayPicThread = thread;
  thread->Terminate();  // wakes it out of its 150 ms pause at once
  // Blocks until DisplayPicThread no longer holds thread; a self-freeing thread sets it to null as
  // it stops.
  DisplayPicThread.wait(thread);
  EXPECT_EQ(DisplayPicThread.load(), nullptr);
}

TEST_F(PictureLoaderTest, LoadPictureReadsFilesAndAddressesInTheFormOfTheIndex) {
  lecture::test::TTempDir dir;
  TPictureBytes record = OverlayRecord(4, 4, EncodePng(MakeImage(8, 8, kGreen, kGreen)));
  auto file = dir.Write("p1.jpg", AsString(Picture(kRed)));
  dir.Write("p2.ghj", AsString(CompressedPicture(Picture(kGreen))));
  Server.SetBody("/od/p3.jpg", AsString(Picture(kGreen)));
  Server.SetBody("/od/p4.ghj", AsString(CompressedPicture(Picture(kRed))));
  Server.SetBody("/od/p5.ghc", AsString(OverlayPicture(record, Picture(kBlue))));
  struct Case {
    std::string address;
    int indexForm;
    QColor centre;
  };
  const Case cases[] = {
      {file.string(), 2, kRed},
      {"FILE://" + (dir.Path() / "p2.ghj").string(), 1, kGreen},
      {"file://" + file.string(), 2, kRed},
      {Server.Url("/od/p3.jpg"), 2, kGreen},
      {"HTTP" + Server.Url("/od/p4.ghj").substr(4), 1, kRed},
      {Server.Url("/od/p5.ghc"), 1, kBlue},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    // Each case starts again from new screen resources.
    CreateScreenResources(&Window);
    LoadPicture(c.address, c.indexForm);
    EXPECT_TRUE(ShowsColour(c.centre));
    EXPECT_EQ(Window.Take(), 1);
  }
  // The overlay of the last picture is drawn into it at its place.
  EXPECT_TRUE(Near(Shown().pixelColor(6, 6), kGreen));
  EXPECT_TRUE(Near(Shown().pixelColor(1, 1), kBlue));
  EXPECT_EQ(OverlayPosition.x, 4);
}

TEST_F(PictureLoaderTest, LoadPictureShowsNothingForWhatItCannotHave) {
  lecture::test::TTempDir dir;
  auto plain = dir.Write("p1.jpg", AsString(Picture(kRed)));
  auto packed = dir.Write("p2.ghj", AsString(CompressedPicture(Picture(kRed))));
  Server.SetAnswer("/od/gone.jpg", RHttpAnswer(404));
  Server.SetBody("/od/bad.jpg", "not a picture at all");
  const std::pair<std::string, int> cases[] = {
      {(dir.Path() / "none.jpg").string(), 2},
      {Server.Url("/od/gone.jpg"), 2},
      {Server.Url("/od/bad.jpg"), 2},
      {plain.string(), 1},   // a plain picture read as compressed
      {packed.string(), 2},  // a compressed picture read as plain
  };
  TPictureBytes blue = Picture(kBlue);
  // Puts a blue picture on screen first, so each failure can be seen leaving it in place.
  ASSERT_TRUE(DecodePicture(blue.data(), blue.size()));
  for (const auto& [address, form] : cases) {
    SCOPED_TRACE(address);
    LoadPicture(address, form);
    EXPECT_TRUE(ShowsColour(kBlue));
    EXPECT_EQ(Window.Take(), 0);
  }
}

}  // namespace
}  // namespace tovik
