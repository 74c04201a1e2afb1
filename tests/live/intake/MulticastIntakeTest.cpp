// Frames sent through a real multicast socket come out of the intake whole.
#include <gtest/gtest.h>

#include <chrono>
#include <semaphore>

#include "common/platform/MulticastClient.h"
#include "common/platform/MulticastSender.h"
#include "live/intake/FrameSplitter.h"
#include "live/intake/Unpack.h"
#include "tests/live/intake/IntakeTestUtil.h"
#include "tests/support/PrivateNetwork.h"

namespace tovik {
namespace {

TEST(MulticastIntake, FramesThroughTheSocketComeOutWhole) {
  LECTURE_REQUIRE_PRIVATE_NETWORK();
  TUnpack unpack;
  std::counting_semaphore<1024> delivered{0};
  test::TCollector out;
  unpack.SetFrameHandler([&](const uint8_t* data, int32_t size) {
    {
      std::lock_guard lock(out.Lock);
      out.Frames.emplace_back(reinterpret_cast<const char*>(data), size);
    }
    delivered.release();
  });
  lecture::TMulticastClient client;
  client.Open("239.255.20.1", 46100, [&](const uint8_t* data, size_t size) { unpack.Receive(data, size); });
  lecture::TMulticastSender sender("239.255.20.1", 46100);

  std::vector<std::string> frames;
  for (size_t size : {0u, 5u, 60000u, 500000u, 3000000u}) {
    std::string f(size, '\0');
    for (size_t i = 0; i < size; ++i) f[i] = static_cast<char>(i * 13 + size / 7);
    frames.push_back(f);
    uint32_t id = static_cast<uint32_t>(frames.size());
    for (auto& d : SplitFrame(reinterpret_cast<const uint8_t*>(f.data()), f.size(), id, MaxUdpPayload))
      sender.Send(d.data(), d.size());
    // One frame at a time stays far below the socket buffer, so nothing is lost on the way.
    ASSERT_TRUE(delivered.try_acquire_for(std::chrono::seconds(10))) << "frame " << id;
  }
  client.Close();
  unpack.WaitIdle();
  EXPECT_EQ(out.Frames, frames);
  EXPECT_EQ(client.KernelDrops(), 0u);
}

}  // namespace
}  // namespace tovik
