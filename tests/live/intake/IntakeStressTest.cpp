// Several receiving threads at once, random packet order, repeats, lost packets and evictions:
// every frame that comes out must be exactly one that went in, and the pipeline must end cleanly.
// Run it under the thread sanitizer build as well (see README).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "live/intake/FrameSplitter.h"
#include "live/intake/Unpack.h"

namespace tovik {
namespace {

// A frame's bytes follow from its identifier, so the handler can check it on its own.
std::vector<uint8_t> FrameBytes(uint32_t id, size_t size) {
  std::vector<uint8_t> bytes(size);
  uint32_t x = id * 2654435761u;
  for (auto& b : bytes) {
    x = x * 1103515245u + 12345u;
    b = static_cast<uint8_t>(x >> 24);
  }
  for (size_t i = 0; i < 4 && i < size; ++i) bytes[i] = static_cast<uint8_t>(id >> (8 * i));
  return bytes;
}

TEST(IntakeStress, ConcurrentProducersDeliverOnlyWholeFramesOnce) {
  constexpr int Producers = 4;
  constexpr int FramesPerProducer = 3000;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);

  auto unpack = std::make_unique<TUnpack>();
  std::map<uint32_t, int> delivered;  // touched by the delivery thread only until WaitIdle
  std::atomic<int> corrupt{0};
  unpack->SetFrameHandler([&](const uint8_t* data, int32_t size) {
    if (size < 4) return;
    uint32_t id = data[0] | data[1] << 8 | data[2] << 16 | uint32_t{data[3]} << 24;
    if (FrameBytes(id, static_cast<size_t>(size)) != std::vector<uint8_t>(data, data + size)) ++corrupt;
    ++delivered[id];
  });

  std::atomic<uint32_t> nextId{1};
  std::atomic<uint64_t> complete{0};
  std::vector<std::thread> producers;
  for (int p = 0; p < Producers; ++p) {
    producers.emplace_back([&, p] {
      std::mt19937 rng(1234 + p);
      for (int f = 0; f < FramesPerProducer && std::chrono::steady_clock::now() < deadline; ++f) {
        uint32_t id = nextId.fetch_add(1);
        auto frame = FrameBytes(id, 4 + rng() % 20000);
        auto datagrams = SplitFrame(frame.data(), frame.size(), id, 200 + rng() % 1400);
        std::shuffle(datagrams.begin(), datagrams.end(), rng);
        bool lose = rng() % 8 == 0;  // such frames stay collecting until evicted
        if (lose) datagrams.pop_back();
        // A repeated one-packet frame is simply a new frame, so only longer ones get repeats.
        if (datagrams.size() > 1 && rng() % 4 == 0) datagrams.push_back(datagrams[rng() % datagrams.size()]);
        for (auto& d : datagrams) ASSERT_EQ(unpack->Receive(d.data(), d.size()), 0);
        if (!lose) ++complete;
      }
    });
  }
  for (auto& t : producers) t.join();
  unpack->WaitIdle();

  EXPECT_EQ(corrupt.load(), 0);
  for (auto& [id, n] : delivered) EXPECT_EQ(n, 1) << "frame " << id;
  auto stats = unpack->Stats();
  EXPECT_EQ(stats.FramesDelivered, delivered.size());
  EXPECT_GT(stats.FramesDiscarded, 0u) << "lost packets must have led to evictions";
  EXPECT_GT(delivered.size(), complete.load() / 2);

  // And once more with traffic still in every stage when the front end goes away.
  for (uint32_t id = 1; id < 200; ++id) {
    auto frame = FrameBytes(id, 3000);
    for (auto& d : SplitFrame(frame.data(), frame.size(), 1000000 + id, 1000))
      unpack->Receive(d.data(), d.size());
  }
  unpack.reset();
}

}  // namespace
}  // namespace tovik
