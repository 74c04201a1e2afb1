// The screen channel fed by the real intake pipeline while the UI thread takes the newest entry and
// decodes it, and the picture thread fetches pictures over HTTP: the threads of a live session at
// once. Built with -DLECTURE_SANITIZE=thread this is the race check of the screen channel.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "live/intake/FrameSplitter.h"
#include "live/intake/Unpack.h"
#include "live/screen/PictureLoader.h"
#include "live/screen/ScreenChannel.h"
#include "tests/live/screen/PictureFiles.h"
#include "tests/live/screen/ScreenTestUtil.h"
#include "tests/support/TestHttpServer.h"

namespace tovik {
namespace {

using namespace tovik::test;

TPictureBytes StampedFrame(std::uint32_t stamp, const TPictureBytes& jpeg) {
  TPictureBytes frame = {std::uint8_t(stamp), std::uint8_t(stamp >> 8), std::uint8_t(stamp >> 16),
                         std::uint8_t(stamp >> 24)};
  frame.insert(frame.end(), jpeg.begin(), jpeg.end());
  return frame;
}

// What the live step does on the UI thread: take the newest entry under the list lock, copy its
// picture, and decode it after leaving the lock.
bool ShowNewestFrame() {
  TPictureBytes picture;
  {
    std::lock_guard lock(ResourceListLock);
    if (ResourceList.Count() == 0) return false;
    TKelInfo& newest = ResourceList[ResourceList.Count() - 1];
    if (newest.BufferSize == 0 || newest.Time == CurrentResourceTime) return false;
    picture = newest.Buffer;
    CurrentResourceTime = newest.Time;
  }
  CurrentResourceType.Set("SCR");
  if (!DecodePicture(picture.data(), picture.size())) return false;
  PostShowResource();
  return true;
}

TEST(IntakeFeedTest, FramesFromTheIntakeReachTheListAndThePictureWhileEveryThreadRuns) {
  EnsureCoreApp();
  TPostCounter window;
  CreateScreenResources(&window);
  MulticastMode = true;

  const TPictureBytes pictures[] = {EncodeJpeg(MakeImage(64, 48, Qt::red)),
                                    EncodeJpeg(MakeImage(48, 32, Qt::blue)),
                                    EncodeJpeg(MakeImage(80, 60, Qt::green))};
  lecture::test::TTestHttpServer server;
  server.SetBody("/screen/a.jpg", AsString(pictures[0]));
  server.SetBody("/screen/b.ghj", AsString(CompressedPicture(pictures[1])));
  const std::string urls[] = {server.Url("/screen/a.jpg"), server.Url("/screen/b.ghj")};

  constexpr std::uint32_t frames = 400;
  {
    TUnpack unpack;
    unpack.SetFrameHandler(ScreenFrameReceived);
    TDisplayPicThread loader(false);
    std::atomic<bool> sent{false};
    std::thread sender([&] {
      for (std::uint32_t i = 1; i <= frames; ++i) {
        TPictureBytes frame = StampedFrame(i * 40, pictures[i % 3]);
        for (auto& datagram : SplitFrame(frame.data(), frame.size(), i, 200))
          unpack.Receive(datagram.data(), datagram.size());
      }
      sent = true;
    });
    int shown = 0;
    for (std::uint32_t turn = 0; !sent || turn < 50; ++turn) {
      shown += ShowNewestFrame();
      CurrentResourceUrl.Set(urls[turn % 2]);
      QCoreApplication::processEvents();
    }
    sender.join();
    unpack.WaitIdle();
    shown += ShowNewestFrame();
    EXPECT_GT(shown, 0);
    loader.Terminate();
  }  // the loader thread and the pipeline end here

  EXPECT_EQ(CurrentResourceTime, frames * 40);
  {
    std::lock_guard lock(ResourceListLock);
    ASSERT_EQ(ResourceList.Count(), MaxResourceEntries);
    for (std::size_t i = 0; i < ResourceList.Count(); ++i) {
      std::uint32_t number = frames - std::uint32_t(MaxResourceEntries) + 1 + std::uint32_t(i);
      ASSERT_EQ(ResourceList[i].Time, number * 40);
      ASSERT_EQ(ResourceList[i].Buffer, pictures[number % 3]);
    }
  }
  CreateScreenResources(nullptr);
}

}  // namespace
}  // namespace tovik
