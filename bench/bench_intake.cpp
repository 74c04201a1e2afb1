// Throughput of the datagram intake (Receive -> reassembly -> delivery) beside the floor of
// copying the same bytes twice, and the latency from a frame's last datagram to its handler call.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <semaphore>
#include <string>
#include <vector>

#include "live/intake/FrameSplitter.h"
#include "live/intake/Unpack.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t FrameBytes = 960000;  // a compressed screen picture of a busy slide

// What a handler that only looks at the bytes costs.
uint64_t Checksum(const uint8_t* data, size_t size) {
  uint64_t sum = 0, word;
  size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    std::memcpy(&word, data + i, 8);
    sum ^= word;
  }
  for (; i < size; ++i) sum += data[i];
  return sum;
}

std::vector<std::vector<uint8_t>> FrameDatagrams(size_t payload, uint32_t id) {
  std::vector<uint8_t> frame(FrameBytes);
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint8_t>(i * 7);
  return tovik::SplitFrame(frame.data(), frame.size(), id, payload);
}

// Identifiers change from frame to frame as in a real stream; only the identifier's field of each
// header is rewritten (formatting whole headers here cost a fifth of the pipeline's own time).
void SetFrameId(std::vector<std::vector<uint8_t>>& datagrams, uint32_t id) {
  char digits[11];
  std::snprintf(digits, sizeof digits, "%010u", id);
  for (auto& d : datagrams) std::memcpy(d.data() + 22, digits, 10);
}

void BM_Pipeline(benchmark::State& state) {
  const size_t payload = static_cast<size_t>(state.range(0));
  auto datagrams = FrameDatagrams(payload, 1);
  std::vector<lecture::RDatagram> views;
  for (auto& d : datagrams) views.push_back({d.data(), d.size()});
  tovik::TUnpack unpack;
  std::atomic<uint64_t> sink{0};
  unpack.SetFrameHandler([&](const uint8_t* data, int32_t size) {
    sink.fetch_xor(Checksum(data, size), std::memory_order_relaxed);
  });
  uint32_t id = 1;
  int64_t datagramCount = 0;
  for (auto _ : state) {
    SetFrameId(datagrams, id++);
    // In the batches a socket read hands over.
    for (size_t from = 0; from < views.size(); from += lecture::TMulticastClient::BatchSize)
      unpack.ReceiveBatch(views.data() + from,
                          std::min(lecture::TMulticastClient::BatchSize, views.size() - from));
    datagramCount += static_cast<int64_t>(datagrams.size());
    if (id % 8 == 0) unpack.WaitIdle();  // bursts of 8 frames, as a paced sender would send
  }
  unpack.WaitIdle();
  if (unpack.Stats().FramesDelivered != id - 1) state.SkipWithError("frames lost");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FrameBytes));
  state.SetItemsProcessed(datagramCount);
  state.counters["datagrams/s"] =
      benchmark::Counter(static_cast<double>(datagramCount), benchmark::Counter::kIsRate);
  state.SetLabel("floor=BM_DoubleCopyFloor/" + std::to_string(payload));
}
BENCHMARK(BM_Pipeline)->Arg(60000)->Arg(1400)->UseRealTime()->MinTime(2.0);

// The floor: each datagram's payload copied out once, then into the frame once, nothing else.
void BM_DoubleCopyFloor(benchmark::State& state) {
  const size_t payload = static_cast<size_t>(state.range(0));
  auto datagrams = FrameDatagrams(payload, 1);
  std::vector<std::vector<uint8_t>> parts(datagrams.size());
  for (size_t i = 0; i < parts.size(); ++i) parts[i].resize(datagrams[i].size() - 32);
  std::vector<uint8_t> frame(FrameBytes);
  int64_t datagramCount = 0;
  for (auto _ : state) {
    for (size_t i = 0; i < datagrams.size(); ++i)
      std::memcpy(parts[i].data(), datagrams[i].data() + 32, parts[i].size());
    size_t at = 0;
    for (auto& p : parts) {
      std::memcpy(frame.data() + at, p.data(), p.size());
      at += p.size();
    }
    benchmark::DoNotOptimize(frame.data());
    benchmark::ClobberMemory();
    datagramCount += static_cast<int64_t>(datagrams.size());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FrameBytes));
  state.counters["datagrams/s"] =
      benchmark::Counter(static_cast<double>(datagramCount), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DoubleCopyFloor)->Arg(60000)->Arg(1400)->UseRealTime();

// From the Receive of a frame's last datagram to the start of its handler call, one frame at a
// time through an otherwise idle pipeline.
void BM_LastDatagramToHandler(benchmark::State& state) {
  const size_t payload = static_cast<size_t>(state.range(0));
  auto datagrams = FrameDatagrams(payload, 1);
  tovik::TUnpack unpack;
  std::binary_semaphore called{0};
  Clock::time_point handlerAt;
  unpack.SetFrameHandler([&](const uint8_t*, int32_t) {
    handlerAt = Clock::now();
    called.release();
  });
  std::vector<double> micros;
  uint32_t id = 1;
  for (auto _ : state) {
    SetFrameId(datagrams, id++);
    for (size_t i = 0; i + 1 < datagrams.size(); ++i)
      unpack.Receive(datagrams[i].data(), datagrams[i].size());
    unpack.WaitFiled();
    auto sentAt = Clock::now();
    unpack.Receive(datagrams.back().data(), datagrams.back().size());
    called.acquire();
    micros.push_back(std::chrono::duration<double, std::micro>(handlerAt - sentAt).count());
  }
  std::sort(micros.begin(), micros.end());
  state.counters["median_us"] = micros[micros.size() / 2];
  state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
}
BENCHMARK(BM_LastDatagramToHandler)->Arg(60000)->Arg(1400)->Iterations(3000)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
