/*
 * Frames are cut into datagrams whose 32-byte header holds three zero-padded 10-digit fields, the
 * packet count, the packet index and the frame identifier, followed by a share of the frame. The
 * tests check that header, the limits the splitter refuses, and that TUnpack rebuilds every frame
 * from what SplitFrame produces.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "live/intake/FrameSplitter.h"
#include "tests/live/intake/IntakeTestUtil.h"

namespace tovik {
namespace {

TEST(FrameSplitter, DatagramsCarryHeaderAndShares) {
  std::string frame = "abcdefghij";
  // Ten bytes at 4 per datagram give 3 datagrams: "abcd", "efgh" and "ij".
  auto d = SplitFrame(reinterpret_cast<const uint8_t*>(frame.data()), frame.size(), 42, 4);
  ASSERT_EQ(d.size(), 3u);
  EXPECT_EQ(std::string(d[0].begin(), d[0].end()), "0000000003 0000000000 0000000042abcd");
  EXPECT_EQ(std::string(d[2].begin(), d[2].end()), "0000000003 0000000002 0000000042ij");

  // An empty frame still yields one header-only datagram with count 1.
  auto empty = SplitFrame(nullptr, 0, 5, 100);
  ASSERT_EQ(empty.size(), 1u);
  EXPECT_EQ(std::string(empty[0].begin(), empty[0].end()), "0000000001 0000000000 0000000005");
}

TEST(FrameSplitter, RefusesWhatTheReceiverCouldNotTakeBack) {
  uint8_t byte = 0;
  // Refused: identifier 0, identifiers from 2^31 up, a zero share, a share above
  // MaxDatagramPayload, and a frame needing more than 65535 datagrams.
  EXPECT_THROW(SplitFrame(&byte, 1, 0, 100), std::invalid_argument);
  EXPECT_THROW(SplitFrame(&byte, 1, 2147483648u, 100), std::invalid_argument);
  EXPECT_THROW(SplitFrame(&byte, 1, 1, 0), std::invalid_argument);
  EXPECT_THROW(SplitFrame(&byte, 1, 1, MaxDatagramPayload + 1), std::invalid_argument);
  std::vector<uint8_t> big(65536);
  EXPECT_THROW(SplitFrame(big.data(), big.size(), 1, 1), std::invalid_argument);
  EXPECT_EQ(SplitFrame(big.data(), 65535, 1, 1).size(), 65535u);
}

TEST(FrameSplitter, RoundTripThroughUnpack) {
  TUnpack unpack;
  test::TCollector out;
  out.Attach(unpack);
  std::vector<std::string> frames;
  // The sizes sit around the 1400-byte share (1399, 1400, 1401), plus empty and many-packet
  // frames.
  for (size_t size : {0u, 1u, 1399u, 1400u, 1401u, 200000u}) {
    std::string f(size, '\0');
    for (size_t i = 0; i < size; ++i) f[i] = static_cast<char>(i * 7 + size);
    frames.push_back(f);
    uint32_t id = static_cast<uint32_t>(frames.size());
    for (auto& d : SplitFrame(reinterpret_cast<const uint8_t*>(f.data()), f.size(), id, 1400))
      ASSERT_EQ(unpack.Receive(d.data(), d.size()), 0);
  }
  // The collector is read only after WaitIdle.
  unpack.WaitIdle();
  EXPECT_EQ(out.Frames, frames);
}

}  // namespace
}  // namespace tovik
